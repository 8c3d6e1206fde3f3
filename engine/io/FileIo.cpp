#include "engine/io/FileIo.h"

#include "engine/io/Exceptions.h"
#include "engine/io/InputFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace karvo {

namespace {

// How many bytes a write hands over at a time, and how often the disk writes are started.
constexpr std::size_t kWritebackStep = std::size_t {4} << 20;
// From this size on, a save also has the disk's cache flushed while it writes (see DiskFlusher).
constexpr std::uint64_t kFlushFrom = std::uint64_t {8} << 20;

constexpr const char* kWriteErrorMessage = "ストリームへの書き込みエラー";

// The endings of the names that a save gives its files for a while (see AtomicFile).
constexpr const char* kNewSuffix = ".karvo-tmp";
constexpr const char* kBackupSuffix = ".karvo-bak";

std::atomic<bool> g_namedOnly {false};

// The full name as a message shows it; a zero byte, which would end the message there, is shown as \0.
std::string ShownFileName(const std::string& fileName)
{
    std::string shown = ExpandFileName(fileName);
    for (std::size_t at = 0; (at = shown.find('\0', at)) != std::string::npos; at += 2)
        shown.replace(at, 1, "\\0");
    return shown;
}

// The user is told which file could not be written and why, after the program's own words.
[[noreturn]] void ThrowWriteError(const std::string& fileName, int errorCode)
{
    throw EWriteError(std::string(kWriteErrorMessage) + " \"" + ShownFileName(fileName) + "\"。" +
                      SysErrorMessage(errorCode));
}

void CloseFd(int& fd) noexcept
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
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

// ".<name>.<id><suffix>": hidden, recognisable as ours and as belonging to that target. The name
// is cut so that the whole stays within the usual 255-byte limit of a name.
std::string HiddenPrefix(const std::string& base)
{
    std::string prefix(1, '.');
    prefix.append(base, 0, 200).push_back('.');
    return prefix;
}

std::string HiddenName(const std::string& base, std::string_view id, const char* suffix)
{
    return HiddenPrefix(base).append(id).append(suffix);
}

bool IsHiddenName(std::string_view name, const std::string& base, const char* suffix)
{
    const std::string prefix = HiddenPrefix(base);
    const std::size_t suffixLength = std::strlen(suffix);
    if (name.size() <= prefix.size() + suffixLength || !name.starts_with(prefix) || !name.ends_with(suffix))
        return false;
    const std::string_view id = name.substr(prefix.size(), name.size() - prefix.size() - suffixLength);
    return id.find('.') == std::string_view::npos;
}

// The process's umask, read without changing it (umask() would, for every thread at once).
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("Umask:"))
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

void DiscardContentFile(int& fd, std::string& name) noexcept
{
    CloseFd(fd);
    if (!name.empty())
        ::unlink(name.c_str());
    name.clear();
}

// A new file in `folder` for content that is not ready to be seen: unnamed where the file system
// allows it (it then vanishes by itself when the process dies), else named by mkostemp, in which
// case `namedAs` receives the name. It is created with `mode` (less the umask) and stays locked
// (flock) until it is closed: a name of ours that nobody holds locked was left by a save that died.
// -1 with errno when the folder refuses it.
int CreateContentFile(const std::string& folder, const std::string& base, const char* suffix, mode_t mode,
                      std::string& namedAs)
{
    namedAs.clear();
    int fd = -1;
    if (!g_namedOnly) {
        fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        // Without O_TMPFILE the file system says EOPNOTSUPP, an old kernel EISDIR.
        if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR)
            return -1;
    }
    if (fd < 0) {
        std::string name = folder + "/" + HiddenName(base, "XXXXXX", suffix);
        fd = ::mkostemps(name.data(), static_cast<int>(std::strlen(suffix)), O_CLOEXEC);
        if (fd < 0)
            return -1;
        namedAs = name;
        // mkostemp makes every file 0600; a new file gets what a plain creation would give it.
        if (mode != 0600 && ::fchmod(fd, mode & ~CurrentUmask()) != 0) {
            const int error = errno;
            DiscardContentFile(fd, namedAs);
            errno = error;
            return -1;
        }
    }
    ::flock(fd, LOCK_EX);
    return fd;
}

// Gives an unnamed file a name in `folder`, built from its inode number, which no other file of
// that file system has while this one lives. `name` is set only on success (false with errno).
bool NameUnnamed(int fd, const std::string& folder, const std::string& base, const char* suffix, std::string& name)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    char id[24];
    const auto end = std::to_chars(id, id + sizeof id, static_cast<unsigned long long>(st.st_ino), 16).ptr;
    const std::string candidate = folder + "/" + HiddenName(base, std::string_view(id, end - id), suffix);
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) != 0) {
        // Without /proc, AT_EMPTY_PATH does the same where the process may use it.
        if (errno != ENOENT || ::linkat(fd, "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH) != 0)
            return false;
    }
    name = candidate;
    return true;
}

void SyncFolder(const std::string& folder) noexcept
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        // What could not be synced here is already on its way; nothing is lost by going on.
        [[maybe_unused]] const int ignored = ::fsync(fd);
        ::close(fd);
    }
}

