#include "engine/convert/CodeConversion.h"
#include "engine/dictionary/TabConversion.h"
#include "engine/io/Exceptions.h"
#include "engine/io/FileIo.h"
#include "engine/io/InputFile.h"
#include "engine/io/Stop.h"
#include "tests/engine/TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <poll.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace karvo;

namespace {

using testfiles::ReadFile;
using testfiles::WriteFile;

// Dot files are listed too, which is how a forgotten temporary file or backup shows up. Subfolders
// appear by name only; their contents need a listing of their own.
std::set<std::string> Listing(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// Gives each test an empty folder of its own, so a full listing can be compared with an exact set
// of names.
class FileIoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/karvo-fileio-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        // Unmounting comes before remove_all, which could not remove a folder that is still a
        // mount point. MNT_DETACH lets the unmount go through even if something inside is still
        // open.
        for (const auto& mount : mounts_)
            ::umount2(mount.c_str(), MNT_DETACH);
        fs::remove_all(dir_);
    }
    // A size-limited tmpfs inside the test folder; empty when this machine does not allow mounting.
    fs::path MountTmpfs(const std::string& name, const char* options, unsigned long flags = 0)
    {
        const fs::path mountPoint = dir_ / name;
        fs::create_directory(mountPoint);
        // Callers put strerror(errno) in their skip message, so nothing that may change errno
        // belongs between the failed mount and the return.
        if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", flags, options) != 0)
            return {};
        // Recorded only after a successful mount, so TearDown unmounts just what was really
        // mounted.
        mounts_.push_back(mountPoint);
        return mountPoint;
    }
    fs::path dir_;
    std::vector<fs::path> mounts_;
};

// The path must be the full one, because the message shows the expanded name even when the caller
// passed a relative one.
std::string CreateMessage(const fs::path& path, int error)
{
    return "ファイル \"" + path.string() + "\" を作成できません。" + SysErrorMessage(error);
}

// The program's own words, then which file and why.
std::string WriteMessage(const fs::path& path, int error)
{
    return "ストリームへの書き込みエラー \"" + path.string() + "\"。" + SysErrorMessage(error);
}

} // namespace

TEST(FileNameTest, ExpandFileNameMakesNamesAbsolute)
{
    const std::string cwd = fs::current_path().string();
    // An empty name stays empty and does not turn into the current folder.
    EXPECT_EQ(ExpandFileName(""), "");
    EXPECT_EQ(ExpandFileName("dict.txt"), cwd + "/dict.txt");
    EXPECT_EQ(ExpandFileName("a/../b/./dict.txt"), cwd + "/b/dict.txt");
    EXPECT_EQ(ExpandFileName("/x/y/../z.txt"), "/x/z.txt");
}

TEST(FileNameTest, SysErrorMessageHasNoTrailingDotOrSpace)
{
    EXPECT_EQ(SysErrorMessage(ENOENT), "No such file or directory");
    for (int code = 1; code < 134; ++code) {
        const std::string text = SysErrorMessage(code);
        ASSERT_FALSE(text.empty()) << code;
        // As a signed char, a byte above 0x7F would be negative and fail the comparison with 0x20,
        // although it is a valid end of a translated message.
        const unsigned char last = static_cast<unsigned char>(text.back());
        EXPECT_TRUE(last > 0x20 && last != '.') << code << ": " << text;
    }
}

TEST(FileNameTest, ErrorMessagesHaveTheExactWording)
{
    try {
        ThrowOpenError("/no/such", ENOENT);
        FAIL();
    } catch (const EFOpenError& e) {
        // The space before and after the system's text belongs to the wording of the open error;
        // the create error below has neither.
        EXPECT_STREQ(e.what(), "ファイル /no/such は開けません。 No such file or directory ");
    }
    try {
        ThrowCreateError("", ENOENT);
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_STREQ(e.what(), "ファイル \"\" を作成できません。No such file or directory");
    }
}

// What a front end words a file's failure from: the name as the caller gave it (not made
// absolute) and the errno, whatever the message made of them.
TEST(FileNameTest, FileFailuresCarryTheNameAndTheError)
{
    const auto expect = [](const Exception& e, const std::string& path, int error) {
        ASSERT_NE(e.Detail(), nullptr);
        EXPECT_EQ(e.Detail()->path, path);
        EXPECT_EQ(e.Detail()->error, error);
        EXPECT_TRUE(e.Detail()->backup.empty());
    };
    try {
        ThrowOpenError("a/b.txt", EACCES);
    } catch (const EFOpenError& e) {
        expect(e, "a/b.txt", EACCES);
    }
    try {
        ThrowCreateError("", ENOENT);
    } catch (const EFCreateError& e) {
        expect(e, "", ENOENT);
    }
    try {
        ThrowWriteError("out.txt", ENOSPC);
    } catch (const EWriteError& e) {
        expect(e, "out.txt", ENOSPC);
    }
    // A failure with a text of its own carries nothing more.
    EXPECT_EQ(EWriteError("ストリームへの書き込みエラー").Detail(), nullptr);
}

TEST_F(FileIoTest, ReadWholeFileReturnsEveryByte)
{
    std::string bytes;
    // Since 7 is odd, the low byte runs through all 256 values before it repeats, so zero bytes,
    // line ends and bytes above 0x7F all occur.
    for (int i = 0; i < 300000; ++i)
        bytes += static_cast<char>(i * 7);
    WriteFile(dir_ / "f", bytes);
    EXPECT_EQ(ReadWholeFile((dir_ / "f").string()), bytes);
    WriteFile(dir_ / "empty", "");
    EXPECT_EQ(ReadWholeFile((dir_ / "empty").string()), "");
}

TEST_F(FileIoTest, ReadWholeFileReadsAPipeToItsEnd)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string bytes(1 << 20, 'p'); // more than a pipe holds at once
    // The writer needs its own thread: the pipe fills long before 1 MiB, and a write from this
    // thread would block before the reading began.
    std::thread writer([&] {
        std::string_view rest = bytes;
        while (!rest.empty()) {
            // A pipe may accept only part of the data, so the loop drops what was taken and offers
            // the rest.
            const ssize_t n = ::write(fds[1], rest.data(), rest.size());
            if (n <= 0)
                break;
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        ::close(fds[1]);
    });
    // A pipe has no size to ask for beforehand, so the read has to go on until the writer closes
    // its end. This thread keeps fds[0] open meanwhile, so the writer always has a reader.
    const std::string read = ReadWholeFile("/dev/fd/" + std::to_string(fds[0]));
    writer.join();
    ::close(fds[0]);
    // The sizes are compared first, so that a short read is reported as two numbers as well as by
    // the long text comparison.
    EXPECT_EQ(read.size(), bytes.size());
    EXPECT_EQ(read, bytes);
}

TEST_F(FileIoTest, ReadWholeFileFailsForWhatCannotBeOpened)
{
    struct Case {
        std::string name;
        int error;
    };
    fs::create_directory(dir_ / "folder");
    WriteFile(dir_ / "file", "x");
    for (const Case& c : {Case {(dir_ / "missing.txt").string(), ENOENT}, Case {(dir_ / "folder").string(), EISDIR},
                          Case {(dir_ / "file" / "below").string(), ENOTDIR}, Case {"", ENOENT},
                          Case {(dir_ / "file").string() + std::string(1, '\0') + "x", EINVAL}}) {
        try {
            ReadWholeFile(c.name);
            ADD_FAILURE() << c.name;
        } catch (const EFOpenError& e) {
            std::string shown = ExpandFileName(c.name);
            if (const auto zero = shown.find('\0'); zero != std::string::npos)
                shown.replace(zero, 1, "\\0");
            EXPECT_EQ(std::string(e.what()), "ファイル " + shown + " は開けません。 " + SysErrorMessage(c.error) + " ");
            ASSERT_NE(e.Detail(), nullptr);
            EXPECT_EQ(e.Detail()->path, c.name);
            EXPECT_EQ(e.Detail()->error, c.error);
        }
    }
}

TEST_F(FileIoTest, ReadWholeFileOfAMissingRelativeNameNamesTheFullPath)
{
    const fs::path old = fs::current_path();
    fs::current_path(dir_);
    try {
        ReadWholeFile("nothing.txt");
        ADD_FAILURE();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "ファイル " + (dir_ / "nothing.txt").string() + " は開けません。 No such file or directory ");
    }
    // The current folder belongs to the whole process; later tests, and the removal of dir_,
    // should not run from inside it.
    fs::current_path(old);
}

TEST_F(FileIoTest, CommitCreatesANewFileWithTheUsualPermissions)
{
    const fs::path target = dir_ / "new.txt";
    {
        // The block ends the object's life before the checks, so anything its destructor does is
        // included in what they see.
        AtomicFile file(target.string());
        file.Write("abc");
        // An empty write between two others must neither fail nor disturb the order of the bytes.
        file.Write("");
        file.Write("def");
        file.Commit();
    }
    EXPECT_EQ(ReadFile(target), "abcdef");
    // umask can only be read by setting it, so it is set to 0 and put back at once. With a mask of
    // 022 the expected mode is 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(fs::status(target).permissions(), static_cast<fs::perms>(0666 & ~mask));
    EXPECT_EQ(Listing(dir_), std::set<std::string> {"new.txt"});
}

