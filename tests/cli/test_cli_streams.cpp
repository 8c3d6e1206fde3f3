// Inputs and outputs that are no regular file: a pipe given by name (/dev/stdin, /dev/fd/N), a
// FIFO, a character device. Each is read once, as a stream, by every way through the program,
// the guess of --from auto included; each output of the kind is written as standard output is,
// so that under --strict nothing reaches it unless nothing was lost.

#include "CliRunner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace karvo::test {
namespace {

using Args = std::vector<std::string>;

// Lines of Japanese in UTF-8, each short enough for a terminal's line, to `size` bytes or more.
std::string Utf8Text(std::size_t size)
{
    std::string text;
    for (int line = 0; text.size() < size; ++line)
        text += "行 " + std::to_string(line) + " 日本語のテキスト\r\n";
    return text;
}

void WriteAllTo(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// A terminal whose other end the test types into: canonical lines, nothing echoed and nothing
// turned into another byte, and ^D at the start of a line for the end.
struct Terminal {
    int master = -1;
    int slave = -1;
    std::string path;
    Terminal()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname(master) == nullptr)
            throw std::runtime_error(std::string("no terminal: ") + std::strerror(errno));
        path = ::ptsname(master);
        slave = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios t {};
        if (slave < 0 || ::tcgetattr(slave, &t) != 0)
            throw std::runtime_error(std::string("no terminal: ") + std::strerror(errno));
        t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | INPCK | BRKINT | IMAXBEL);
        t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ECHOE | ECHOK | ISIG | IEXTEN);
        t.c_lflag |= ICANON;
        t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        for (const int c : {VERASE, VKILL, VEOL, VEOL2})
            t.c_cc[c] = _POSIX_VDISABLE;
        if (::tcsetattr(slave, TCSANOW, &t) != 0)
            throw std::runtime_error(std::string("no terminal: ") + std::strerror(errno));
    }
    ~Terminal()
    {
        ::close(slave);
        ::close(master);
    }
};

// How an input reaches the program, and the bytes on their way to it while it runs.
struct Feed {
    std::string name; // INPUT as the program is given it
    int stdinFd = -1; // its standard input
    int fd3 = -1;     // its descriptor 3
    std::thread writer;
    std::function<void()> after = [] {};
};

enum class Kind { StandardInputByName, PipeByName, Fifo, Terminal };

const char* KindName(Kind kind)
{
    switch (kind) {
    case Kind::StandardInputByName: return "/dev/stdin";
    case Kind::PipeByName: return "/dev/fd/3";
    case Kind::Fifo: return "FIFO";
    case Kind::Terminal: return "terminal";
    }
    return "";
}

class CliStreamInput : public ::testing::Test {
protected:
    // Starts the bytes on their way to an input of `kind`.
    void Start(Kind kind, const std::string& bytes, Feed& feed)
    {
        int fds[2] = {-1, -1};
        switch (kind) {
        case Kind::StandardInputByName:
        case Kind::PipeByName:
            ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
            (kind == Kind::PipeByName ? feed.fd3 : feed.stdinFd) = fds[0];
            feed.name = KindName(kind);
            feed.writer = std::thread([bytes, w = fds[1]] {
                WriteAllTo(w, bytes);
                ::close(w);
            });
            feed.after = [r = fds[0]] { ::close(r); };
            break;
        case Kind::Fifo:
            feed.name = dir / "fifo";
            ::unlink(feed.name.c_str());
            ASSERT_EQ(::mkfifo(feed.name.c_str(), 0600), 0);
            feed.writer = std::thread([bytes, path = feed.name] {
                const int w = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
                WriteAllTo(w, bytes);
                ::close(w);
            });
            break;
        case Kind::Terminal:
            terminal.emplace();
            feed.name = terminal->path;
            feed.writer = std::thread([bytes, w = terminal->master] {
                WriteAllTo(w, bytes);
                WriteAllTo(w, "\x04");
            });
            break;
        }
    }

    CliResult Run(const Args& args, Feed& feed)
    {
        CliProcess process(args, dir.Path(), feed.stdinFd, feed.fd3);
        const CliResult result = process.Finish();
        feed.writer.join();
        feed.after();
        return result;
    }

    TempDir dir;
    std::optional<Terminal> terminal;
};