// Removes the temporary names of new content that earlier saves of this target left when they
// were killed between naming and renaming: those nobody holds locked.
void RemoveLeftovers(const std::string& folder, const std::string& base) noexcept
{
    std::vector<std::string> stale;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (IsHiddenName(entry->d_name, base, kNewSuffix))
                stale.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    for (const std::string& name : stale) {
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // Opened for writing: where flock() is a lock of the whole file (NFS) it needs that.
        int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        CloseFd(fd);
    }
}

// Copies the whole content of `from` over the start of `to`, in the kernel where it can (which
// may share the blocks instead of copying them). False with errno on failure.
bool CopyContent(int from, int to)
{
    off_t in = 0;
    off_t out = 0;
    for (;;) {
        const ssize_t n = ::copy_file_range(from, &in, to, &out, std::size_t {1} << 30, 0);
        if (n == 0)
            return true;
        if (n > 0 || errno == EINTR)
            continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return false;
        break; // file systems that cannot: copied by hand from where it stopped
    }
    const auto buffer = std::make_unique_for_overwrite<char[]>(kWritebackStep);
    for (;;) {
        const ssize_t n = ::pread(from, buffer.get(), kWritebackStep, in);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        in += n;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(to, buffer.get() + done, static_cast<std::size_t>(n - done), out);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                if (w == 0)
                    errno = ENOSPC;
                return false;
            }
            done += w;
            out += w;
        }
    }
}

// One extended attribute list or value, read with the size the system asks for. False with errno.
template <typename Read>
bool ReadSized(std::string& into, Read read)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = read(nullptr, 0);
        if (size < 0)
            return false;
        into.resize(static_cast<std::size_t>(size));
        const ssize_t n = read(into.data(), into.size());
        if (n >= 0) {
            into.resize(static_cast<std::size_t>(n));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
    return false;
}

constexpr const char* kAccessAcl = "system.posix_acl_access";

// Gives `to` every extended attribute of the file `from` (POSIX ACLs, labels, the user's own), and
// takes away an access ACL that `to` got from its folder's default ACL and `from` does not have.
// False when one cannot be given: the new file would not be the old one.
bool CopyAttributes(const std::string& from, int to)
{
    std::string names;
    if (!ReadSized(names, [&](char* list, std::size_t size) { return ::listxattr(from.c_str(), list, size); }))
        return errno == ENOTSUP; // a file system without them has nothing to keep
    bool hasAccessAcl = false;
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const std::string name = names.c_str() + at;
        if (name.empty())
            break;
        std::string value;
        if (!ReadSized(value, [&](char* data, std::size_t size) {
                return ::getxattr(from.c_str(), name.c_str(), data, size);
            }))
            return false;
        // One the new file already has as it should (a security label given by its folder) is
        // left alone: setting it again may need a permission that keeping it does not.
        std::string present;
        const bool same =
            ReadSized(present,
                      [&](char* data, std::size_t size) { return ::fgetxattr(to, name.c_str(), data, size); }) &&
            present == value;
        if (!same && ::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
        hasAccessAcl = hasAccessAcl || name == kAccessAcl;
    }
    if (!hasAccessAcl)
        ::fremovexattr(to, kAccessAcl);
    return true;
}

// The new content's file for replacing the existing `target`, already given the old file's owner,
// group, mode and extended attributes; -1 when the replacement would not keep the file what it
// was (a second link, a folder that takes no new name, an owner that cannot be kept, ...).
int PrepareReplacement(const std::string& target, const struct stat& old, std::string& namedAs)
{
    namedAs.clear();
    if (old.st_nlink != 1)
        return -1;
    int fd = CreateContentFile(DirectoryOf(target), BaseNameOf(target), kNewSuffix, 0600, namedAs);
    if (fd < 0)
        return -1;
    // Owner and group first: giving a file away clears its set-id bits, which the mode then restores.
    struct stat now {};
    bool kept = ::fstat(fd, &now) == 0;
    if (kept && (now.st_uid != old.st_uid || now.st_gid != old.st_gid))
        kept = ::fchown(fd, old.st_uid, old.st_gid) == 0;
    kept = kept && ::fchmod(fd, old.st_mode & 07777) == 0 && CopyAttributes(target, fd) && ::fstat(fd, &now) == 0;
    // The system may quietly drop a set-group-id bit that the user may not set.
    kept =
        kept && now.st_uid == old.st_uid && now.st_gid == old.st_gid && (now.st_mode & 07777) == (old.st_mode & 07777);
    if (!kept) {
        DiscardContentFile(fd, namedAs);
        return -1;
    }
    return fd;
}

