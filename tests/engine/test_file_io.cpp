#include "engine/Exceptions.h"
#include "engine/FileIo.h"
#include "tests/engine/TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace karvo;

namespace {

using testfiles::ReadFile;
using testfiles::WriteFile;

std::set<std::string> Listing(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

class FileIoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/karvo-fileio-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        for (const auto& mount : mounts_)
            ::umount2(mount.c_str(), MNT_DETACH);
        fs::remove_all(dir_);
    }
    // A size-limited tmpfs inside the test folder; empty when this machine does not allow mounting.
    fs::path MountTmpfs(const std::string& name, const char* options, unsigned long flags = 0)
    {
        const fs::path mountPoint = dir_ / name;
        fs::create_directory(mountPoint);
        if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", flags, options) != 0)
            return {};
        mounts_.push_back(mountPoint);
        return mountPoint;
    }
    fs::path dir_;
    std::vector<fs::path> mounts_;
};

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
        EXPECT_STREQ(e.what(), "ファイル /no/such は開けません。 No such file or directory ");
    }
    try {
        ThrowCreateError("", ENOENT);
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_STREQ(e.what(), "ファイル \"\" を作成できません。No such file or directory");
    }
}

TEST_F(FileIoTest, ReadWholeFileReturnsEveryByte)
{
    std::string bytes;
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
    std::thread writer([&] {
        std::string_view rest = bytes;
        while (!rest.empty()) {
            const ssize_t n = ::write(fds[1], rest.data(), rest.size());
            if (n <= 0)
                break;
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        ::close(fds[1]);
    });
    const std::string read = ReadWholeFile("/dev/fd/" + std::to_string(fds[0]));
    writer.join();
    ::close(fds[0]);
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
    fs::current_path(old);
}

TEST_F(FileIoTest, CommitCreatesANewFileWithTheUsualPermissions)
{
    const fs::path target = dir_ / "new.txt";
    {
        AtomicFile file(target.string());
        file.Write("abc");
        file.Write("");
        file.Write("def");
        file.Commit();
    }
    EXPECT_EQ(ReadFile(target), "abcdef");
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(fs::status(target).permissions(), static_cast<fs::perms>(0666 & ~mask));
    EXPECT_EQ(Listing(dir_), std::set<std::string> {"new.txt"});
}

TEST_F(FileIoTest, CommitReplacesALongerFileAndKeepsItsPermissions)
{
    const fs::path target = dir_ / "old.txt";
    WriteFile(target, std::string(10000, 'o'));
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
    fs::create_symlink("real/data.txt", dir_ / "link.txt");
    fs::create_symlink("link.txt", dir_ / "link2.txt");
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
            AtomicFile file(c.name);
            ADD_FAILURE() << c.name;
        } catch (const EFCreateError& e) {
            EXPECT_EQ(std::string(e.what()), c.expected);
        }
    }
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
    WriteFile(mountPoint / "old.txt", "old");
    ASSERT_EQ(::mount("tmpfs", mountPoint.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k"), 0);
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
    AtomicFile file("/dev/full");
    EXPECT_THROW(
        {
            try {
                file.Write("some bytes");
            } catch (const EWriteError& e) {
                EXPECT_EQ(std::string(e.what()), WriteMessage("/dev/full", ENOSPC));
                throw;
            }
        },
        EWriteError);
}

TEST_F(FileIoTest, ADeviceIsWrittenDirectly)
{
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
    std::thread reader([&] { received = ReadWholeFile(fifo.string()); });
    {
        AtomicFile file(fifo.string());
        file.Write("through the pipe");
        file.Commit();
    }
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
    EXPECT_EQ(Listing(mountPoint), std::set<std::string> {"out.txt"});
    EXPECT_THROW(file.Write("more"), EWriteError);
    EXPECT_THROW(file.Commit(), EWriteError);
    EXPECT_EQ(ReadFile(target), "the old output");
}