// The output of each kind of input, for the code page named and for the one guessed, as the file
// itself gives it: nothing of the guess's sample lost, small and beyond the first MiB.
TEST_F(CliStreamInput, EachKindIsReadWholeOnceByEveryWay)
{
    for (const std::size_t size : {std::size_t {200}, std::size_t {3} << 20}) {
        const std::string text = Utf8Text(size);
        WriteFileBytes(dir / "file.txt", text);
        for (const char* from : {"auto", "65001"}) {
            ASSERT_EQ(
                RunCli({"code", "--from", from, "--to", "932", "file.txt", "expected.txt"}, {}, dir.Path()).exitCode,
                0);
            const std::string expected = ReadFileBytes(dir / "expected.txt");
            for (const Kind kind : {Kind::StandardInputByName, Kind::PipeByName, Kind::Fifo, Kind::Terminal}) {
                SCOPED_TRACE(std::string(KindName(kind)) + ", --from " + from + ", " + std::to_string(text.size()) +
                             " bytes");
                Feed feed;
                Start(kind, text, feed);
                const CliResult r = Run({"code", "--from", from, "--to", "932", feed.name, "out.txt"}, feed);
                EXPECT_EQ(r.exitCode, 0) << r.err;
                EXPECT_EQ(r.err, "");
                const std::string out = ReadFileBytes(dir / "out.txt");
                EXPECT_EQ(out.size(), expected.size());
                EXPECT_TRUE(out == expected);
            }
        }
        // The dictionary conversion reads them the same way.
        ASSERT_EQ(RunCli({"tab", "--sort", "file.txt", "expected.txt"}, {}, dir.Path()).exitCode, 0);
        const std::string expected = ReadFileBytes(dir / "expected.txt");
        for (const Kind kind : {Kind::StandardInputByName, Kind::PipeByName, Kind::Fifo, Kind::Terminal}) {
            SCOPED_TRACE(std::string(KindName(kind)) + ", tab, " + std::to_string(text.size()) + " bytes");
            Feed feed;
            Start(kind, text, feed);
            const CliResult r = Run({"tab", "--sort", feed.name, "out.txt"}, feed);
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_TRUE(ReadFileBytes(dir / "out.txt") == expected);
        }
    }
}

// An output that is no regular file gets nothing under --strict when a character was lost, and
// everything when none was, as standard output does.
TEST(CliStreamOutput, UnderStrictNothingReachesItUnlessNothingWasLost)
{
    TempDir dir;
    WriteFileBytes(dir / "lossy.txt", "\xE2\x82\xAC\n"); // the euro sign, which JIS does not have
    WriteFileBytes(dir / "clean.txt", "abc\n");
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* output;
        bool lossy;
        std::string expectedOut;  // what standard output or the FIFO received
        std::string expectedTail; // how standard error ends
        int exitCode;
    };
    const std::string notWritten = ": not written (--strict)\n";
    const Case cases[] = {
        {"/dev/stdout", true, "", "/dev/stdout" + notWritten, 1},
        {"/dev/stdout", false, "abc\r\n", "", 0},
        {"fifo", true, "", "fifo" + notWritten, 1},
        {"fifo", false, "abc\r\n", "", 0},
        {"/dev/full", true, "", "/dev/full" + notWritten, 1},
        {"/dev/full", false, "", "/dev/full: cannot write: No space left on device\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.output) + (c.lossy ? ", lossy" : ", clean"));
        std::string received;
        std::thread reader;
        if (std::string(c.output) == "fifo")
            reader = std::thread([&] {
                const int r = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
                char buffer[4096];
                for (ssize_t n; (n = ::read(r, buffer, sizeof buffer)) > 0;)
                    received.append(buffer, static_cast<std::size_t>(n));
                ::close(r);
            });
        const CliResult r = RunCli(
            {"code", "--strict", "--from", "65001", "--to", "50220", c.lossy ? "lossy.txt" : "clean.txt", c.output}, {},
            dir.Path());
        if (reader.joinable())
            reader.join();
        else
            received = r.out;
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(received, c.expectedOut);
        EXPECT_TRUE(r.err.ends_with(c.expectedTail)) << r.err;
    }
}

// A failed write to standard output names the system's reason, as a file's does.
TEST(CliStreamOutput, AFailedWriteToStandardOutputSaysWhy)
{
    TempDir dir;
    WriteFileBytes(dir / "in.txt", "a\tb\r\n");
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    for (const Args& args : {Args {"tab", "in.txt", "-"}, Args {"code", "--item", "5", "in.txt", "-"}}) {
        CliProcess process(args, dir.Path(), -1, -1, full);
        const CliResult r = process.Finish();
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "karvo-cli: /dev/stdout: cannot write: No space left on device\n");
    }
    ::close(full);
}

} // namespace
} // namespace karvo::test
