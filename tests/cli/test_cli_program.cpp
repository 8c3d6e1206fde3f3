// karvo-cli as scripts see it: exit status 0 / 1 / 2, what goes to stdout and stderr, --help and
// --version, and how failures of the conversions are reported.

#include "CliRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace karvo::test {
namespace {

using Args = std::vector<std::string>;

// A rejected command line ends with 2, which sets it apart from the 1 of a run that failed on its
// files or for want of memory.
constexpr int kUsageError = 2;

TEST(CliProgram, VersionGoesToStdout)
{
    const CliResult r = RunCli({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    // The whole text is compared, newline included, so one more word or line on stdout fails the
    // test.
    EXPECT_EQ(r.out, "karvo-cli 1.0.0.0\n");
    EXPECT_EQ(r.err, "");
}

TEST(CliProgram, HelpNamesTheSubcommandsAndOptions)
{
    struct HelpCase {
        Args args;
        // Looked for as substrings of stdout, so the help may be reworded or laid out anew as long
        // as these words stay in it.
        std::vector<std::string> mentions;
    };
    const HelpCase cases[] = {
        {{"--help"}, {"tab", "code", "--version"}},
        {{"-h"}, {"tab", "code"}},
        {{"tab", "--help"}, {"--sort", "--merge", "INPUT", "OUTPUT"}},
        {{"code", "--help"}, {"--item", "--from", "--to", "65001", "50220"}},
    };
    for (const HelpCase& c : cases) {
        const CliResult r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, 0) << c.args.front();
        EXPECT_EQ(r.err, "");
        for (const std::string& word : c.mentions)
            EXPECT_NE(r.out.find(word), std::string::npos) << word;
    }
}

TEST(CliProgram, BadUsagePrintsUsageAndExitsTwo)
{
    // The names a and b are not created here. Expecting 2 rather than 1 requires the arguments to
    // be judged before a missing input is reported. Items 0 and 5 are used as good values further
    // down, so 6 tries the first number past them.
    const Args cases[] = {
        {},
        {"convert", "a", "b"},
        {"tab", "a"},
        {"tab", "a", "b", "c"},
        {"tab", "--reverse", "a", "b"},
        {"code", "a", "b"},
        {"code", "--item", "6", "a", "b"},
        {"code", "--item", "-2", "a", "b"},
        {"code", "--item", "x", "a", "b"},
        {"code", "--from", "932", "a", "b"},
        {"code", "--to", "932", "a", "b"},
        {"code", "--from", "437", "--to", "932", "a", "b"},
        {"code", "--from", "932", "--to", "1252", "a", "b"},
        {"code", "--item", "1", "--from", "932", "--to", "1200", "a", "b"},
    };
    for (const Args& args : cases) {
        // The arguments joined by spaces, only to tell the cases apart in a failure message; it is
        // empty for the case without arguments.
        std::string line;
        for (const auto& a : args)
            line += a + ' ';
        const CliResult r = RunCli(args);
        EXPECT_EQ(r.exitCode, kUsageError) << line;
        EXPECT_EQ(r.out, "") << line;
        EXPECT_NE(r.err.find("Usage: karvo-cli"), std::string::npos) << line;
    }
}

TEST(CliProgram, MissingInputNamesThePathAndExitsOne)
{
    TempDir dir;
    // A folder exists and can be opened for reading on Linux, yet reading it fails, so it takes
    // another route to the error than a missing name does.
    std::filesystem::create_directory(dir.Path() / "folder");
    const Args cases[] = {
        {"tab", "missing.txt", "out.txt"},
        {"tab", "--sort", "--merge", "missing.txt", "-"},
        {"code", "--item", "0", "missing.txt", "out.txt"},
        {"code", "--from", "932", "--to", "65001", "missing.txt", "-"},
        {"tab", "folder", "out.txt"},
        {"code", "--item", "5", "folder", "-"},
    };
    for (const Args& args : cases) {
        // INPUT is the last argument but one, whatever options come before it: of the five in "tab
        // --sort --merge missing.txt -" it is index 3.
        const std::string input = args[args.size() - 2];
        const CliResult r = RunCli(args, {}, dir.Path());
        EXPECT_EQ(r.exitCode, 1) << input;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(input), std::string::npos) << r.err;
        // The folder is shared by all the cases, so an out.txt left by one would fail the later
        // ones too.
        EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out.txt"));
    }
}

// Failures of the engine are worded as "karvo-cli: PATH: what failed: why", the file named as given.
class CliFailure : public ::testing::Test {
protected:
    // A good input for the tests whose failure has to come from the output side.
    void SetUp() override { WriteFileBytes(dir / "in.txt", "a\tb\r\n"); }
    // A name that exists but that no one can open as a file: a listening socket.
    std::string MakeSocket()
    {
        const std::string path = dir / "socket";
        // Kept in the member so that the socket outlives this call; a second call in the same test
        // would replace the first one.
        socket_.emplace(path);
        return path;
    }