// A copy of `source`'s whole content in a file in `folder`, synced and named, for putting it back
// after a failed rewrite. -1 with errno when the folder has no room or refuses it. Where it has a
// name from the start, that is one of new content until the copy is whole, so that a copy cut
// short by a kill is never taken for a backup and goes with the next save.
int MakeBackup(int source, const std::string& folder, const std::string& base, std::string& name)
{
    std::string named;
    int fd = CreateContentFile(folder, base, kNewSuffix, 0600, named);
    if (fd < 0)
        return -1;
    bool made = CopyContent(source, fd) && ::fsync(fd) == 0;
    if (made && named.empty()) {
        made = NameUnnamed(fd, folder, base, kBackupSuffix, named);
    } else if (made) {
        const std::string backup = named.substr(0, named.size() - std::strlen(kNewSuffix)) + kBackupSuffix;
        made = ::rename(named.c_str(), backup.c_str()) == 0;
        if (made)
            named = backup;
    }
    if (!made) {
        const int error = errno;
        DiscardContentFile(fd, named);
        errno = error;
        return -1;
    }
    // The name must be on the disk before the target is emptied, or a crash could lose both.
    SyncFolder(folder);
    name = named;
    return fd;
}

std::string TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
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
    if (outputName.empty() || outputName.find('\0') != std::string::npos || ::fstat(inputFd, &in) != 0 ||
        ::stat(outputName.c_str(), &out) != 0)
        return false;
    if (in.st_dev != out.st_dev || in.st_ino != out.st_ino || !S_ISREG(out.st_mode))
        return false;
    ResolvedTarget resolved;
    try {
        resolved = ResolveLinks(outputName);
    } catch (const Exception&) {
        return false; // the save fails the same way before it touches anything
    }
    if (resolved.throughProc)
        return true; // written as it is, emptied first
    std::string named;
    int fd = PrepareReplacement(resolved.path, out, named);
    if (fd < 0)
        return true;
    DiscardContentFile(fd, named);
    return false;
}

void ReadInputFirstIfSaveRewritesIt(int fd, const std::string& inputName, const std::string& outputName)
{
    if (!SaveWouldRewriteInput(fd, outputName))
        return;
    struct Copy {
        int fd;
        ~Copy() { CloseFd(fd); }
    } copy {::memfd_create("karvo-input", MFD_CLOEXEC)};
    if (copy.fd < 0)
        ThrowOpenError(inputName, errno);
    const auto buffer = std::make_unique_for_overwrite<char[]>(kWritebackStep);
    InputFile input = InputFile::Borrow(fd, inputName);
    for (std::size_t n; (n = input.Read(buffer.get(), kWritebackStep)) != 0;) {
        for (std::size_t done = 0; done < n;) {
            const ssize_t w = ::write(copy.fd, buffer.get() + done, n - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                ThrowOpenError(inputName, w < 0 ? errno : ENOSPC);
            done += static_cast<std::size_t>(w);
        }
    }
    if (::lseek(copy.fd, 0, SEEK_SET) != 0 || ::dup2(copy.fd, fd) < 0)
        ThrowOpenError(inputName, errno);
}

// Flushes a file being saved to the disk on a thread of its own, while the save goes on writing.
// A disk with a write cache takes as long to flush it as the data it holds, however early the
// writes were started: without this, the fsync that ends a save would wait for all of it.
class DiskFlusher {
public:
    explicit DiskFlusher(int fd) : fd_(fd), thread_([this] { Run(); }) {}
    ~DiskFlusher() { Stop(); }
    DiskFlusher(const DiskFlusher&) = delete;
    DiskFlusher& operator=(const DiskFlusher&) = delete;

    // More has been written: flush again once the flush under way is done.
    void Request()
    {
        {
            const std::lock_guard lock(mutex_);
            pending_ = true;
        }
        wake_.notify_one();
    }

    // Waits for the flush under way. Returns the errno of the first flush that failed, 0 if none:
    // the system reports a failed write-out to one flush only, so it must not be lost here.
    int Stop() noexcept
    {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable())
            thread_.join();
        return error_;
    }

private:
    void Run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return pending_ || stop_; });
            if (stop_)
                return;
            pending_ = false;
            lock.unlock();
            const int error = ::fdatasync(fd_) == 0 ? 0 : errno;
            lock.lock();
            if (error_ == 0)
                error_ = error;
        }
    }

    int fd_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool pending_ = false;
    bool stop_ = false;
    int error_ = 0;
    std::thread thread_;
};

void UseNamedTemporaryFilesOnly(bool namedOnly)
{
    g_namedOnly = namedOnly;
}

