#include "engine/io/Stop.h"

#include "engine/io/Exceptions.h"

#include <atomic>
#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>

namespace karvo {

namespace {

// One word, so that a signal handler and a save that begins on another thread never both win:
// the number of saves under way, and two flags.
constexpr std::uint32_t kEnding = 1u << 31; // the process ends now: no save may begin
constexpr std::uint32_t kStop = 1u << 30;   // the work is asked to stop
constexpr std::uint32_t kSaves = kStop - 1; // the saves under way
std::atomic<std::uint32_t> g_state {0};
std::atomic<int> g_wake {-1};

static_assert(std::atomic<std::uint32_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

} // namespace

void PrepareStopRequests()
{
    if (g_wake.load() >= 0)
        return;
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    int none = -1;
    if (fd >= 0 && !g_wake.compare_exchange_strong(none, fd))
        ::close(fd);
}

namespace {

void WakeWaitingReads() noexcept
{
    if (const int fd = g_wake.load(); fd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(fd, &one, sizeof one);
    }
}

} // namespace

bool EndNowOrStop() noexcept
{
    std::uint32_t state = g_state.load();
    for (;;) {
        const std::uint32_t next = (state & kSaves) == 0 ? state | kEnding : state | kStop;
        if (g_state.compare_exchange_weak(state, next))
            break;
    }
    if ((state & kSaves) == 0)
        return true;
    WakeWaitingReads();
    return false;
}

void RequestStop() noexcept
{
    g_state.fetch_or(kStop);
    WakeWaitingReads();
}

void ClearStopRequest() noexcept
{
    g_state.fetch_and(~kStop);
    // The descriptor is non-blocking: a read takes whatever count it holds, or nothing.
    if (const int fd = g_wake.load(); fd >= 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t ignored = ::read(fd, &count, sizeof count);
    }
}

bool StopRequested() noexcept
{
    return (g_state.load(std::memory_order_relaxed) & (kStop | kEnding)) != 0;
}

void ThrowIfStopRequested()
{
    if (StopRequested())
        throw Cancelled();
}

int StopDescriptor() noexcept
{
    return g_wake.load(std::memory_order_relaxed);
}

SaveUnderWay::SaveUnderWay()
{
    std::uint32_t state = g_state.load();
    do {
        if ((state & (kStop | kEnding)) != 0)
            throw Cancelled();
    } while (!g_state.compare_exchange_weak(state, state + 1));
    held_ = true;
}

SaveUnderWay::~SaveUnderWay()
{
    End();
}

void SaveUnderWay::End() noexcept
{
    if (held_)
        g_state.fetch_sub(1);
    held_ = false;
}

} // namespace karvo
