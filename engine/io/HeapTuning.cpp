#include "engine/io/HeapTuning.h"

#include <atomic>
#include <cstdint>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/mman.h>

namespace karvo::heap {

namespace {

std::atomic<bool> g_enabled {false};

// Blocks from this size on come from the system and go back to it.
constexpr int kMmapThreshold = 1 << 20;

} // namespace

void EnableTuning()
{
#ifdef __GLIBC__
    // glibc's heap, left to itself, makes a second conversion in the same process peak well above
    // the first: once it has seen big blocks come and go it serves them from its heap instead of
    // mapping them afresh (its threshold climbs to 32 MiB), and the small blocks of a million
    // freed lines linger unmerged. A fixed threshold keeps big blocks (a file's bytes, a list's
    // array) coming from the system and going back to it.
    ::mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
#endif
    g_enabled = true;
}

void AdviseHugePages(const void* data, std::size_t size)
{
    if (!g_enabled)
        return;
    constexpr std::uintptr_t kHuge = std::uintptr_t {2} << 20;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (start + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t end = (start + size) & ~(kHuge - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void ReleaseFreePages()
{
#ifdef __GLIBC__
    if (g_enabled)
        ::malloc_trim(0);
#endif
}

} // namespace karvo::heap