    TempDir dir;

private:
    // Declared after dir and so destroyed before it: the socket is gone by the time the folder is
    // cleaned up.
    std::optional<ListeningSocket> socket_;
};

TEST_F(CliFailure, OutputThatCannotBeCreated)
{
    // The parent folder is missing, so creating the file fails with ENOENT, whose text ends the
    // expected message.
    const std::string target = dir / "no-such-folder/out.txt";
    const std::string expected = "karvo-cli: " + target + ": cannot create: No such file or directory\n";
    for (const Args& args :
         {Args {"tab", "in.txt", target}, Args {"tab", "-", target}, Args {"code", "--item", "5", "in.txt", target},
          Args {"code", "--item", "5", "-", target}}) {
        // The bytes for standard input matter only where INPUT is "-"; the message must name the
        // output in those cases as well.
        const CliResult r = RunCli(args, "a\tb", dir.Path());
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, expected);
    }
}

TEST_F(CliFailure, OutputThatIsAFolder)
{
    const CliResult r = RunCli({"code", "--item", "5", "in.txt", dir.Path().string()}, {}, dir.Path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "karvo-cli: " + dir.Path().string() + ": cannot create: Is a directory\n");
}

TEST_F(CliFailure, WriteThatFails)
{
    // /dev/full opens like a file but refuses the bytes with ENOSPC, so the run gets past "cannot
    // create" and fails at the write.
    for (const Args& args :
         {Args {"tab", "in.txt", "/dev/full"}, Args {"code", "--item", "5", "in.txt", "/dev/full"}}) {
        const CliResult r = RunCli(args, {}, dir.Path());
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "karvo-cli: /dev/full: cannot write: No space left on device\n");
    }
}

TEST_F(CliFailure, InputThatCannotBeOpened)
{
    const std::string socketPath = MakeSocket();
    // Opening a socket by its path gives ENXIO on Linux, and this is that error's text.
    const std::string expected = "karvo-cli: " + socketPath + ": cannot open: No such device or address\n";
    for (const Args& args :
         {Args {"tab", socketPath, "out.txt"}, Args {"tab", socketPath, "-"},
          Args {"code", "--item", "0", socketPath, "out.txt"}, Args {"code", "--item", "0", socketPath, "-"}}) {
        const CliResult r = RunCli(args, {}, dir.Path());
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, expected);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out.txt"));
}

// Memory that runs out ends the run with the program's own words, not the runtime's: a sorted
// conversion of an endless input under a limit on the address space.
TEST_F(CliFailure, MemoryThatRunsOutIsSaidInTheProgramsWords)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit leaves";
#else
    // The limit is this process's while it starts the program, which inherits it.
    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &old), 0);
    // The copy keeps the hard limit. Lowering that too would stop an unprivileged process from
    // restoring the old soft limit.
    rlimit limit = old;
    // 1 << 30 bytes is 1 GiB. The soft limit may not exceed the hard one, hence the minimum; an
    // unlimited hard limit is the largest value, so 1 GiB is taken then.
    limit.rlim_cur = std::min<rlim_t>(rlim_t {1} << 30, old.rlim_max);
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &limit), 0);
    // Sorting needs the whole input before the first line can go out, and /dev/zero has no end, so
    // memory runs out first. The old limit is put back before the checks, which then run without
    // it.
    const CliResult r = RunCli({"tab", "--sort", "/dev/zero", "out.txt"}, {}, dir.Path());
    ::setrlimit(RLIMIT_AS, &old);
    EXPECT_EQ(r.exitCode, 1);
    // An uncaught std::bad_alloc would abort with the runtime's message and a signal's status
    // instead of these.
    EXPECT_EQ(r.err, "karvo-cli: not enough memory\n");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out.txt"));
#endif
}

// A failed conversion leaves an existing output file as it was.
TEST_F(CliFailure, FailedRunKeepsTheOldOutput)
{
    WriteFileBytes(dir / "old.txt", "old content");
    const std::string socketPath = MakeSocket();
    for (const Args& args :
         {Args {"tab", socketPath, "old.txt"}, Args {"code", "--item", "0", socketPath, "old.txt"}}) {
        EXPECT_EQ(RunCli(args, {}, dir.Path()).exitCode, 1);
        // This holds only if the output is left untouched until the input has been opened.
        EXPECT_EQ(ReadFileBytes(dir / "old.txt"), "old content");
    }
}

} // namespace
} // namespace karvo::test
