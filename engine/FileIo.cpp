#include "engine/FileIo.h"

#include "engine/Exceptions.h"
#include "engine/InputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace karvo {

namespace {

// How many bytes a write hands over at a time, and how often the disk writes are started.
constexpr std::size_t kWritebackStep = std::size_t {4} << 20;

constexpr const char* kWriteErrorMessage = "ストリームへの書き込みエラー";

[[noreturn]] void ThrowWriteError()
{
    throw EWriteError(kWriteErrorMessage);
}

// The full name as a message shows it; a zero byte, which would end the message there, is shown as \0.
std::string ShownFileName(const std::string& fileName)
{
    std::string shown = ExpandFileName(fileName);
    for (std::size_t at = 0; (at = shown.find('\0', at)) != std::string::npos; at += 2)
        shown.replace(at, 1, "\\0");
    return shown;
}

// The folder part of a path as rename() and open() need it ("." for a bare name).
std::string DirectoryOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct ResolvedTarget {
    std::string path;         // the file a symbolic link finally points at (or the name itself)
    bool throughProc = false; // reached through /proc: an already open file such as /dev/stdout
};

// Follows the chain of symbolic links of the last path component, so that a save replaces the
// file a link points at and leaves the link in place. Dangling links resolve to the name the
// file will get.
ResolvedTarget ResolveLinks(const std::string& fileName)
{
    ResolvedTarget result {fileName};
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(result.path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return result;
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n;
        for (;;) {
            n = ::readlink(result.path.c_str(), link.data(), link.size());
            if (n < 0)
                ThrowCreateError(fileName, errno);
            if (static_cast<std::size_t>(n) < link.size())
                break;
            link.resize(link.size() * 2);
        }
        link.resize(static_cast<std::size_t>(n));
        if (link.empty())
            ThrowCreateError(fileName, ENOENT);
        result.path = link.front() == '/' ? link : DirectoryOf(result.path) + "/" + link;
        if (result.path.starts_with("/proc/"))
            result.throughProc = true;
    }
    ThrowCreateError(fileName, ELOOP);
}

// Opens a new, uniquely named file beside `target`; -1 with errno set when the folder refuses it.
int CreateTemporaryBeside(const std::string& target, std::string& temporaryName)
{
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::minstd_rand random(std::random_device {}());
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    const std::string folder = DirectoryOf(target);
    // Keep room for the suffix within the usual 255-byte limit of a name.
    const std::string base = BaseNameOf(target).substr(0, 200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix(8, ' ');
        for (char& c : suffix)
            c = kAlphabet[pick(random)];
        temporaryName = folder + "/." + base + "." + suffix + ".tmp";
        // 0666 so that a new file gets the permissions the umask allows, as a plain creation would.
        const int fd = ::open(temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

std::string ExpandFileName(const std::string& fileName)
{
    if (fileName.empty())
        return {};
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(fileName, ec);
    if (ec)
        return fileName;
    return absolute.lexically_normal().string();
}

std::string SysErrorMessage(int errorCode)
{
    std::string text = std::generic_category().message(errorCode);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= 0x20 || text.back() == '.'))
        text.pop_back();
    return text;
}

void ThrowOpenError(const std::string& fileName, int errorCode)
{
    throw EFOpenError("ファイル " + ShownFileName(fileName) + " は開けません。 " + SysErrorMessage(errorCode) + " ");
}

void ThrowCreateError(const std::string& fileName, int errorCode)
{
    throw EFCreateError("ファイル \"" + ShownFileName(fileName) + "\" を作成できません。" + SysErrorMessage(errorCode));
}

std::string ReadWholeFile(const std::string& fileName)
{
    return InputFile::Open(fileName).ReadAll();
}

bool SaveWouldRewriteInput(int inputFd, const std::string& outputName)
{
    struct stat in {};
    struct stat out {};
    if (::fstat(inputFd, &in) != 0 || ::stat(outputName.c_str(), &out) != 0)
        return false;
    if (in.st_dev != out.st_dev || in.st_ino != out.st_ino || !S_ISREG(out.st_mode))
        return false;
    char* resolved = ::realpath(outputName.c_str(), nullptr);
    if (resolved == nullptr)
        return true;
    std::string folder(resolved);
    std::free(resolved);
    const auto slash = folder.find_last_of('/');
    folder = slash == 0 ? "/" : folder.substr(0, slash);
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0;
}

AtomicFile::AtomicFile(const std::string& fileName) : target_(fileName)
{
    if (fileName.empty())
        ThrowCreateError(fileName, ENOENT);
    // The system would read such a name only up to its first zero byte: a name for another file.
    if (fileName.find('\0') != std::string::npos)
        ThrowCreateError(fileName, EINVAL);

    const ResolvedTarget resolved = ResolveLinks(fileName);
    struct stat st {};
    const bool exists = ::stat(resolved.path.c_str(), &st) == 0;
    if (!exists && errno != ENOENT)
        ThrowCreateError(fileName, errno);
    if (exists && S_ISDIR(st.st_mode))
        ThrowCreateError(fileName, EISDIR);

    // Devices, pipes and the open files behind /proc cannot be replaced: they are written as they are.
    if (resolved.throughProc || (exists && !S_ISREG(st.st_mode))) {
        fd_ = ::open(fileName.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd_ < 0)
            ThrowCreateError(fileName, errno);
        return;
    }

    // A file the user may not write is refused, as an in-place rewrite would be.
    if (exists && ::faccessat(AT_FDCWD, resolved.path.c_str(), W_OK, AT_EACCESS) != 0)
        ThrowCreateError(fileName, errno);

    target_ = resolved.path;
    fd_ = CreateTemporaryBeside(target_, temporary_);
    if (fd_ < 0) {
        const int error = errno;
        temporary_.clear();
        // A writable file in a folder that takes no new names can still be rewritten in place.
        if (exists && (error == EACCES || error == EPERM)) {
            fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd_ >= 0)
                return;
        }
        ThrowCreateError(fileName, error);
    }
    if (exists) {
        // The replacement takes over the old file's permissions and, where allowed, its owner.
        if (::fchmod(fd_, st.st_mode & 07777) != 0) {
            const int error = errno;
            ::close(fd_);
            ::unlink(temporary_.c_str());
            ThrowCreateError(fileName, error);
        }
        if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
            // Only a privileged user may give a file away; anyone else keeps the file as their own.
            [[maybe_unused]] const int ignored = ::fchown(fd_, st.st_uid, st.st_gid);
        }
    }
}