TEST_F(FileIoTest, CommitReplacesALongerFileAndKeepsItsPermissions)
{
    const fs::path target = dir_ / "old.txt";
    // The old content is far longer than the new, so a save that overwrote without shortening
    // would leave a tail of it.
    WriteFile(target, std::string(10000, 'o'));
    // 0640 differs from the 0644 that a new file gets under the common mask 022, so a mode that
    // was not carried over shows.
    fs::permissions(target, static_cast<fs::perms>(0640));
    {
        AtomicFile file(target.string());
        file.Write("short");
        file.Commit();
    }
    EXPECT_EQ(ReadFile(target), "short");
    EXPECT_EQ(fs::status(target).permissions(), static_cast<fs::perms>(0640));
    EXPECT_EQ(Listing(dir_), std::set<std::string> {"old.txt"});
}

TEST_F(FileIoTest, WithoutCommitTheTargetStaysAsItWasAndNothingIsLeft)
{
    const fs::path target = dir_ / "keep.txt";
    WriteFile(target, "old");
    {
        // The object goes out of scope without Commit, which has to discard the new bytes. The
        // same holds below for a name that did not exist: it must not appear at all.
        AtomicFile file(target.string());
        file.Write("new bytes");
        EXPECT_EQ(ReadFile(target), "old"); // nothing shows before the commit
    }
    EXPECT_EQ(ReadFile(target), "old");
    EXPECT_EQ(Listing(dir_), std::set<std::string> {"keep.txt"});
    {
        AtomicFile file((dir_ / "never.txt").string());
        file.Write("x");
    }
    EXPECT_EQ(Listing(dir_), std::set<std::string> {"keep.txt"});
}

TEST_F(FileIoTest, ASymbolicLinkIsWrittenThroughToItsTarget)
{
    fs::create_directory(dir_ / "real");
    WriteFile(dir_ / "real" / "data.txt", "old");
    // A relative link counts from the folder the link is in, not from the current one. link2.txt
    // leads through link.txt to real/data.txt, so the save must follow more than one step.
    fs::create_symlink("real/data.txt", dir_ / "link.txt");
    fs::create_symlink("link.txt", dir_ / "link2.txt");
    // This link points to a file that does not exist yet; the save must create real/later.txt and
    // leave the link in place.
    fs::create_symlink("real/later.txt", dir_ / "dangling.txt");
    for (const char* name : {"link.txt", "link2.txt"}) {
        AtomicFile file((dir_ / name).string());
        file.Write(name);
        file.Commit();
        EXPECT_TRUE(fs::is_symlink(dir_ / name));
        EXPECT_EQ(ReadFile(dir_ / "real" / "data.txt"), name);
    }
    {
        AtomicFile file((dir_ / "dangling.txt").string());
        file.Write("created");
        file.Commit();
    }
    EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.txt"));
    EXPECT_EQ(ReadFile(dir_ / "real" / "later.txt"), "created");
    EXPECT_EQ(Listing(dir_ / "real"), (std::set<std::string> {"data.txt", "later.txt"}));
}

TEST_F(FileIoTest, CreateFailuresComeBeforeAnyByteIsWritten)
{
    fs::create_directory(dir_ / "folder");
    WriteFile(dir_ / "file", "x");
    struct Case {
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        {"", "ファイル \"\" を作成できません。No such file or directory"},
        {(dir_ / "missing" / "out.txt").string(), CreateMessage(dir_ / "missing" / "out.txt", ENOENT)},
        {(dir_ / "folder").string(), CreateMessage(dir_ / "folder", EISDIR)},
        {(dir_ / "file" / "out.txt").string(), CreateMessage(dir_ / "file" / "out.txt", ENOTDIR)},
        // A zero byte would cut the name short and name another file.
        {(dir_ / "file").string() + std::string(1, '\0'), CreateMessage((dir_ / "file").string() + "\\0", EINVAL)},
    };
    for (const Case& c : cases) {
        try {
            // The constructor alone must throw, so a caller learns that the output cannot be made
            // before doing any work for it.
            AtomicFile file(c.name);
            ADD_FAILURE() << c.name;
        } catch (const EFCreateError& e) {
            EXPECT_EQ(std::string(e.what()), c.expected);
        }
    }
    // Nothing was added by the failed attempts, in the folder or inside the one given as a target.
    EXPECT_EQ(Listing(dir_), (std::set<std::string> {"file", "folder"}));
    EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
    EXPECT_EQ(ReadFile(dir_ / "file"), "x");
}

TEST_F(FileIoTest, ARelativeNameIsReportedWithItsFullPath)
{
    const fs::path old = fs::current_path();
    fs::current_path(dir_);
    try {
        AtomicFile file("missing/out.txt");
        ADD_FAILURE();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), CreateMessage(dir_ / "missing" / "out.txt", ENOENT));
    }
    fs::current_path(old);
}

TEST_F(FileIoTest, AReadOnlyFileSystemRefusesCreation)
{
    // A read-only mount refuses even root, unlike permission bits.
    const fs::path mountPoint = MountTmpfs("ro", "size=64k");
    if (mountPoint.empty())
        GTEST_SKIP() << "mounting a tmpfs is not allowed here: " << std::strerror(errno);
    // The old file has to be written before the remount, after which nothing on this mount can
    // change.
    WriteFile(mountPoint / "old.txt", "old");
    ASSERT_EQ(::mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
    // An existing target and a new one fail alike, with EROFS from the constructor, so no backup
    // or temporary file is needed to find out.
    for (const char* name : {"old.txt", "new.txt"}) {
        try {
            AtomicFile file((mountPoint / name).string());
            ADD_FAILURE() << name;
        } catch (const EFCreateError& e) {
            EXPECT_EQ(std::string(e.what()), CreateMessage(mountPoint / name, EROFS));
        }
    }
    EXPECT_EQ(ReadFile(mountPoint / "old.txt"), "old");
}

TEST_F(FileIoTest, AFolderWithoutWriteAccessRefusesCreationToOrdinaryUsers)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes everywhere; the read-only mount test covers root";
    fs::create_directory(dir_ / "locked");
    fs::permissions(dir_ / "locked", static_cast<fs::perms>(0555));
    try {
        AtomicFile file((dir_ / "locked" / "out.txt").string());
        ADD_FAILURE();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), CreateMessage(dir_ / "locked" / "out.txt", EACCES));
    }
    fs::permissions(dir_ / "locked", static_cast<fs::perms>(0755));
}

TEST_F(FileIoTest, AFullDeviceFailsTheWrite)
{
    // This device opens normally and fails each write with ENOSPC, so the constructor must succeed
    // and the error must come from Write, not wait for Commit.
    AtomicFile file("/dev/full");
    EXPECT_THROW(
        {
            try {
                file.Write("some bytes");
            } catch (const EWriteError& e) {
                // The text is checked here and the exception thrown on, so that EXPECT_THROW can
                // still check its type.
                EXPECT_EQ(std::string(e.what()), WriteMessage("/dev/full", ENOSPC));
                throw;
            }
        },
        EWriteError);
}