AtomicFile::AtomicFile(const std::string& fileName) : name_(fileName), target_(fileName)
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
    const std::string folder = DirectoryOf(target_);
    RemoveLeftovers(folder, BaseNameOf(target_));
    way_ = Way::Replace;
    if (!exists) {
        fd_ = CreateContentFile(folder, BaseNameOf(target_), kNewSuffix, 0666, temporary_);
        if (fd_ < 0)
            ThrowCreateError(fileName, errno);
        return;
    }
    fd_ = PrepareReplacement(target_, st, temporary_);
    if (fd_ < 0)
        OpenInPlace(fileName);
}

void AtomicFile::OpenInPlace(const std::string& fileName)
{
    fd_ = ::open(target_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0)
        ThrowCreateError(fileName, errno);
    // A second writer would interleave its bytes with ours: it is refused, as while a file is held open.
    int error = ::flock(fd_, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    if (error == 0) {
        for (const std::string& folder : {DirectoryOf(target_), TemporaryFolder()}) {
            backupFd_ = MakeBackup(fd_, folder, BaseNameOf(target_), backup_);
            if (backupFd_ >= 0)
                break;
            error = errno;
        }
    }
    if (backupFd_ >= 0 && ::ftruncate(fd_, 0) != 0) {
        error = errno;
        ::unlink(backup_.c_str());
        CloseFd(backupFd_);
    }
    if (backupFd_ < 0) {
        CloseFd(fd_);
        ThrowCreateError(fileName, error);
    }
    way_ = Way::InPlace;
}

AtomicFile::~AtomicFile()
{
    if (!committed_)
        Abandon();
}

void AtomicFile::Abandon() noexcept
{
    StopFlushing();
    if (way_ == Way::InPlace && fd_ >= 0 && backupFd_ >= 0) {
        // Put the old content back; the emptying first gives the copy all the room the new bytes took.
        const bool restored = ::ftruncate(fd_, 0) == 0 && CopyContent(backupFd_, fd_) && ::fsync(fd_) == 0;
        if (restored)
            ::unlink(backup_.c_str());
        // Otherwise the backup keeps its name: it is the one whole copy of the old content.
    }
    backup_.clear();
    CloseFd(backupFd_);
    DiscardContentFile(fd_, temporary_);
}

void AtomicFile::Fail(int error)
{
    if (error_ == 0)
        error_ = error != 0 ? error : EIO;
    // Nothing half-written may ever be committed: the old file is back at once.
    Abandon();
    ThrowWriteError(name_, error_);
}

void AtomicFile::Write(std::string_view bytes)
{
    if (fd_ < 0)
        Fail(EBADF);
    while (!bytes.empty()) {
        // Big writes go in slices, so that the disk gets the first while the next is copied.
        const std::size_t slice = std::min(bytes.size(), kWritebackStep);
        const ssize_t n = ::write(fd_, bytes.data(), slice);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            Fail(n == 0 ? ENOSPC : errno);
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
    if (way_ == Way::Direct || written_ - flushed_ < kWritebackStep)
        return;
    [[maybe_unused]] const int ignored = ::sync_file_range(
        fd_, static_cast<off_t>(flushed_), static_cast<off_t>(written_ - flushed_), SYNC_FILE_RANGE_WRITE);
    flushed_ = written_;
#endif
    if (written_ < kFlushFrom)
        return;
    if (!flusher_)
        flusher_ = std::make_unique<DiskFlusher>(fd_);
    flusher_->Request();
}

void AtomicFile::StopFlushing() noexcept
{
    if (!flusher_)
        return;
    const int error = flusher_->Stop();
    flusher_.reset();
    if (error_ == 0)
        error_ = error;
}

void AtomicFile::Commit()
{
    if (committed_ || fd_ < 0)
        Fail(EBADF);
    StopFlushing();
    if (error_ != 0)
        Fail(error_);
    switch (way_) {
    case Way::Direct:
        // Devices and pipes may not support fsync; what they accepted is written.
        if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
            Fail(errno);
        break;
    case Way::Replace: {
        // Data first, then the name: after a crash the target is either the old file or the new one.
        const std::string folder = DirectoryOf(target_);
        if (::fsync(fd_) != 0)
            Fail(errno);
        if (temporary_.empty() && !NameUnnamed(fd_, folder, BaseNameOf(target_), kNewSuffix, temporary_))
            Fail(errno);
        if (::rename(temporary_.c_str(), target_.c_str()) != 0)
            Fail(errno);
        temporary_.clear();
        SyncFolder(folder);
        break;
    }
    case Way::InPlace:
        if (::fsync(fd_) != 0)
            Fail(errno);
        ::unlink(backup_.c_str());
        backup_.clear();
        CloseFd(backupFd_);
        break;
    }
    committed_ = true;
    // Closing also lets go of the lock, now that the file is whole.
    CloseFd(fd_);
}

} // namespace karvo