AtomicFile::~AtomicFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!committed_ && !temporary_.empty())
        ::unlink(temporary_.c_str());
}

void AtomicFile::Write(std::string_view bytes)
{
    if (fd_ < 0)
        ThrowWriteError();
    while (!bytes.empty()) {
        // Big writes go in slices, so that the disk gets the first while the next is copied.
        const std::size_t slice = std::min(bytes.size(), kWritebackStep);
        const ssize_t n = ::write(fd_, bytes.data(), slice);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Nothing half-written may ever be committed: the temporary file goes at once.
            ::close(fd_);
            fd_ = -1;
            if (!temporary_.empty())
                ::unlink(temporary_.c_str());
            temporary_.clear();
            ThrowWriteError();
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        written_ += static_cast<std::uint64_t>(n);
        StartWriteback();
    }
}

void AtomicFile::StartWriteback()
{
#ifdef __linux__
    // Starts the disk writes of what has been written so far, so that the fsync of Commit finds
    // little left to do. Only a head start: a failure here changes nothing, the fsync decides.
    if (temporary_.empty() || written_ - flushed_ < kWritebackStep)
        return;
    [[maybe_unused]] const int ignored = ::sync_file_range(
        fd_, static_cast<off_t>(flushed_), static_cast<off_t>(written_ - flushed_), SYNC_FILE_RANGE_WRITE);
    flushed_ = written_;
#endif
}

void AtomicFile::Commit()
{
    if (committed_ || fd_ < 0)
        ThrowWriteError();
    if (temporary_.empty()) {
        // Devices and pipes may not support fsync; what they accepted is written.
        if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
            ThrowWriteError();
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR)
            ThrowWriteError();
        committed_ = true;
        return;
    }
    // Data first, then the name: after a crash the target is either the old file or the new one.
    if (::fsync(fd_) != 0)
        ThrowWriteError();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR)
        ThrowWriteError();
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        ThrowWriteError();
    committed_ = true;
    const int folder = ::open(DirectoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        // The rename is done; a folder that cannot be synced loses nothing that is not already on its way.
        [[maybe_unused]] const int ignored = ::fsync(folder);
        ::close(folder);
    }
}

} // namespace karvo