TEST_F(FileIoTest, ADeviceIsWrittenDirectly)
{
    // Renaming a new file over the name would turn the device into an ordinary file, which root
    // could really do; the last check rules that out.
    AtomicFile file("/dev/null");
    file.Write("discarded");
    file.Commit();
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(FileIoTest, APipeIsWrittenDirectly)
{
    const fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Opening a named pipe waits for the other side, so reader and writer must run at the same
    // time.
    std::thread reader([&] { received = ReadWholeFile(fifo.string()); });
    {
        AtomicFile file(fifo.string());
        file.Write("through the pipe");
        file.Commit();
    }
    // The join comes after the block, because the reader sees the end of the pipe only once the
    // writer has closed it.
    reader.join();
    EXPECT_EQ(received, "through the pipe");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(Listing(dir_), std::set<std::string> {"fifo"});
}

TEST_F(FileIoTest, AFullDiskLeavesTheOldFileWholeAndNoTemporaryFile)
{
    const fs::path mountPoint = MountTmpfs("small", "size=64k");
    if (mountPoint.empty())
        GTEST_SKIP() << "mounting a tmpfs is not allowed here: " << std::strerror(errno);
    const fs::path target = mountPoint / "out.txt";
    WriteFile(target, "the old output");
    try {
        AtomicFile file(target.string());
        // 1 MiB cannot fit in 64 KiB, so the space runs out while the new content is being written
        // and the old file must stay untouched.
        file.Write(std::string(1 << 20, 'n'));
        file.Commit();
        ADD_FAILURE() << "a 1 MiB write fitted into 64 KiB";
    } catch (const EWriteError& e) {
        EXPECT_EQ(std::string(e.what()), WriteMessage(target, ENOSPC));
    }
    EXPECT_EQ(ReadFile(target), "the old output");
    EXPECT_EQ(Listing(mountPoint), std::set<std::string> {"out.txt"});

    // A caller that goes on after the failure cannot commit what was half written.
    AtomicFile file(target.string());
    EXPECT_THROW(file.Write(std::string(1 << 20, 'n')), EWriteError);
    // The object is still alive here: the failed write itself has to clear away the temporary
    // file, without waiting for the destructor.
    EXPECT_EQ(Listing(mountPoint), std::set<std::string> {"out.txt"});
    EXPECT_THROW(file.Write("more"), EWriteError);
    EXPECT_THROW(file.Commit(), EWriteError);
    EXPECT_EQ(ReadFile(target), "the old output");
}

// ---- saving that keeps the file what it was ------------------------------------------------------

namespace {

constexpr uid_t kOtherUser = 65534; // nobody
constexpr gid_t kOtherGroup = 65534;

// Waits for a child, but never for ever: one that is still running after a minute is killed.
int WaitBounded(pid_t pid)
{
    int status = 0;
    // 6000 rounds of 10 ms make the minute; a child that ends sooner is noticed within one round.
    for (int tick = 0; tick < 6000; ++tick) {
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return status;
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return status;
}

// How a save in a child process ended.
enum Ended { kDone = 0, kCreateError = 1, kWriteError = 2, kOtherError = 3, kNoUser = 4 };

// Runs `save` in a child process, as uid/gid 65534 when `asOtherUser`, with $TMPDIR set to
// `tmpdir` and the user's own folder for backups in it ($XDG_CACHE_HOME); `message` receives the
// text of its failure, if any.
int SaveInChild(bool asOtherUser, const fs::path& tmpdir, bool namedOnly, const std::function<void()>& save,
                std::string& message)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return kOtherError;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        int code = kDone;
        std::string text;
        if (asOtherUser && (::setgroups(0, nullptr) != 0 || ::setresgid(kOtherGroup, kOtherGroup, kOtherGroup) != 0 ||
                            ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0)) {
            code = kNoUser;
        } else {
            ::setenv("TMPDIR", tmpdir.c_str(), 1);
            ::setenv("XDG_CACHE_HOME", tmpdir.c_str(), 1);
            ::unsetenv("XDG_RUNTIME_DIR");
            UseNamedTemporaryFilesOnly(namedOnly);
            try {
                save();
            } catch (const EFCreateError& e) {
                code = kCreateError;
                text = e.what();
            } catch (const EWriteError& e) {
                code = kWriteError;
                text = e.what();
            } catch (const std::exception& e) {
                code = kOtherError;
                text = e.what();
            }
        }
        [[maybe_unused]] const ssize_t ignored = ::write(fds[1], text.data(), text.size());
        ::_exit(code);
    }
    ::close(fds[1]);
    const int status = pid > 0 ? WaitBounded(pid) : 0;
    message.clear();
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    if (pid < 0)
        return kOtherError;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// Nothing in `folder` but, perhaps, the user's empty folder for backups that a save made there.
bool HoldsNothingLeft(const fs::path& folder)
{
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != "karvo" || !fs::is_empty(entry.path()))
            return false;
    return true;
}

// Returns the raw attribute for a before and after comparison. A file without an ACL, or a file
// system without support, gives an empty string both times.
std::string AccessAcl(const fs::path& path)
{
    char value[1024];
    const ssize_t n = ::getxattr(path.c_str(), "system.posix_acl_access", value, sizeof value);
    return n > 0 ? std::string(value, static_cast<std::size_t>(n)) : std::string();
}

// Numbered lines make blocks that were lost or swapped visible. For size 100, nine lines of 11
// bytes give 99, the tenth makes 110, and the cut leaves one byte of it.
std::string OldBytes(std::size_t size)
{
    std::string bytes;
    for (int line = 0; bytes.size() < size; ++line)
        bytes += "old line " + std::to_string(line) + "\n";
    bytes.resize(size);
    return bytes;
}

// Works byte by byte and keeps the length, so converting a file in pieces gives the same result as
// converting it whole. The cast is needed because toupper must not be given a negative value.
std::string Upper(std::string bytes)
{
    for (char& c : bytes)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return bytes;
}

// How a save goes about a target.
enum class Way {
    Replace,    // a new file renamed over the old one
    InPlace,    // the old file rewritten, its inode kept
    Refused,    // EFCreateError before anything is touched
    WriteFails, // EWriteError halfway, the old content back
};
// FailHalfway means that the caller leaves without Commit after about half the bytes, not that the
// disk fails; that is Way::WriteFails.
enum class Outcome { Success, FailHalfway };

// What a case's make function hands back. If skip is set, the test ends before it looks at the
// other fields.
struct SaveSetup {
    fs::path target;               // the name saved to
    fs::path file;                 // the file it finally is (a symbolic link's target)
    std::vector<fs::path> folders; // where nothing may be left behind
    fs::path tmpdir;               // the save's $TMPDIR
    std::string skip;              // why this machine cannot make the case
};

// Declared early because the two types need each other: SaveCase holds a function taking the
// fixture, and the fixture takes SaveCase as its parameter.
class SaveTableTest;

struct SaveCase {
    const char* name;
    Way way;
    bool asOtherUser; // saved by uid/gid 65534, not by root
    bool readsTarget; // the new bytes are the target's own, upper-cased as they are read (standard input)
    bool namedOnly;   // as on a file system without unnamed files
    std::size_t oldSize;
    // Not used when readsTarget is set, since the new bytes then come from the old ones.
    std::size_t newSize;
    // A plain function pointer, so the lambdas in the table can capture nothing and reach the
    // folder through the fixture. It runs once for each test, after SetUp.
    SaveSetup (*make)(SaveTableTest&);
};

// The test framework finds this by argument type; without it, a failure would print the raw bytes
// of the struct.
void PrintTo(const SaveCase& c, std::ostream* os)
{
    *os << c.name;
}

void PrintTo(Outcome outcome, std::ostream* os)
{
    *os << (outcome == Outcome::Success ? "success" : "failure halfway");
}

// Joins the temporary folder of FileIoTest with a parameter made of a case and an outcome. The
// public members let the table's lambdas, which are not members, use the protected ones
// underneath.
class SaveTableTest : public FileIoTest, public ::testing::WithParamInterface<std::tuple<SaveCase, Outcome>> {
public:
    void SetUp() override
    {
        FileIoTest::SetUp();
        // The other user must reach the test's folders.
        fs::permissions(dir_, static_cast<fs::perms>(0755));
        // Serves most cases as $TMPDIR, writable for any user, and must be empty again after the
        // save.
        spare_ = Folder("spare", 0777);
    }

    const fs::path& Dir() const { return dir_; }
    const fs::path& Spare() const { return spare_; }
    fs::path Mount(const std::string& name, const char* options) { return MountTmpfs(name, options); }
    fs::path Folder(const std::string& name, int mode)
    {
        const fs::path folder = dir_ / name;
        // create_directory is subject to the umask, so 0777 could end as 0755; the chmod that
        // follows sets the exact mode, including the sticky bit of 01777.
        fs::create_directory(folder);
        ::chmod(folder.c_str(), static_cast<mode_t>(mode));
        return folder;
    }
    // Fills the file with the current case's oldSize bytes. The default owner is root, as the
    // table is meant to be run by root.
    fs::path File(const fs::path& path, int mode, uid_t uid = 0, gid_t gid = 0)
    {
        WriteFile(path, OldBytes(std::get<0>(GetParam()).oldSize));
        // The owner is set before the mode, because chown clears the set-id bits of an executable
        // file: the other order would turn 06755 into 0755.
        EXPECT_EQ(::chown(path.c_str(), uid, gid), 0);
        EXPECT_EQ(::chmod(path.c_str(), static_cast<mode_t>(mode)), 0);
        return path;
    }
    // For a target that is no link, so the name saved to and the file itself are the same.
    SaveSetup Plain(const fs::path& target, std::vector<fs::path> folders) const
    {
        return SaveSetup {target, target, std::move(folders), spare_, {}};
    }

private:
    fs::path spare_;
};

// Call it directly after the failed mount, since the reason is read from errno.
SaveSetup NeedsMount(const fs::path& mountPoint)
{
    SaveSetup setup;
    if (mountPoint.empty())
        setup.skip = std::string("mounting a tmpfs is not allowed here: ") + std::strerror(errno);
    return setup;
}

const std::vector<SaveCase>& SaveCases()
{
    static const std::vector<SaveCase> cases = {
        {"PlainFile", Way::Replace, false, false, false, 100, 300,
         [](SaveTableTest& t) { return t.Plain(t.File(t.Dir() / "a.txt", 0640), {t.Dir()}); }},
        {"HardLink", Way::InPlace, false, false, false, 100, 300,
         [](SaveTableTest& t) {
             fs::create_hard_link(t.File(t.Dir() / "a.txt", 0640), t.Dir() / "b.txt");
             return t.Plain(t.Dir() / "a.txt", {t.Dir()});
         }},
        {"SymbolicLink", Way::Replace, false, false, false, 100, 300,
         [](SaveTableTest& t) {
             const fs::path real = t.File(t.Folder("real", 0755) / "a.txt", 0640);
             fs::create_symlink("real/a.txt", t.Dir() / "link.txt");
             return SaveSetup {t.Dir() / "link.txt", real, {t.Dir(), t.Dir() / "real"}, t.Spare(), {}};
         }},
        {"ReadOnlyFolderWithWritableFile", Way::InPlace, true, false, false, 100, 300,
         [](SaveTableTest& t) {
             const fs::path folder = t.Folder("ro", 0755);
             const fs::path file = t.File(folder / "w.txt", 0644, kOtherUser, kOtherGroup);
             ::chmod(folder.c_str(), 0555);
             return t.Plain(file, {folder});
         }},
        {"StickyFolderWithOtherUsersFile", Way::InPlace, true, false, false, 100, 300,
         [](SaveTableTest& t) {
             const fs::path folder = t.Folder("sticky", 01777);
             return t.Plain(t.File(folder / "w.txt", 0666), {folder});
         }},
        {"FileOwnedByOtherUser", Way::InPlace, true, false, false, 100, 300,
         [](SaveTableTest& t) {
             const fs::path folder = t.Folder("open", 0777);
             return t.Plain(t.File(folder / "w.txt", 0666), {folder});
         }},
        {"SetIdFileOfOtherUserSavedByRoot", Way::Replace, false, false, false, 100, 300,
         [](SaveTableTest& t) {
             return t.Plain(t.File(t.Dir() / "a.txt", 06755, kOtherUser, kOtherGroup), {t.Dir()});
         }},
        {"FileWithAcl", Way::Replace, false, false, false, 100, 300,
         [](SaveTableTest& t) {
             SaveSetup setup = t.Plain(t.File(t.Dir() / "a.txt", 0640), {t.Dir()});
             const std::string command = "setfacl -m u:65534:rw '" + setup.file.string() + "' 2>/dev/null";
             if (std::system(command.c_str()) != 0)
                 setup.skip = "no ACL support here (setfacl from the acl package failed)";
             return setup;
         }},
        {"StandardInputIsTheOutput", Way::InPlace, true, true, false, 100000, 0,
         [](SaveTableTest& t) {
             const fs::path folder = t.Folder("ro", 0755);
             const fs::path file = t.File(folder / "w.txt", 0644, kOtherUser, kOtherGroup);
             ::chmod(folder.c_str(), 0555);
             return t.Plain(file, {folder});
         }},
        {"NoRoomForTheBackup", Way::Refused, false, false, false, 40000, 300,
         [](SaveTableTest& t) {
             const fs::path small = t.Mount("small", "size=64k");
             const fs::path tiny = small.empty() ? fs::path() : t.Mount("tiny", "size=4k");
             if (tiny.empty())
                 return NeedsMount(tiny);
             fs::create_hard_link(t.File(small / "a.txt", 0640), small / "b.txt");
             fs::create_directory(tiny / "karvo"); // the user's folder for backups, as full
             return SaveSetup {small / "a.txt", small / "a.txt", {small, tiny}, tiny, {}};
         }},
        {"FullDiskHalfway", Way::WriteFails, false, false, false, 8000, 1 << 20,
         [](SaveTableTest& t) {
             const fs::path small = t.Mount("small", "size=64k");
             if (small.empty())
                 return NeedsMount(small);
             return t.Plain(t.File(small / "a.txt", 0640), {small});
         }},
        {"FullDiskHalfwayInPlace", Way::WriteFails, false, false, false, 8000, 1 << 20,
         [](SaveTableTest& t) {
             const fs::path small = t.Mount("small", "size=64k");
             if (small.empty())
                 return NeedsMount(small);
             fs::create_hard_link(t.File(small / "a.txt", 0640), small / "b.txt");
             return t.Plain(small / "a.txt", {small});
         }},
        // Big enough for the disk to be flushed while the rest is written, and while it is abandoned.
        {"BigFile", Way::Replace, false, false, false, 100, 20 << 20,
         [](SaveTableTest& t) { return t.Plain(t.File(t.Dir() / "a.txt", 0640), {t.Dir()}); }},
        {"BigFileInPlace", Way::InPlace, false, false, false, 100, 20 << 20,
         [](SaveTableTest& t) {
             fs::create_hard_link(t.File(t.Dir() / "a.txt", 0640), t.Dir() / "b.txt");
             return t.Plain(t.Dir() / "a.txt", {t.Dir()});
         }},
        {"PlainFileWithoutUnnamedFiles", Way::Replace, false, false, true, 100, 300,
         [](SaveTableTest& t) { return t.Plain(t.File(t.Dir() / "a.txt", 0640), {t.Dir()}); }},
        {"HardLinkWithoutUnnamedFiles", Way::InPlace, false, false, true, 100, 300,
         [](SaveTableTest& t) {
             fs::create_hard_link(t.File(t.Dir() / "a.txt", 0640), t.Dir() / "b.txt");
             return t.Plain(t.Dir() / "a.txt", {t.Dir()});
         }},
    };
    return cases;
}

} // namespace

