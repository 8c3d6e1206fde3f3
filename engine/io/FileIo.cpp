#include "engine/io/FileIo.h"

#include "engine/io/Exceptions.h"
#include "engine/io/InputFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/resource.h>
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
// A backup whose target has been saved whole since it was left: the next save removes it.
constexpr mode_t kSupersededMode = 0400;

std::atomic<bool> g_namedOnly {false};

std::mutex g_noticesMutex;
SaveNoticeFn g_notices;

void Notice(const SaveNotice& notice) noexcept
{
    try {
        const std::lock_guard lock(g_noticesMutex);
        if (g_notices) {
            g_notices(notice);
            return;
        }
        std::fprintf(stderr, "%s\n", SaveNoticeText(notice).c_str());
    } catch (...) {
        // A notice that cannot be given must not end the save that gives it.
    }
}

} // namespace

std::string MessageFileName(const std::string& fileName)
{
    std::string shown = ExpandFileName(fileName);
    for (std::size_t at = 0; (at = shown.find('\0', at)) != std::string::npos; at += 2)
        shown.replace(at, 1, "\\0");
    return shown;
}

namespace {

std::string WriteErrorText(const std::string& fileName, int errorCode)
{
    return std::string(kWriteErrorMessage) + " \"" + MessageFileName(fileName) + "\"。" + SysErrorMessage(errorCode);
}

void CloseFd(int& fd) noexcept
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// open() that goes on through signals (opening a FIFO waits for its other end), unless the work
// is asked to stop.
int OpenName(const std::string& name, int flags, mode_t mode = 0)
{
    int fd;
    while ((fd = ::open(name.c_str(), flags, mode)) < 0 && errno == EINTR)
        ThrowIfStopRequested();
    return fd;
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

std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

struct ResolvedTarget {
    std::string path;         // the file the links finally point at (or the name itself)
    bool throughProc = false; // reached through /proc: an already open file such as /dev/stdout
};

// Whether the kernel's rule for sticky folders lets the caller follow `link` in `folder`: outside
// a sticky folder that everyone may write, always; inside one, only a link of the caller's own or
// of the folder's owner, so that nobody can point another user's save at that user's files.
bool MayFollow(const struct stat& link, const std::string& folder)
{
    struct stat dir {};
    if (::stat(folder.empty() ? "." : folder.c_str(), &dir) != 0)
        return false;
    const bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
    return !shared || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

// Follows every symbolic link on the way to `fileName`, the folders' and the file's own, each only
// where MayFollow() allows it (EFCreateError EACCES otherwise), so that a save replaces the file a
// link points at and leaves the link in place. A dangling link resolves to the name the file will
// get. A name without links comes back as it was given.
ResolvedTarget ResolveLinks(const std::string& fileName)
{
    std::vector<std::string> rest; // the components still to walk, the next one last
    const auto push = [&rest](std::string_view path) {
        std::vector<std::string> parts;
        for (std::size_t at = 0; at <= path.size();) {
            const std::size_t slash = std::min(path.find('/', at), path.size());
            if (slash > at)
                parts.emplace_back(path.substr(at, slash - at));
            at = slash + 1;
        }
        rest.insert(rest.end(), parts.rbegin(), parts.rend());
    };
    std::string done = fileName.starts_with('/') ? "/" : ""; // walked, without links ("" is here)
    push(fileName);
    bool followed = false;
    ResolvedTarget result;
    for (int hops = 0; !rest.empty();) {
        std::string part = std::move(rest.back());
        rest.pop_back();
        if (part == ".")
            continue;
        if (part == "..") {
            if (done.empty() || done == ".." || done.ends_with("/.."))
                done = Join(done, "..");
            else if (done != "/")
                done = DirectoryOf(done) == "." ? "" : DirectoryOf(done);
            continue;
        }
        const std::string next = Join(done, part);
        // What lies behind /proc (the open files of /dev/stdout) is the kernel's to resolve.
        if (next == "/proc" || next.starts_with("/proc/")) {
            result.throughProc = true;
            done = next;
            while (!rest.empty()) {
                done = Join(done, rest.back());
                rest.pop_back();
            }
            break;
        }
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            done = next;
            continue;
        }
        if (++hops > 40)
            ThrowCreateError(fileName, ELOOP);
        if (!MayFollow(st, done))
            ThrowCreateError(fileName, EACCES);
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        ssize_t n;
        for (;;) {
            n = ::readlink(next.c_str(), link.data(), link.size());
            if (n < 0)
                ThrowCreateError(fileName, errno);
            if (static_cast<std::size_t>(n) < link.size())
                break;
            link.resize(link.size() * 2);
        }
        link.resize(static_cast<std::size_t>(n));
        if (link.empty())
            ThrowCreateError(fileName, ENOENT);
        followed = true;
        if (link.front() == '/')
            done = "/";
        push(link);
    }
    result.path = followed || result.throughProc ? (done.empty() ? std::string(".") : done) : fileName;
    return result;
}

// Ten letters and digits from the system's random source, as mkstemp makes them, so that nobody
// can take a save's names before it.
std::string RandomId()
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[10];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n > 0)
            got += static_cast<std::size_t>(n);
        else if (errno != EINTR)
            break;
    }
    if (got < sizeof bytes) {
        // Without the system's source the names are still unlike each other, if not unguessable.
        std::random_device device;
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(device());
    }
    std::string id;
    for (const unsigned char b : bytes)
        id += kLetters[b % (sizeof kLetters - 1)];
    return id;
}

