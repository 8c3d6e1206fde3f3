#include "engine/io/InputFile.h"

#include "engine/io/FileIo.h"
#include "engine/io/HeapTuning.h"
#include "engine/io/Stop.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace karvo {

InputFile::InputFile(int fd, std::string name, bool owned, bool regularOnly)
    : fd_(fd), name_(std::move(name)), owned_(owned)
{
    struct stat st {};
    int error = 0;
    if (::fstat(fd_, &st) != 0)
        error = errno;
    else if (S_ISDIR(st.st_mode))
        error = EISDIR;
    else if (regularOnly && !S_ISREG(st.st_mode))
        error = EINVAL;
    if (error != 0) {
        if (owned_)
            ::close(fd_);
        ThrowOpenError(name_, error);
    }
    if (S_ISREG(st.st_mode))
        size_ = static_cast<std::int64_t>(st.st_size);
}

InputFile InputFile::Open(const std::string& fileName)
{
    if (fileName.empty())
        ThrowOpenError(fileName, ENOENT);
    // The system would read such a name only up to its first zero byte: a name for another file.
    if (fileName.find('\0') != std::string::npos)
        ThrowOpenError(fileName, EINVAL);
    // Opening a FIFO waits for its writer, where no stop request can wake it up (only a signal
    // that interrupts it). Where stops can wake reads, it is opened without waiting and left so:
    // its reads wait for the writer's first bytes (or its going) instead, and stop when asked.
    struct stat st {};
    const bool fifo = StopDescriptor() >= 0 && ::stat(fileName.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    int fd;
    while ((fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | (fifo ? O_NONBLOCK : 0))) < 0 && errno == EINTR)
        ThrowIfStopRequested();
    if (fd < 0)
        ThrowOpenError(fileName, errno);
    return InputFile(fd, fileName, true);
}

InputFile InputFile::OpenRegular(const std::string& fileName, bool throughLinks)
{
    // Looked at before opening: opening a FIFO for reading waits for a writer.
    struct stat st {};
    if (fileName.empty() || fileName.find('\0') != std::string::npos)
        ThrowOpenError(fileName, ENOENT);
    if ((throughLinks ? ::stat(fileName.c_str(), &st) : ::lstat(fileName.c_str(), &st)) != 0)
        ThrowOpenError(fileName, errno);
    if (!S_ISREG(st.st_mode))
        ThrowOpenError(fileName, S_ISDIR(st.st_mode) ? EISDIR : S_ISLNK(st.st_mode) ? ELOOP : EINVAL);
    const int fd =
        ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (throughLinks ? 0 : O_NOFOLLOW));
    if (fd < 0)
        ThrowOpenError(fileName, errno);
    // Something else may have taken the name since: it is looked at again, open.
    return InputFile(fd, fileName, true, true);
}

InputFile InputFile::Borrow(int fd, std::string name)
{
    return InputFile(fd, std::move(name), false);
}

InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), name_(std::move(other.name_)), owned_(other.owned_), size_(other.size_)
{}

InputFile::~InputFile()
{
    if (owned_ && fd_ >= 0)
        ::close(fd_);
}

namespace {

// Waits until `fd` has something to read or the work is asked to stop, so that a stop reaches a
// read that waits on a pipe or a terminal whichever thread it is on. Without stop requests (or
// for a descriptor that cannot be waited on) the read itself waits.
void WaitForInput(int fd)
{
    const int stop = StopDescriptor();
    if (stop < 0)
        return;
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0) {
        if (errno != EINTR)
            return;
        ThrowIfStopRequested();
    }
    ThrowIfStopRequested();
}

} // namespace

std::size_t InputFile::Read(char* buffer, std::size_t n)
{
    for (;;) {
        ThrowIfStopRequested();
        if (size_ < 0)
            WaitForInput(fd_);
        const ssize_t got = ::read(fd_, buffer, n);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        // A descriptor left non-blocking by whoever opened it has nothing yet: it is waited on.
        if (errno == EAGAIN && size_ < 0 && StopDescriptor() >= 0)
            continue;
        if (errno != EINTR)
            ThrowOpenError(name_, errno);
    }
}

std::size_t InputFile::ReadAt(char* buffer, std::size_t n, std::int64_t offset)
{
    std::size_t done = 0;
    while (done < n) {
        ThrowIfStopRequested();
        const ssize_t got =
            ::pread(fd_, buffer + done, n - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (got == 0)
            break;
        if (got > 0)
            done += static_cast<std::size_t>(got);
        else if (errno != EINTR)
            ThrowOpenError(name_, errno);
    }
    return done;
}

std::int64_t InputFile::Position() const
{
    return ::lseek(fd_, 0, SEEK_CUR);
}

void InputFile::Seek(std::int64_t offset)
{
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
        ThrowOpenError(name_, errno);
}

std::string InputFile::ReadAll(std::size_t limit)
{
    // A regular file is read into a buffer of its size plus one byte, so the read that reports
    // its end needs no growth; pipes and devices grow the buffer as they deliver.
    std::string data;
    const std::size_t expected =
        std::min(size_ >= 0 ? static_cast<std::size_t>(size_) + 1 : std::size_t {1} << 16, limit);
    data.reserve(expected);
    heap::AdviseHugePages(data.data(), data.capacity());
    data.resize(expected);
    std::size_t length = 0;
    while (length < limit) {
        if (length == data.size())
            data.resize(std::min(data.size() * 2, limit));
        const std::size_t n = Read(data.data() + length, data.size() - length);
        if (n == 0)
            break;
        length += n;
    }
    data.resize(length);
    return data;
}

} // namespace karvo