// After every save, whichever way it went, the target holds the old bytes or the new ones, keeps
// its links, owner, group, mode and ACL, keeps its inode unless it was replaced, and nothing else
// is left in its folder or in $TMPDIR.
TEST_P(SaveTableTest, KeepsTheFileWhatItWas)
{
    const auto& [c, outcome] = GetParam();
    const SaveSetup setup = c.make(*this);
    if (!setup.skip.empty())
        GTEST_SKIP() << setup.skip;

    struct stat before {};
    ASSERT_EQ(::stat(setup.file.c_str(), &before), 0);
    const std::string acl = AccessAcl(setup.file);
    const bool wasLink = fs::is_symlink(setup.target);
    std::vector<std::set<std::string>> listings;
    for (const fs::path& folder : setup.folders)
        listings.push_back(Listing(folder));
    const std::string oldBytes = ReadFile(setup.file);
    const std::string newBytes = c.readsTarget ? Upper(oldBytes) : std::string(c.newSize, 'n');

    std::string message;
    const int ended = SaveInChild(
        c.asOtherUser, setup.tmpdir, c.namedOnly,
        [&] {
            const std::string target = setup.target.string();
            if (!c.readsTarget) {
                AtomicFile file(target);
                file.Write(std::string_view(newBytes).substr(0, newBytes.size() / 2));
                if (outcome == Outcome::FailHalfway)
                    return;
                file.Write(std::string_view(newBytes).substr(newBytes.size() / 2));
                file.Commit();
                return;
            }
            // Standard input opened on the output, read a little at a time as the output is written.
            struct Input {
                int fd;
                ~Input() { ::close(fd); }
            } input {::open(target.c_str(), O_RDONLY | O_CLOEXEC)};
            ReadInputFirstIfSaveRewritesIt(input.fd, "/dev/stdin", target);
            AtomicFile file(target);
            char piece[4096];
            std::size_t done = 0;
            for (ssize_t n; (n = ::read(input.fd, piece, sizeof piece)) > 0;) {
                file.Write(Upper(std::string(piece, static_cast<std::size_t>(n))));
                done += static_cast<std::size_t>(n);
                if (outcome == Outcome::FailHalfway && done >= oldBytes.size() / 2)
                    return;
            }
            file.Commit();
        },
        message);

    switch (c.way) {
    case Way::Refused:
        EXPECT_EQ(ended, kCreateError) << message;
        EXPECT_EQ(message, CreateMessage(setup.target, ENOSPC));
        break;
    case Way::WriteFails:
        EXPECT_EQ(ended, kWriteError) << message;
        EXPECT_EQ(message, WriteMessage(setup.target, ENOSPC));
        break;
    default: EXPECT_EQ(ended, kDone) << message;
    }
    const bool changed = outcome == Outcome::Success && (c.way == Way::Replace || c.way == Way::InPlace);
    EXPECT_TRUE(ReadFile(setup.file) == (changed ? newBytes : oldBytes));

    struct stat after {};
    ASSERT_EQ(::stat(setup.file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino == before.st_ino, !changed || c.way == Way::InPlace);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(AccessAcl(setup.file), acl);
    EXPECT_EQ(fs::is_symlink(setup.target), wasLink);
    for (std::size_t i = 0; i < setup.folders.size(); ++i)
        EXPECT_EQ(Listing(setup.folders[i]), listings[i]) << setup.folders[i];
    EXPECT_TRUE(HoldsNothingLeft(Spare()));
}

// Each case runs with both outcomes, so 16 cases make 32 tests. Test names may hold only letters,
// digits and underscores, as in PlainFile_Success.
INSTANTIATE_TEST_SUITE_P(Cases, SaveTableTest,
                         ::testing::Combine(::testing::ValuesIn(SaveCases()),
                                            ::testing::Values(Outcome::Success, Outcome::FailHalfway)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Outcome::Success ? "_Success" : "_FailHalfway");
                         });