// ".<name>.<id><suffix>": hidden, recognisable as ours and as belonging to that target. The name
// is cut so that the whole stays within the usual 255-byte limit of a name.
std::string HiddenPrefix(const std::string& base)
{
    std::string prefix(1, '.');
    prefix.append(base, 0, 180).push_back('.');
    return prefix;
}

std::string HiddenName(const std::string& base, std::string_view id, const char* suffix)
{
    return HiddenPrefix(base).append(id).append(suffix);
}

// The id of a hidden name of `base` with `suffix`; empty when the name is none.
std::string_view HiddenId(std::string_view name, const std::string& base, const char* suffix)
{
    const std::string prefix = HiddenPrefix(base);
    const std::size_t suffixLength = std::strlen(suffix);
    if (name.size() <= prefix.size() + suffixLength || !name.starts_with(prefix) || !name.ends_with(suffix))
        return {};
    const std::string_view id = name.substr(prefix.size(), name.size() - prefix.size() - suffixLength);
    return id.find('.') == std::string_view::npos ? id : std::string_view();
}

// How a backup away from its target names the file it belongs to.
std::string FileKey(const struct stat& st)
{
    char dev[17];
    char ino[17];
    const auto devEnd = std::to_chars(dev, dev + sizeof dev, static_cast<unsigned long long>(st.st_dev), 16).ptr;
    const auto inoEnd = std::to_chars(ino, ino + sizeof ino, static_cast<unsigned long long>(st.st_ino), 16).ptr;
    return std::string(dev, devEnd) + '-' + std::string(ino, inoEnd) + '-';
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
// allows it (it then vanishes by itself when the process dies), else under a random hidden name of
// `base`, in which case `namedAs` receives the name. It is created with `mode` (less the umask) and
// stays locked (flock) until it is closed: a name of ours that nobody holds locked was left by a
// save that died. -1 with errno when the folder refuses it.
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
        std::string name;
        for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
            name = Join(folder, HiddenName(base, RandomId(), suffix));
            fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 && errno != EEXIST)
                return -1;
        }
        if (fd < 0)
            return -1;
        namedAs = name;
        // Created 0600, as mkstemp does; a new file gets what a plain creation would give it.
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

// Gives an unnamed file a random hidden name of `base` in `folder` (`id` before the random part).
// `name` is set only on success (false with errno).
bool NameUnnamed(int fd, const std::string& folder, const std::string& base, const std::string& id, const char* suffix,
                 std::string& name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = Join(folder, HiddenName(base, id + RandomId(), suffix));
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            // Without /proc, AT_EMPTY_PATH does the same where the process may use it.
            (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, candidate.c_str(), AT_EMPTY_PATH) == 0)) {
            name = candidate;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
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

// The names in `folder` for which `keep` says yes.
template <typename Keep>
std::vector<std::string> NamesIn(const std::string& folder, Keep keep)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (keep(std::string_view(entry->d_name)))
                names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

// Opens a file that a save may have left and takes its lock: -1 when it is no regular file (of
// the caller's, with `ownOnly`), or when a running save holds it.
int TakeLeftover(const std::string& path, bool ownOnly)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (ownOnly && st.st_uid != ::geteuid()))
        return -1;
    // Opened for writing: where flock() is a lock of the whole file (NFS) it needs that.
    int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        CloseFd(fd);
    return fd;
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
// was (a second link, a folder that takes no new name, an owner that cannot be kept, ...). Where
// not `exact`, only the folder's refusal counts, and the rest is kept where it can be.
int PrepareReplacement(const std::string& target, const struct stat& old, std::string& namedAs, bool exact = true)
{
    namedAs.clear();
    if (exact && old.st_nlink != 1)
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
    if (!kept && !exact) {
        [[maybe_unused]] const int ignored = ::fchmod(fd, old.st_mode & 0777);
        return fd;
    }
    if (!kept) {
        DiscardContentFile(fd, namedAs);
        return -1;
    }
    return fd;
}

std::string AbsoluteFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? value : "";
}

// The user's own folders for backups, in the order they are tried: the runtime folder of the
// session, then the cache.
std::vector<std::string> UserFolders()
{
    std::vector<std::string> folders;
    if (const std::string runtime = AbsoluteFromEnvironment("XDG_RUNTIME_DIR"); !runtime.empty())
        folders.push_back(Join(runtime, "karvo"));
    if (const std::string cache = AbsoluteFromEnvironment("XDG_CACHE_HOME"); !cache.empty())
        folders.push_back(Join(cache, "karvo"));
    else if (const std::string home = AbsoluteFromEnvironment("HOME"); !home.empty())
        folders.push_back(Join(home, ".cache/karvo"));
    return folders;
}