// A save killed mid-write (SIGKILL, or Ctrl-C's SIGINT) leaves the folder as it was. Without
// unnamed files it leaves its named temporary file, which the next save of the target removes;
// a rewrite in place leaves its backup, the old content to recover from.
TEST_F(FileIoTest, AKilledSaveLeavesTheFolderAsItWas)
{
    struct Case {
        const char* name;
        int signal;
        bool namedOnly;
        bool hardLink;
        const char* leftSuffix; // the one name left beside the target, if any
    };
    const Case cases[] = {
        {"killed", SIGKILL, false, false, nullptr},
        {"interrupted", SIGINT, false, false, nullptr},
        {"killed without unnamed files", SIGKILL, true, false, ".karvo-tmp"},
        {"killed in place", SIGKILL, false, true, ".karvo-bak"},
    };
    const std::string old = OldBytes(5000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir_ / c.name;
        fs::create_directory(folder);
        const fs::path target = folder / "a.txt";
        WriteFile(target, old);
        if (c.hardLink)
            fs::create_hard_link(target, folder / "b.txt");
        const std::set<std::string> before = Listing(folder);

        // Through ready the child reports that its bytes are written; hold has nothing to deliver
        // and only keeps the child waiting in the middle of the save.
        int ready[2];
        int hold[2];
        ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
        ASSERT_EQ(::pipe2(hold, O_CLOEXEC), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            UseNamedTemporaryFilesOnly(c.namedOnly);
            AtomicFile file(target.string());
            // Written but not committed when the signal arrives, so the child dies with new
            // content lying somewhere.
            file.Write(std::string(1 << 20, 'n'));
            [[maybe_unused]] const ssize_t told = ::write(ready[1], "w", 1);
            char byte;
            // The child still has its own copy of the write end, so this read cannot end by
            // itself, even if the parent closes its copy.
            [[maybe_unused]] const ssize_t held = ::read(hold[0], &byte, 1); // until the signal comes
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        // Waits at most a minute for the child's byte; a signal sent sooner could arrive before
        // the save had begun.
        pollfd written {ready[0], POLLIN, 0};
        ASSERT_EQ(::poll(&written, 1, 60000), 1);
        ::kill(pid, c.signal);
        const int status = WaitBounded(pid);
        ::close(ready[0]);
        ::close(hold[1]);
        // The child must have died from the signal itself. No destructor ran, so whatever is tidy
        // afterwards did not depend on one.
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), c.signal);

        std::set<std::string> left = Listing(folder);
        // Takes the names that were there before out of the listing, so left keeps just what the
        // killed save added.
        for (const std::string& name : before)
            EXPECT_EQ(left.erase(name), 1U) << name;
        if (c.leftSuffix == nullptr) {
            EXPECT_TRUE(left.empty());
            EXPECT_EQ(ReadFile(target), old);
            continue;
        }
        ASSERT_EQ(left.size(), 1U);
        EXPECT_TRUE(left.begin()->starts_with(".a.txt.") && left.begin()->ends_with(c.leftSuffix)) << *left.begin();
        // The target itself may be half rewritten here and is not checked; the backup must hold
        // the complete old content.
        if (c.hardLink) {
            EXPECT_EQ(ReadFile(folder / *left.begin()), old);
            continue;
        }
        EXPECT_EQ(ReadFile(target), old);
        // This save runs without the named-only setting and must still remove the other save's
        // leftover. It writes nothing, so the target ends empty.
        AtomicFile next(target.string());
        next.Commit();
        EXPECT_EQ(Listing(folder), before);
        EXPECT_EQ(ReadFile(target), "");
    }
}