// Makes `folder` and the folders on the way where missing, for the user only; true when it is then
// a folder of the user's own.
bool MakeUserFolder(const std::string& folder)
{
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat st {};
    return ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// A copy of `source`'s whole content in a file in `folder`, synced and named by `base` and `id`,
// for putting it back after a failed rewrite. -1 with errno when the folder has no room or refuses
// it. Where it has a name from the start, that is one of new content until the copy is whole, so
// that a copy cut short by a kill is never taken for a backup and goes with the next save.
int MakeBackup(int source, const std::string& folder, const std::string& base, const std::string& id, std::string& name)
{
    std::string named;
    int fd = CreateContentFile(folder, base, kNewSuffix, 0600, named);
    if (fd < 0)
        return -1;
    // Whatever the umask: the mode tells a backup of a save under way from one superseded.
    bool made = ::fchmod(fd, 0600) == 0 && CopyContent(source, fd) && ::fsync(fd) == 0;
    if (made && named.empty()) {
        made = NameUnnamed(fd, folder, base, id, kBackupSuffix, named);
    } else if (made) {
        std::string backup;
        for (int attempt = 0; attempt < 100 && backup.empty(); ++attempt) {
            backup = Join(folder, HiddenName(base, id + RandomId(), kBackupSuffix));
            // Never over a name that is there already: that one is somebody's.
            int renamed = ::renameat2(AT_FDCWD, named.c_str(), AT_FDCWD, backup.c_str(), RENAME_NOREPLACE);
            // A file system that cannot refuse to replace: a random name is as good as free.
            if (renamed != 0 && errno == EINVAL)
                renamed = ::rename(named.c_str(), backup.c_str());
            if (renamed != 0) {
                if (errno != EEXIST) {
                    made = false;
                    break;
                }
                backup.clear();
            }
        }
        made = made && !backup.empty();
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

} // namespace

std::string TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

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
    throw EFOpenError("ファイル " + MessageFileName(fileName) + " は開けません。 " + SysErrorMessage(errorCode) + " ",
                      {.path = fileName, .error = errorCode});
}

void ThrowCreateError(const std::string& fileName, int errorCode)
{
    throw EFCreateError("ファイル \"" + MessageFileName(fileName) + "\" を作成できません。" +
                            SysErrorMessage(errorCode),
                        {.path = fileName, .error = errorCode});
}

void ThrowWriteError(const std::string& fileName, int errorCode)
{
    throw EWriteError(WriteErrorText(fileName, errorCode), {.path = fileName, .error = errorCode});
}

void WriteAll(int fd, std::string_view bytes, const std::string& fileName)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            ThrowIfStopRequested();
            continue;
        }
        if (n < 0 && errno == EAGAIN) {
            // Left non-blocking by whoever opened it: waited on, as a blocking one would be.
            pollfd fds[2] = {{fd, POLLOUT, 0}, {StopDescriptor(), POLLIN, 0}};
            if (::poll(fds, fds[1].fd >= 0 ? 2 : 1, -1) < 0 && errno != EINTR)
                ThrowWriteError(fileName, errno);
            ThrowIfStopRequested();
            continue;
        }
        ThrowWriteError(fileName, n < 0 ? errno : ENOSPC);
    }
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

namespace {

bool IsStream(const ResolvedTarget& resolved)
{
    struct stat st {};
    // A folder is refused by the save, as it is anywhere.
    return resolved.throughProc ||
           (::stat(resolved.path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode));
}

} // namespace

bool IsStreamOutput(const std::string& fileName)
{
    if (fileName.empty() || fileName.find('\0') != std::string::npos)
        return false;
    try {
        return IsStream(ResolveLinks(fileName));
    } catch (const Exception&) {
        return false;
    }
}

StreamOutputFile OpenStreamOutput(const std::string& fileName)
{
    if (fileName.empty() || fileName.find('\0') != std::string::npos || !IsStream(ResolveLinks(fileName)))
        return {};
    struct stat st {};
    // Opened by the name given: /proc resolves it to the open file itself.
    const int fd = OpenName(fileName, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        ThrowCreateError(fileName, errno);
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        ThrowCreateError(fileName, error);
    }
    return {fd, S_ISREG(st.st_mode), S_ISCHR(st.st_mode) && ::isatty(fd) == 0};
}

int CreateSpoolFile()
{
    const std::string folder = TemporaryFolder();
    std::string named;
    int fd = CreateContentFile(folder, "karvo-output", kNewSuffix, 0600, named);
    if (fd < 0)
        ThrowWriteError(folder, errno);
    if (!named.empty())
        ::unlink(named.c_str());
    return fd;
}

std::string SaveNoticeText(const SaveNotice& notice)
{
    const std::string target = "ファイル \"" + MessageFileName(notice.target) + "\" ";
    const std::string backup = "元の内容は \"" + MessageFileName(notice.backup) + "\" にあります";
    if (notice.kind == SaveNotice::Kind::DeadSave)
        return target + "の保存が途中で終わっています。" + backup;
    return target + "を元に戻せません。" + SysErrorMessage(notice.error) + "。不完全かもしれません。" + backup;
}

void SetSaveNotices(SaveNoticeFn notices)
{
    const std::lock_guard lock(g_noticesMutex);
    g_notices = std::move(notices);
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

AtomicFile::AtomicFile(const std::string& fileName, SaveWay way, SaveBatch* batch)
    : name_(fileName), target_(fileName), replaceOnly_(way == SaveWay::ReplaceOnly), batch_(batch)
{
    if (fileName.empty())
        ThrowCreateError(fileName, ENOENT);
    // The system would read such a name only up to its first zero byte: a name for another file.
    if (fileName.find('\0') != std::string::npos)
        ThrowCreateError(fileName, EINVAL);

    struct stat st {};
    if (replaceOnly_) {
        // Only the file itself, never what a link points at or a FIFO that would hold the save.
        if (::lstat(fileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            ThrowCreateError(fileName, S_ISLNK(st.st_mode) ? ELOOP : S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    }
    const ResolvedTarget resolved = ResolveLinks(fileName);
    exists_ = ::stat(resolved.path.c_str(), &st) == 0;
    if (!exists_ && errno != ENOENT)
        ThrowCreateError(fileName, errno);
    if (exists_ && S_ISDIR(st.st_mode))
        ThrowCreateError(fileName, EISDIR);

    // Devices, pipes and the open files behind /proc cannot be replaced: they are written as they are.
    if (resolved.throughProc || (exists_ && !S_ISREG(st.st_mode))) {
        if (replaceOnly_)
            ThrowCreateError(fileName, EINVAL);
        underWay_.End(); // nothing to put back: a stop may end the process at once
        fd_ = OpenName(fileName, O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0)
            ThrowCreateError(fileName, errno);
        return;
    }

    // A file the user may not write is refused, as an in-place rewrite would be.
    if (exists_ && ::faccessat(AT_FDCWD, resolved.path.c_str(), W_OK, AT_EACCESS) != 0)
        ThrowCreateError(fileName, errno);

    target_ = resolved.path;
    old_ = st;
    const std::string folder = DirectoryOf(target_);
    way_ = Way::Replace;
    if (!exists_) {
        LookForLeftovers(false);
        fd_ = CreateContentFile(folder, BaseNameOf(target_), kNewSuffix, 0666, temporary_);
        if (fd_ < 0)
            ThrowCreateError(fileName, errno);
        return;
    }
    fd_ = PrepareReplacement(target_, st, temporary_, !replaceOnly_);
    if (fd_ >= 0) {
        LookForLeftovers(false);
        return;
    }
    if (replaceOnly_)
        ThrowCreateError(fileName, errno);
    LookForLeftovers(true);
    if (const int error = OpenInPlace(); error != 0)
        ThrowCreateError(fileName, error);
}

void AtomicFile::LookForLeftovers(bool inPlace)
{
    const std::string folder = DirectoryOf(target_);
    const std::string base = BaseNameOf(target_);
    // The folder is read once: it may hold many files, each saved in turn. The saves of a batch
    // share one reading of each folder, which would otherwise cost each save the whole folder.
    const auto namesIn = [this](const std::string& where, auto keep) {
        if (batch_ == nullptr)
            return NamesIn(where, keep);
        std::vector<std::string> names;
        for (const std::string& name : batch_->LeftoverNamesIn(where))
            if (keep(std::string_view(name)))
                names.push_back(name);
        return names;
    };
    const std::string prefix = HiddenPrefix(base);
    std::vector<std::string> backups;
    for (const std::string& name : namesIn(folder, [&](std::string_view n) {
             return n.starts_with(prefix) &&
                    (!HiddenId(n, base, kNewSuffix).empty() || !HiddenId(n, base, kBackupSuffix).empty());
         })) {
        const std::string path = Join(folder, name);
        if (name.ends_with(kBackupSuffix)) {
            backups.push_back(path);
            continue;
        }
        // New content whose save died between naming and renaming: of no use to anyone.
        int fd = TakeLeftover(path, false);
        if (fd >= 0)
            ::unlink(path.c_str());
        CloseFd(fd);
    }

    // Backups of saves that died: beside the target by its name, elsewhere by its name and inode.
    if (exists_) {
        std::vector<std::string> elsewhere = UserFolders();
        if (inPlace)
            elsewhere.push_back(TemporaryFolder());
        const std::string key = FileKey(old_);
        for (const std::string& other : elsewhere) {
            for (const std::string& name : namesIn(other, [&](std::string_view n) {
                     return n.starts_with(prefix) && HiddenId(n, base, kBackupSuffix).starts_with(key);
                 }))
                backups.push_back(Join(other, name));
        }
    }
    for (const std::string& path : backups) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        if ((st.st_mode & 07777) == kSupersededMode) {
            ::unlink(path.c_str());
            continue;
        }
        int fd = TakeLeftover(path, true);
        if (fd < 0)
            continue; // a running save's
        CloseFd(fd);
        Notice({.kind = SaveNotice::Kind::DeadSave, .target = name_, .backup = path});
        leftovers_.push_back(path);
    }
}

// 0, or the errno for which the target cannot be rewritten in place.
int AtomicFile::OpenInPlace()
{
    // The name as given, so that the kernel's own checks of opening it apply; O_CREAT brings in
    // those of files in sticky folders (fs.protected_regular).
    fd_ = OpenName(name_, O_RDWR | O_CREAT | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd_ < 0)
        return errno;
    struct stat st {};
    int error = ::fstat(fd_, &st) != 0 ? errno : 0;
    // Something else has taken the name since it was looked at.
    if (error == 0 && (st.st_dev != old_.st_dev || st.st_ino != old_.st_ino))
        error = EAGAIN;
    // A second writer would interleave its bytes with ours: it is refused, as while a file is held open.
    if (error == 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0)
        error = errno;
    if (error == 0) {
        std::vector<std::string> folders = {DirectoryOf(target_)};
        const std::vector<std::string> user = UserFolders();
        folders.insert(folders.end(), user.begin(), user.end());
        folders.push_back(TemporaryFolder());
        for (std::size_t i = 0; i < folders.size() && backupFd_ < 0; ++i) {
            const bool beside = i == 0;
            if (i >= 1 && i <= user.size() && !MakeUserFolder(folders[i]))
                continue;
            backupFd_ = MakeBackup(fd_, folders[i], BaseNameOf(target_), beside ? "" : FileKey(st), backup_);
            if (backupFd_ < 0)
                error = errno;
        }
        if (backupFd_ >= 0)
            error = 0;
    }
    // The old content's blocks are kept for putting it back (see Abandon): where some are missing
    // (a sparse file) they are reserved now, while the room is there.
    if (backupFd_ >= 0 && ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, st.st_size) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS && st.st_size > 0) {
        error = errno;
        ::unlink(backup_.c_str());
        backup_.clear();
        CloseFd(backupFd_);
    }
    if (backupFd_ < 0) {
        CloseFd(fd_);
        return error != 0 ? error : EIO;
    }
    old_ = st;
    way_ = Way::InPlace;
    return 0;
}

AtomicFile::~AtomicFile()
{
    if (!committed_)
        AbandonAndTell();
}

// Puts an in-place target back as it was and removes everything the save made. False when the
// old content could not be put back: the backup then stays, as the one whole copy of it.
bool AtomicFile::Abandon() noexcept
{
    StopFlushing();
    bool restored = true;
    if (way_ == Way::InPlace && fd_ >= 0 && backupFd_ >= 0) {
        // Over the old content's own blocks, which the rewrite kept: no new room is needed.
        restored = CopyContent(backupFd_, fd_) && ::ftruncate(fd_, old_.st_size) == 0 && ::fsync(fd_) == 0;
        if (restored)
            ::unlink(backup_.c_str());
        else if (restoreError_ == 0)
            restoreError_ = errno != 0 ? errno : EIO;
    }
    if (restored)
        backup_.clear();
    CloseFd(backupFd_);
    DiscardContentFile(fd_, temporary_);
    return restoreError_ == 0;
}

void AtomicFile::AbandonAndTell() noexcept
{
    if (!Abandon() && !restoreTold_) {
        restoreTold_ = true;
        Notice(RestoreFailure());
    }
}

SaveNotice AtomicFile::RestoreFailure() const
{
    return {.kind = SaveNotice::Kind::RestoreFailed, .target = name_, .backup = backup_, .error = restoreError_};
}

void AtomicFile::Fail(int error)
{
    if (error_ == 0)
        error_ = error != 0 ? error : EIO;
    // Nothing half-written may ever be committed: the old file is back at once.
    if (!Abandon() && !restoreTold_) {
        restoreTold_ = true;
        throw EWriteError(WriteErrorText(name_, error_) + "。" + SaveNoticeText(RestoreFailure()),
                          {.path = name_, .error = error_, .backup = backup_, .restoreError = restoreError_});
    }
    ThrowWriteError(name_, error_);
}

void AtomicFile::StopIfAsked()
{
    if (!StopRequested())
        return;
    AbandonAndTell();
    throw Cancelled();
}

void AtomicFile::Write(std::string_view bytes)
{
    if (fd_ < 0)
        Fail(EBADF);
    StopIfAsked();
    while (!bytes.empty()) {
        // Big writes go in slices, so that the disk gets the first while the next is copied.
        const std::size_t slice = std::min(bytes.size(), kWritebackStep);
        const ssize_t n = ::write(fd_, bytes.data(), slice);
        if (n < 0 && errno == EINTR) {
            StopIfAsked();
            continue;
        }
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

// After a rename that the system refused: the new content, whole, is written over the target in
// place instead, with a backup as any rewrite in place.
void AtomicFile::CommitInPlace()
{
    struct Content {
        int fd;
        std::string name;
        ~Content() { DiscardContentFile(fd, name); }
    } content {fd_, std::move(temporary_)};
    fd_ = -1;
    temporary_.clear();
    if (const int error = OpenInPlace(); error != 0) {
        error_ = error;
        ThrowWriteError(name_, error);
    }
    if (!CopyContent(content.fd, fd_))
        Fail(errno);
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : underWay_(std::move(other.underWay_)), name_(std::move(other.name_)), target_(std::move(other.target_)),
      replaceOnly_(other.replaceOnly_), way_(other.way_), fd_(std::exchange(other.fd_, -1)),
      temporary_(std::exchange(other.temporary_, {})), exists_(other.exists_), old_(other.old_),
      backupFd_(std::exchange(other.backupFd_, -1)), backup_(std::exchange(other.backup_, {})),
      restoreError_(other.restoreError_), restoreTold_(other.restoreTold_), leftovers_(std::move(other.leftovers_)),
      committed_(std::exchange(other.committed_, true)), error_(other.error_), written_(other.written_),
      flushed_(other.flushed_), flusher_(std::move(other.flusher_)), batch_(other.batch_)
{}

void AtomicFile::Commit()
{
    if (committed_ || fd_ < 0)
        Fail(EBADF);
    StopFlushing();
    if (error_ != 0)
        Fail(error_);
    if (batch_ != nullptr && way_ == Way::Replace) {
        StopIfAsked();
        batch_->Hold(std::move(*this));
        return;
    }
    Complete(false);
}

void AtomicFile::Complete(bool flushed)
{
    switch (way_) {
    case Way::Direct:
        // Devices and pipes may not support fsync; what they accepted is written.
        if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
            Fail(errno);
        break;
    case Way::Replace: {
        // Data first, then the name: after a crash the target is either the old file or the new one.
        const std::string folder = DirectoryOf(target_);
        if (!flushed && ::fsync(fd_) != 0)
            Fail(errno);
        StopIfAsked();
        if (temporary_.empty() && !NameUnnamed(fd_, folder, BaseNameOf(target_), "", kNewSuffix, temporary_))
            Fail(errno);
        if (::rename(temporary_.c_str(), target_.c_str()) == 0) {
            temporary_.clear();
            // A batch syncs each folder once, after all its names.
            if (batch_ == nullptr)
                SyncFolder(folder);
            break;
        }
        // The name cannot be replaced (a file mounted over it, ...) but the file may be written.
        if (replaceOnly_ || !exists_ || (errno != EBUSY && errno != EXDEV && errno != EPERM))
            Fail(errno);
        CommitInPlace();
        [[fallthrough]];
    }
    case Way::InPlace:
        // The new bytes lie over the old ones' start: what is left of those goes only now.
        if (::ftruncate(fd_, static_cast<off_t>(written_)) != 0 || ::fsync(fd_) != 0)
            Fail(errno);
        StopIfAsked();
        ::unlink(backup_.c_str());
        backup_.clear();
        CloseFd(backupFd_);
        break;
    }
    committed_ = true;
    underWay_.End();
    // The target is saved whole: the backups of the saves that died before are older than it.
    for (const std::string& path : leftovers_)
        ::chmod(path.c_str(), kSupersededMode);
    // Closing also lets go of the lock, now that the file is whole.
    CloseFd(fd_);
}

SaveBatch::SaveBatch()
{
    // Each save held keeps its unnamed file open: a quarter of the descriptors this process may
    // have (1,024 where nothing raised the limit) leaves the rest to the conversions and the
    // caller. More at a time gain little: 256 small files already share one flush.
    rlimit limit {};
    const rlim_t open = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
    mostHeld_ = static_cast<std::size_t>(std::clamp<rlim_t>(open / 4, 1, 256));
}

SaveBatch::~SaveBatch() = default;

void SaveBatch::Hold(AtomicFile&& file)
{
    held_.push_back(std::unique_ptr<AtomicFile>(new AtomicFile(std::move(file))));
    if (held_.size() >= mostHeld_)
        FinishHeld();
}

std::vector<std::exception_ptr> SaveBatch::Finish()
{
    FinishHeld();
    return std::exchange(failures_, {});
}

void SaveBatch::FinishHeld()
{
    // Dropped whatever happens here: a save not finished is abandoned with its object.
    std::vector<std::unique_ptr<AtomicFile>> held = std::exchange(held_, {});
    // One flush for each file system. syncfs reports a failed write-out that happened since the
    // descriptor it is given was opened: the first save's, opened before any of them wrote. Where
    // it reports one, each save flushes its own file, which tells whose it was.
    std::map<dev_t, bool> flushed;
    for (const std::unique_ptr<AtomicFile>& file : held) {
        struct stat st {};
        if (::fstat(file->fd_, &st) == 0 && !flushed.contains(st.st_dev))
            flushed[st.st_dev] = ::syncfs(file->fd_) == 0;
    }
    ThrowIfStopRequested();
    // The names given are made lasting however the rest ends.
    struct Folders {
        std::vector<std::string> names;
        ~Folders()
        {
            for (const std::string& folder : names)
                SyncFolder(folder);
        }
    } folders;
    for (const std::unique_ptr<AtomicFile>& file : held) {
        struct stat st {};
        const bool done = ::fstat(file->fd_, &st) == 0 && flushed[st.st_dev];
        try {
            file->Complete(done);
            const std::string folder = DirectoryOf(file->target_);
            if (std::find(folders.names.begin(), folders.names.end(), folder) == folders.names.end())
                folders.names.push_back(folder);
        } catch (const Cancelled&) {
            throw;
        } catch (...) {
            failures_.push_back(std::current_exception());
        }
    }
}

const std::vector<std::string>& SaveBatch::LeftoverNamesIn(const std::string& folder)
{
    auto found = listings_.find(folder);
    if (found == listings_.end()) {
        found = listings_
                    .emplace(folder, NamesIn(folder,
                                             [](std::string_view name) {
                                                 return name.starts_with('.') &&
                                                        (name.ends_with(kNewSuffix) || name.ends_with(kBackupSuffix));
                                             }))
                    .first;
    }
    return found->second;
}

} // namespace karvo