// A temporary name that a save killed between naming its new content and renaming it left
// behind goes with the next save of that target; one that a running save holds, and those of
// other targets, stay.
TEST_F(FileIoTest, TheNextSaveRemovesALeftoverTemporaryName)
{
    const fs::path target = dir_ / "a.txt";
    WriteFile(target, "old");
    WriteFile(dir_ / ".a.txt.3f2a.karvo-tmp", "left by a killed save");
    WriteFile(dir_ / ".a.txt.77b1.karvo-tmp", "held by a running save");
    // This belongs to the target a.txt.b. It also starts with ".a.txt.", so matching the beginning
    // and the ending is not enough to decide whose file it is.
    WriteFile(dir_ / ".a.txt.b.9c4d.karvo-tmp", "another target's");
    WriteFile(dir_ / ".a.txt.swp", "not ours");
    // The lock belongs to this open file and not to the process, so it holds against the
    // AtomicFile below although both are in the same process.
    const int held = ::open((dir_ / ".a.txt.77b1.karvo-tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    {
        AtomicFile file(target.string());
        file.Write("new");
        file.Commit();
    }
    ::close(held);
    EXPECT_EQ(ReadFile(target), "new");
    // Only the unlocked leftover of a.txt has gone.
    EXPECT_EQ(Listing(dir_),
              (std::set<std::string> {"a.txt", ".a.txt.77b1.karvo-tmp", ".a.txt.b.9c4d.karvo-tmp", ".a.txt.swp"}));
}

// Two writers of one file that is rewritten in place never mix their bytes: the second is refused
// while the first holds the file.
TEST_F(FileIoTest, ASecondWriterOfAFileRewrittenInPlaceIsRefused)
{
    const fs::path target = dir_ / "a.txt";
    WriteFile(target, "old");
    // The second link is what makes the save go in place; a replaced file would have no shared
    // bytes to mix.
    fs::create_hard_link(target, dir_ / "b.txt");
    {
        AtomicFile first(target.string());
        first.Write("first writer's bytes");
        try {
            // Refused in the constructor, before the second writer could empty or overwrite
            // anything, and without harm to the first, which still commits.
            AtomicFile second(target.string());
            ADD_FAILURE() << "two writers at once";
        } catch (const EFCreateError& e) {
            EXPECT_EQ(std::string(e.what()), CreateMessage(target, EWOULDBLOCK));
        }
        first.Commit();
    }
    // Read through the other link, which also shows that the inode was kept.
    EXPECT_EQ(ReadFile(dir_ / "b.txt"), "first writer's bytes");
    EXPECT_EQ(Listing(dir_), (std::set<std::string> {"a.txt", "b.txt"}));
}

// New content over an existing file is never readable by anyone the old file did not allow: it
// has the old file's owner and mode before its first byte.
TEST_F(FileIoTest, NewContentHasTheOldPermissionsBeforeItsFirstByte)
{
    const fs::path target = dir_ / "secret.txt";
    WriteFile(target, "SECRET /// password");
    ASSERT_EQ(::chown(target.c_str(), kOtherUser, kOtherGroup), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    UseNamedTemporaryFilesOnly(true); // so that the new content has a name to look at
    {
        AtomicFile file(target.string());
        // Besides the target there must be exactly one name, that of the temporary file, whose
        // state is checked before anything is written to it.
        std::set<std::string> names = Listing(dir_);
        names.erase("secret.txt");
        ASSERT_EQ(names.size(), 1U);
        struct stat st {};
        ASSERT_EQ(::stat((dir_ / *names.begin()).c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 0);
        // The mask 07777 drops the file type and keeps the permission and set-id bits.
        EXPECT_EQ(st.st_mode & 07777, 0600U);
        EXPECT_EQ(st.st_uid, kOtherUser);
        EXPECT_EQ(st.st_gid, kOtherGroup);
        file.Write("SECRET /// new password");
        file.Commit();
    }
    {
        // A new file gets what a plain creation gives, here too.
        AtomicFile file((dir_ / "new.txt").string());
        file.Commit();
    }
    UseNamedTemporaryFilesOnly(false);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // Also through a named temporary file, a new target must get 0666 less the umask and not a
    // narrower mode that the temporary file may have had.
    EXPECT_EQ(fs::status(dir_ / "new.txt").permissions(), static_cast<fs::perms>(0666 & ~mask));
    EXPECT_EQ(ReadFile(target), "SECRET /// new password");
    EXPECT_EQ(Listing(dir_), (std::set<std::string> {"new.txt", "secret.txt"}));
}

// The conversions read their input whole first exactly when the save would rewrite it in place.
TEST_F(FileIoTest, SaveWouldRewriteInputWhenTheSaveGoesInPlace)
{
    WriteFile(dir_ / "a.txt", "a");
    WriteFile(dir_ / "other.txt", "o");
    WriteFile(dir_ / "linked.txt", "l");
    fs::create_hard_link(dir_ / "linked.txt", dir_ / "twin.txt");
    fs::create_symlink("a.txt", dir_ / "to-a.txt");
    struct Case {
        const char* input;
        const char* output;
        bool inPlace;
    };
    // A file with a single link is replaced, so its open input stays intact and the answer is
    // false, even for the same name. Writing other.txt into linked.txt does go in place, but the
    // input is another file, so that is false too.
    for (const Case& c :
         {Case {"a.txt", "a.txt", false}, Case {"a.txt", "to-a.txt", false}, Case {"a.txt", "other.txt", false},
          Case {"a.txt", "missing.txt", false}, Case {"linked.txt", "linked.txt", true},
          Case {"linked.txt", "twin.txt", true}, Case {"other.txt", "linked.txt", false}}) {
        // The answer must not depend on whether unnamed files can be used.
        for (const bool namedOnly : {false, true}) {
            UseNamedTemporaryFilesOnly(namedOnly);
            const int fd = ::open((dir_ / c.input).c_str(), O_RDONLY | O_CLOEXEC);
            EXPECT_EQ(SaveWouldRewriteInput(fd, (dir_ / c.output).string()), c.inPlace)
                << c.input << " -> " << c.output << (namedOnly ? " without unnamed files" : "");
            ::close(fd);
        }
    }
    UseNamedTemporaryFilesOnly(false);
    // Asking must leave no trace: missing.txt was not created, and no trial file remains.
    EXPECT_EQ(Listing(dir_), (std::set<std::string> {"a.txt", "linked.txt", "other.txt", "to-a.txt", "twin.txt"}));
}

// Both conversions, given an output that is their input under another name and rewritten in
// place, read the input whole before they empty it: the result is what a copy gives.
TEST_F(FileIoTest, AConversionIntoItsOwnInputReadsItFirst)
{
    const std::string text = "\x93\xFA\x96{\x8C\xEA\tJapanese\r\n\x89p\x8C\xEA\tEnglish\r\n";
    struct Case {
        const char* name;
        std::function<void(const fs::path&, const fs::path&)> convert;
    };
    const Case cases[] = {
        {"code",
         [](const fs::path& in, const fs::path& out) {
             CodeConvert(in.string(), out.string(), CodePage::ShiftJis, CodePage::Jis);
         }},
        {"tab", [](const fs::path& in,
                   const fs::path& out) { TabConverter().Convert(in.string(), out.string(), false, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir_ / c.name;
        fs::create_directory(folder);
        WriteFile(folder / "copy.txt", text);
        c.convert(folder / "copy.txt", folder / "expected.txt");
        WriteFile(folder / "same.txt", text);
        fs::create_hard_link(folder / "same.txt", folder / "twin.txt");
        c.convert(folder / "same.txt", folder / "twin.txt");
        EXPECT_FALSE(ReadFile(folder / "expected.txt").empty());
        EXPECT_EQ(ReadFile(folder / "same.txt"), ReadFile(folder / "expected.txt"));
        EXPECT_EQ(Listing(folder), (std::set<std::string> {"copy.txt", "expected.txt", "same.txt", "twin.txt"}));
    }
}

// What root's own tests cannot show in place: another user may not create a file in a folder
// without write access for them, nor replace a file there that they may not write.
TEST_F(FileIoTest, AFolderWithoutWriteAccessRefusesAnotherUser)
{
    // Lets the other user pass through the test's folder, so that the refusal comes from the
    // locked one inside it.
    fs::permissions(dir_, static_cast<fs::perms>(0755));
    const fs::path folder = dir_ / "locked";
    fs::create_directory(folder);
    WriteFile(folder / "theirs.txt", "old");
    fs::permissions(folder / "theirs.txt", static_cast<fs::perms>(0644));
    fs::permissions(folder, static_cast<fs::perms>(0555));
    // The new name fails because the folder cannot be written. The existing file fails both ways:
    // it cannot be replaced in that folder, and its mode 0644 keeps others from rewriting it.
    for (const auto& [name, error] : {std::pair {"new.txt", EACCES}, std::pair {"theirs.txt", EACCES}}) {
        std::string message;
        const int ended = SaveInChild(
            true, "/tmp", false, [&] { AtomicFile((folder / name).string()).Commit(); }, message);
        EXPECT_EQ(ended, kCreateError) << message;
        EXPECT_EQ(message, CreateMessage(folder / name, error));
    }
    // The refused save must have changed neither the content nor the folder.
    EXPECT_EQ(ReadFile(folder / "theirs.txt"), "old");
    EXPECT_EQ(Listing(folder), std::set<std::string> {"theirs.txt"});
}

// ---- saving that no other user, full disk, stop or mount can turn against the user ---------------

namespace {

constexpr uid_t kThirdUser = 12345; // a user of no name, neither root nor the other user

// Runs `save` as the other user with the notices of saves collected; `told` receives them.
int SaveTellingInChild(bool asOtherUser, const fs::path& tmpdir, const std::function<void()>& save, std::string& told)
{
    int ended = SaveInChild(
        asOtherUser, tmpdir, false,
        [&] {
            std::string notices;
            SetSaveNotices([&notices](const SaveNotice& notice) { notices += SaveNoticeText(notice) + "\n"; });
            save();
            throw std::runtime_error("told:" + notices);
        },
        told);
    if (ended == kOtherError && told.starts_with("told:")) {
        told.erase(0, 5);
        ended = kDone;
    }
    return ended;
}

// Starts a save of `target` in a child (as the other user when `asOtherUser`), lets it write
// 1 MiB and kills it there with SIGKILL.
void KillMidSave(const fs::path& target, bool asOtherUser, const fs::path& tmpdir)
{
    int ready[2];
    int hold[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(hold, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (asOtherUser && (::setgroups(0, nullptr) != 0 || ::setresgid(kOtherGroup, kOtherGroup, kOtherGroup) != 0 ||
                            ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0))
            ::_exit(kNoUser);
        ::setenv("TMPDIR", tmpdir.c_str(), 1);
        ::setenv("XDG_CACHE_HOME", tmpdir.c_str(), 1);
        ::unsetenv("XDG_RUNTIME_DIR");
        AtomicFile file(target.string());
        file.Write(std::string(1 << 20, 'n'));
        [[maybe_unused]] const ssize_t told = ::write(ready[1], "w", 1);
        char byte;
        [[maybe_unused]] const ssize_t held = ::read(hold[0], &byte, 1); // until the kill
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    pollfd written {ready[0], POLLIN, 0};
    EXPECT_EQ(::poll(&written, 1, 60000), 1);
    ::kill(pid, SIGKILL);
    const int status = WaitBounded(pid);
    ::close(ready[0]);
    ::close(hold[1]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// Our hidden names in `folder` that end with `suffix`.
std::vector<fs::path> Hidden(const fs::path& folder, const std::string& suffix)
{
    std::vector<fs::path> found;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().starts_with(".") && entry.path().string().ends_with(suffix))
                found.push_back(entry.path());
    return found;
}

// ---- saves finished together -------------------------------------------------------------------

// The saves of a batch take their names only when it is finished: until then every target by
// replacement keeps its old content (or stays absent) and nothing shows beside it; a save in place
// commits on its own at once. A batch dropped unfinished leaves its targets as they were.
TEST_F(FileIoTest, ABatchNamesItsSavesOnlyOnceFinished)
{
    WriteFile(dir_ / "old.txt", "old");
    WriteFile(dir_ / "linked.txt", "old");
    fs::create_hard_link(dir_ / "linked.txt", dir_ / "twin.txt");
    const char* const names[] = {"new.txt", "old.txt", "linked.txt"};
    for (const bool finished : {false, true}) {
        SCOPED_TRACE(finished ? "finished" : "dropped");
        const std::set<std::string> before = Listing(dir_);
        {
            SaveBatch batch;
            for (const char* name : names) {
                AtomicFile file((dir_ / name).string(), SaveWay::Any, &batch);
                file.Write(std::string("new ") + name);
                file.Commit();
            }
            EXPECT_FALSE(fs::exists(dir_ / "new.txt"));
            EXPECT_EQ(ReadFile(dir_ / "old.txt"), "old");
            EXPECT_EQ(ReadFile(dir_ / "twin.txt"), "new linked.txt");
            EXPECT_EQ(Listing(dir_), before);
            if (finished) {
                EXPECT_TRUE(batch.Finish().empty());
            }
        }
        EXPECT_EQ(ReadFile(dir_ / "old.txt"), finished ? "new old.txt" : "old");
        EXPECT_EQ(fs::exists(dir_ / "new.txt"), finished);
        std::set<std::string> after = before;
        if (finished)
            after.insert("new.txt");
        EXPECT_EQ(Listing(dir_), after);
        WriteFile(dir_ / "twin.txt", "old");
    }
}

// A save of a batch that fails when it is finished is reported with its name, puts its target
// back and leaves nothing; the batch's other saves complete.
TEST_F(FileIoTest, AFailureInABatchIsThatSavesAlone)
{
    SaveBatch batch;
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        AtomicFile file((dir_ / name).string(), SaveWay::Any, &batch);
        file.Write(name);
        file.Commit();
    }
    // The name the second save is to take is a folder by now.
    fs::create_directories(dir_ / "b.txt/inside");
    const std::vector<std::exception_ptr> failures = batch.Finish();
    ASSERT_EQ(failures.size(), 1u);
    try {
        std::rethrow_exception(failures.front());
    } catch (const EWriteError& e) {
        EXPECT_EQ(std::string(e.what()), WriteMessage(dir_ / "b.txt", EISDIR));
    }
    EXPECT_EQ(ReadFile(dir_ / "a.txt"), "a.txt");
    EXPECT_EQ(ReadFile(dir_ / "c.txt"), "c.txt");
    EXPECT_EQ(Listing(dir_), (std::set<std::string> {"a.txt", "b.txt", "c.txt"}));
    EXPECT_TRUE(batch.Finish().empty());
}

// Each save held keeps a descriptor open: a batch of more saves than the process may have
// descriptors still completes every one.
TEST_F(FileIoTest, ABatchOfMoreSavesThanDescriptors)
{
    rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    struct Restore {
        rlimit limit;
        ~Restore() { ::setrlimit(RLIMIT_NOFILE, &limit); }
    } restore {limit};
    rlimit lowered = limit;
    lowered.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    constexpr int kSaves = 150;
    SaveBatch batch;
    for (int i = 0; i < kSaves; ++i) {
        AtomicFile file((dir_ / std::to_string(i)).string(), SaveWay::Any, &batch);
        file.Write(std::to_string(i * i));
        file.Commit();
    }
    EXPECT_TRUE(batch.Finish().empty());
    EXPECT_EQ(Listing(dir_).size(), static_cast<std::size_t>(kSaves));
    for (int i = 0; i < kSaves; ++i)
        ASSERT_EQ(ReadFile(dir_ / std::to_string(i)), std::to_string(i * i));
}

// A stop asked for while a batch holds its saves (a signal: the saves are still under way, so the
// handler lets the work stop) ends its Finish() with Cancelled, every target as it was.
TEST_F(FileIoTest, AStopBeforeABatchIsFinishedLeavesEveryTarget)
{
    WriteFile(dir_ / "a.txt", "old");
    const std::set<std::string> before = Listing(dir_);
    std::string message;
    const int ended = SaveInChild(
        false, dir_, false,
        [&] {
            PrepareStopRequests();
            static std::atomic<int> endNow {-1};
            ::signal(SIGTERM, [](int) { endNow = EndNowOrStop() ? 1 : 0; });
            SaveBatch batch;
            for (const char* name : {"a.txt", "b.txt"}) {
                AtomicFile file((dir_ / name).string(), SaveWay::Any, &batch);
                file.Write("new");
                file.Commit();
            }
            ::raise(SIGTERM);
            if (endNow != 0)
                throw std::runtime_error("told to end at once with saves held");
            batch.Finish();
        },
        message);
    EXPECT_EQ(ended, kOtherError);
    EXPECT_EQ(message, Cancelled().what());
    EXPECT_EQ(ReadFile(dir_ / "a.txt"), "old");
    EXPECT_EQ(Listing(dir_), before);
}

} // namespace

// A link in a sticky folder that everyone may write is followed only when it is the saver's own
// or the folder owner's, as the kernel's fs.protected_symlinks would have it, whatever this
// machine sets; otherwise the save is refused and the file it points at stays as it was.
TEST_F(FileIoTest, ALinkIsFollowedOnlyWhereTheStickyFolderRuleAllows)
{
    struct Case {
        const char* name;
        int folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool linkToFolder; // the link stands for a folder on the way, not for the file
        bool followed;
    };
    const Case cases[] = {
        {"another user's link in a sticky folder", 01777, 0, kOtherUser, false, false},
        {"another user's folder link in a sticky folder", 01777, 0, kOtherUser, true, false},
        {"the saver's own link", 01777, 0, 0, false, true},
        {"the folder owner's link", 01777, kOtherUser, kOtherUser, false, true},
        {"a folder that is not sticky", 0777, 0, kOtherUser, false, true},
        {"a sticky folder that not everyone may write", 01775, 0, kOtherUser, false, true},
    };
    const fs::path victim = dir_ / "victim";
    fs::create_directory(victim);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(victim / "precious", "precious");
        const fs::path shared = dir_ / "shared";
        fs::create_directory(shared);
        ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::chmod(shared.c_str(), static_cast<mode_t>(c.folderMode)), 0);
        const fs::path link = shared / "out";
        fs::create_symlink(c.linkToFolder ? victim : victim / "precious", link);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
        const fs::path saved = c.linkToFolder ? link / "precious" : link;
        try {
            AtomicFile file(saved.string());
            file.Write("written");
            file.Commit();
            EXPECT_TRUE(c.followed);
        } catch (const EFCreateError& e) {
            EXPECT_FALSE(c.followed);
            EXPECT_EQ(std::string(e.what()), CreateMessage(saved, EACCES));
        }
        EXPECT_EQ(ReadFile(victim / "precious"), c.followed ? "written" : "precious");
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(Listing(victim), std::set<std::string> {"precious"});
        fs::remove_all(shared);
    }
}

// Where another user's file in a sticky folder can only be rewritten in place, it is opened by
// the name given, so that the kernel's fs.protected_regular refuses it as it refuses a shell's
// redirection.
TEST_F(FileIoTest, AnotherUsersFileInAStickyFolderIsOpenedAsTheKernelAllows)
{
    std::ifstream setting("/proc/sys/fs/protected_regular");
    int level = 0;
    if (!(setting >> level) || level < 1)
        GTEST_SKIP() << "fs.protected_regular is off here: the kernel has nothing to refuse";
    fs::permissions(dir_, static_cast<fs::perms>(0755));
    const fs::path shared = dir_ / "shared";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    const fs::path planted = shared / "victim.out";
    WriteFile(planted, "planted");
    ASSERT_EQ(::chown(planted.c_str(), kThirdUser, kThirdUser), 0);
    ASSERT_EQ(::chmod(planted.c_str(), 0666), 0);
    std::string message;
    const int ended = SaveInChild(
        true, dir_, false,
        [&] {
            AtomicFile file(planted.string());
            file.Write("the victim's output");
            file.Commit();
        },
        message);
    EXPECT_EQ(ended, kCreateError) << message;
    EXPECT_EQ(message, CreateMessage(planted, EACCES));
    EXPECT_EQ(ReadFile(planted), "planted");
}

// Another process that fills the disk while a file is rewritten in place cannot keep the old
// content from coming back: its blocks are never given up before the commit.
TEST_F(FileIoTest, ADiskFilledDuringARewriteInPlaceStillTakesTheOldContentBack)
{
    const fs::path small = MountTmpfs("small", "size=128k");
    if (small.empty())
        GTEST_SKIP() << "mounting a tmpfs is not allowed here: " << std::strerror(errno);
    const fs::path target = small / "a.txt";
    const std::string old = OldBytes(40000);
    WriteFile(target, old);
    fs::create_hard_link(target, small / "b.txt");
    try {
        AtomicFile file(target.string());
        file.Write(std::string(1000, 'n'));
        // Whatever room is left goes to somebody else.
        std::ofstream filler(small / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            ;
        file.Write(std::string(200000, 'n'));
        ADD_FAILURE() << "200 KB fitted into a full disk";
    } catch (const EWriteError& e) {
        EXPECT_EQ(std::string(e.what()), WriteMessage(target, ENOSPC));
    }
    EXPECT_EQ(ReadFile(target), old);
    EXPECT_EQ(Listing(small), (std::set<std::string> {"a.txt", "b.txt", "filler"}));
}

// When even the restore fails (here: the file was made immutable meanwhile), the message says so,
// names the backup, and the backup stays with the whole old content; a save abandoned for another
// reason says the same as a notice.
TEST_F(FileIoTest, ARestoreThatFailsNamesTheBackupAndKeepsIt)
{
    std::vector<SaveNotice> told;
    SetSaveNotices([&told](const SaveNotice& notice) { told.push_back(notice); });
    for (const bool failsInWrite : {true, false}) {
        SCOPED_TRACE(failsInWrite ? "a write fails" : "abandoned");
        const fs::path folder = dir_ / (failsInWrite ? "write" : "abandon");
        fs::create_directory(folder);
        const fs::path target = folder / "a.txt";
        const std::string old = OldBytes(5000);
        WriteFile(target, old);
        fs::create_hard_link(target, folder / "b.txt");
        told.clear();
        std::string message;
        FailureDetail detail;
        {
            AtomicFile file(target.string());
            file.Write(std::string(3000, 'n'));
            const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
            int flags = 0;
            if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 ||
                (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags)) != 0) {
                ::close(fd);
                SetSaveNotices({});
                GTEST_SKIP() << "files cannot be made immutable here: " << std::strerror(errno);
            }
            ::close(fd);
            if (failsInWrite) {
                try {
                    file.Write(std::string(3000, 'n'));
                    ADD_FAILURE() << "an immutable file was written";
                } catch (const EWriteError& e) {
                    message = e.what();
                    ASSERT_NE(e.Detail(), nullptr);
                    detail = *e.Detail();
                }
            }
        }
        if (!failsInWrite) {
            ASSERT_EQ(told.size(), 1U);
            message = SaveNoticeText(told.front());
        }
        const std::vector<fs::path> backups = Hidden(folder, ".karvo-bak");
        ASSERT_EQ(backups.size(), 1U);
        if (!failsInWrite) {
            EXPECT_EQ(told.front().kind, SaveNotice::Kind::RestoreFailed);
            EXPECT_EQ(told.front().target, target.string());
            EXPECT_EQ(told.front().backup, backups.front().string());
            EXPECT_EQ(told.front().error, EPERM);
        }
        EXPECT_EQ(ReadFile(backups.front()), old);
        const std::string restore = "ファイル \"" + target.string() + "\" を元に戻せません。" + SysErrorMessage(EPERM) +
                                    "。不完全かもしれません。元の内容は \"" + backups.front().string() +
                                    "\" にあります";
        EXPECT_EQ(message, failsInWrite ? WriteMessage(target, EPERM) + "。" + restore : restore);
        if (failsInWrite) {
            EXPECT_EQ(detail.path, target.string());
            EXPECT_EQ(detail.error, EPERM);
            EXPECT_EQ(detail.backup, backups.front().string());
            EXPECT_EQ(detail.restoreError, EPERM);
        }
        const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        ::ioctl(fd, FS_IOC_GETFLAGS, &flags);
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        ::close(fd);
    }
    SetSaveNotices({});
}

// A save that was killed leaves its backup. The next save of that target says where it is and
// leaves it; the save after that, the target having been saved whole since, removes it. Beside the
// target, and in the user's own folder where the target's folder takes no new files.
TEST_F(FileIoTest, TheBackupOfAKilledSaveIsToldOfThenRemovedAfterACompleteSave)
{
    fs::permissions(dir_, static_cast<fs::perms>(0755));
    struct Case {
        const char* name;
        bool asOtherUser;
        bool lockedFolder; // the target's folder takes no new files
    };
    for (const Case& c : {Case {"beside", false, false}, Case {"in the user's folder", true, true}}) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir_ / (c.lockedFolder ? "locked" : "open");
        const fs::path spare = dir_ / (c.lockedFolder ? "spare-locked" : "spare-open");
        fs::create_directory(folder);
        fs::create_directory(spare);
        ::chmod(spare.c_str(), 0777);
        const fs::path target = folder / "a.txt";
        const std::string old = OldBytes(5000);
        WriteFile(target, old);
        if (c.asOtherUser) {
            ASSERT_EQ(::chown(target.c_str(), kOtherUser, kOtherGroup), 0);
        }
        if (c.lockedFolder)
            ::chmod(folder.c_str(), 0555);
        else
            fs::create_hard_link(target, folder / "b.txt"); // rewritten in place
        KillMidSave(target, c.asOtherUser, spare);
        const fs::path backupFolder = c.lockedFolder ? spare / "karvo" : folder;
        std::vector<fs::path> backups = Hidden(backupFolder, ".karvo-bak");
        ASSERT_EQ(backups.size(), 1U);
        EXPECT_EQ(ReadFile(backups.front()), old);

        const auto save = [&](const std::string& bytes, std::string& told) {
            return SaveTellingInChild(
                c.asOtherUser, spare,
                [&] {
                    AtomicFile file(target.string());
                    file.Write(bytes);
                    file.Commit();
                },
                told);
        };
        std::string told;
        EXPECT_EQ(save("second", told), kDone) << told;
        EXPECT_EQ(told, "ファイル \"" + target.string() + "\" の保存が途中で終わっています。元の内容は \"" +
                            backups.front().string() + "\" にあります\n");
        EXPECT_EQ(ReadFile(target), "second");
        ASSERT_TRUE(fs::exists(backups.front()));
        EXPECT_EQ(ReadFile(backups.front()), old);

        EXPECT_EQ(save("third", told), kDone) << told;
        EXPECT_EQ(told, "");
        EXPECT_EQ(ReadFile(target), "third");
        EXPECT_FALSE(fs::exists(backups.front()));
        EXPECT_TRUE(Hidden(backupFolder, ".karvo-bak").empty());
        ::chmod(folder.c_str(), 0755);
    }
}

// Names that another user made beforehand in the shared folder, as a save of the old kind would
// have named its files (by inode), block no save: every name a save gives has a random part.
TEST_F(FileIoTest, NamesTakenBeforehandDoNotBlockASave)
{
    fs::permissions(dir_, static_cast<fs::perms>(0755));
    const fs::path shared = dir_ / "shared";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    const fs::path folder = dir_ / "locked";
    fs::create_directory(folder);
    const fs::path target = folder / "w.txt";
    WriteFile(target, "old");
    ASSERT_EQ(::chown(target.c_str(), kOtherUser, kOtherGroup), 0);
    ::chmod(folder.c_str(), 0555);
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // Every name the inode would give, for files of any inode nearby.
    for (ino_t ino = st.st_ino > 50 ? st.st_ino - 50 : 0; ino < st.st_ino + 50; ++ino) {
        char id[24];
        const auto end = std::to_chars(id, id + sizeof id, static_cast<unsigned long long>(ino), 16).ptr;
        for (const char* suffix : {".karvo-bak", ".karvo-tmp"}) {
            const fs::path name = shared / (".w.txt." + std::string(id, end) + suffix);
            WriteFile(name, "taken");
            ASSERT_EQ(::chown(name.c_str(), kThirdUser, kThirdUser), 0);
        }
    }
    const std::set<std::string> before = Listing(shared);
    std::string message;
    // The user's own folders are no use here: only the shared one is left for the backup.
    const int ended = SaveInChild(
        true, shared, false,
        [&] {
            ::setenv("XDG_CACHE_HOME", "/proc/self", 1);
            AtomicFile file(target.string());
            file.Write("new");
            file.Commit();
        },
        message);
    EXPECT_EQ(ended, kDone) << message;
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(Listing(shared), before);
    ::chmod(folder.c_str(), 0755);
}

// A file that is a mount point cannot be replaced by a rename (EBUSY): the new content, already
// whole, is written into it in place instead. In a mount namespace of its own, as root.
TEST_F(FileIoTest, ARenameRefusedAtAMountPointFallsBackToInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may mount";
    const fs::path elsewhere = dir_ / "elsewhere";
    const fs::path folder = dir_ / "folder";
    fs::create_directory(elsewhere);
    fs::create_directory(folder);
    WriteFile(elsewhere / "real.txt", "old");
    WriteFile(folder / "mounted.txt", "hidden below the mount");
    std::string message;
    const int ended = SaveInChild(
        false, dir_, false,
        [&] {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount((elsewhere / "real.txt").c_str(), (folder / "mounted.txt").c_str(), nullptr, MS_BIND,
                        nullptr) != 0)
                throw std::runtime_error(std::string("no mount namespace here: ") + std::strerror(errno));
            AtomicFile file((folder / "mounted.txt").string());
            file.Write("new content");
            file.Commit();
            if (ReadFile(folder / "mounted.txt") != "new content")
                throw std::runtime_error("the mounted file was not written");
        },
        message);
    if (ended == kOtherError && message.starts_with("no mount namespace"))
        GTEST_SKIP() << message;
    EXPECT_EQ(ended, kDone) << message;
    EXPECT_EQ(ReadFile(elsewhere / "real.txt"), "new content");
    EXPECT_EQ(ReadFile(folder / "mounted.txt"), "hidden below the mount");
    EXPECT_EQ(Listing(folder), std::set<std::string> {"mounted.txt"});
    EXPECT_EQ(Listing(elsewhere), std::set<std::string> {"real.txt"});
}

// A signal whose handler asks the work to stop (Stop.h) while a save is under way: the save's next
// step puts the target back and throws Cancelled. With no save under way the handler is told to
// end the process at once.
TEST_F(FileIoTest, AStopRequestPutsTheTargetBack)
{
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "replaced");
        const fs::path folder = dir_ / (inPlace ? "in-place" : "replaced");
        fs::create_directory(folder);
        const fs::path target = folder / "a.txt";
        const std::string old = OldBytes(5000);
        WriteFile(target, old);
        if (inPlace)
            fs::create_hard_link(target, folder / "b.txt");
        const std::set<std::string> before = Listing(folder);
        std::string message;
        const int ended = SaveInChild(
            false, dir_, false,
            [&] {
                PrepareStopRequests();
                static std::atomic<int> endNow {-1};
                ::signal(SIGTERM, [](int) { endNow = EndNowOrStop() ? 1 : 0; });
                AtomicFile file(target.string());
                file.Write(std::string(100000, 'n'));
                ::raise(SIGTERM);
                if (endNow != 0)
                    throw std::runtime_error("told to end at once with a save under way");
                file.Write("more");
                file.Commit();
            },
            message);
        EXPECT_EQ(ended, kOtherError);
        EXPECT_EQ(message, Cancelled().what());
        EXPECT_EQ(ReadFile(target), old);
        EXPECT_EQ(Listing(folder), before);
    }
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        ::_exit(EndNowOrStop() ? 0 : 1);
    const int status = WaitBounded(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The program's own stop (RequestStop, as the window asks for one) with no save under way: it
// wakes a read that waits on a pipe and refuses a save that would begin. Cleared, it is gone: the
// next read and save go on as ever and nothing is left to wake them. An end that a signal's
// handler has decided stays.
TEST_F(FileIoTest, TheProgramsOwnStopLastsUntilCleared)
{
    const fs::path target = dir_ / "a.txt";
    WriteFile(target, "old");
    std::string message;
    const int ended = SaveInChild(
        false, dir_, false,
        [&] {
            const auto check = [](bool holds, const char* what) {
                if (!holds)
                    throw std::runtime_error(what);
            };
            PrepareStopRequests();
            int fds[2];
            check(::pipe2(fds, O_CLOEXEC) == 0, "no pipe");
            std::atomic<int> read {0}; // 1: it read, 2: it was stopped
            std::thread reader([&] {
                try {
                    char byte = 0;
                    InputFile::Borrow(fds[0], "pipe").Read(&byte, 1);
                    read = 1;
                } catch (const Cancelled&) {
                    read = 2;
                }
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            RequestStop();
            reader.join(); // a read that never wakes leaves the child to be killed
            check(read == 2, "the waiting read was not stopped");
            bool refused = false;
            try {
                AtomicFile file(target.string());
            } catch (const Cancelled&) {
                refused = true;
            }
            check(refused, "a save began while a stop was asked");

            ClearStopRequest();
            check(!StopRequested(), "the stop outlived its clearing");
            pollfd wake {StopDescriptor(), POLLIN, 0};
            check(::poll(&wake, 1, 0) == 0, "the wake-up was left for the next work");
            check(::write(fds[1], "x", 1) == 1 && ::close(fds[1]) == 0, "cannot write the pipe");
            check(InputFile::Borrow(fds[0], "pipe").ReadAll() == "x", "the next read was stopped");
            AtomicFile file(target.string());
            file.Write("new");
            file.Commit();

            check(EndNowOrStop(), "told to stop rather than to end with no save under way");
            ClearStopRequest();
            check(StopRequested(), "clearing undid the end a signal decided");
        },
        message);
    EXPECT_EQ(ended, kDone) << message;
    EXPECT_EQ(ReadFile(target), "new");
}

// Where stops can wake reads, a FIFO that no writer has opened yet is opened at once, and its
// reads wait for the writer: the bytes it sends later are the input, not an empty one.
TEST_F(FileIoTest, AFifoWithoutAWriterYetIsOpenedAtOnceAndReadWhole)
{
    const fs::path fifo = dir_ / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string message;
    const int ended = SaveInChild(
        false, dir_, false,
        [&] {
            PrepareStopRequests();
            InputFile input = InputFile::Open(fifo.string()); // a wait here leaves the child to be killed
            std::thread writer([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                std::ofstream(fifo) << "late bytes";
            });
            const std::string got = input.ReadAll();
            writer.join();
            if (got != "late bytes")
                throw std::runtime_error("read \"" + got + "\"");
        },
        message);
    EXPECT_EQ(ended, kDone) << message;
}
