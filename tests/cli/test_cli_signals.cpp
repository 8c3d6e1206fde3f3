// SIGINT, SIGTERM and SIGHUP while karvo-cli runs: the work stops, an output file being saved is
// put back whole with nothing left beside it, one line says so, and the exit status is 128 + the
// signal's number. A save that SIGKILL ended is told of by the next one. The signals come at a
// known point: the program waits for more of an input FIFO, having read and written so much.

#include "CliRunner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace karvo::test {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

std::set<std::string> Listing(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A figure of /proc/PID/io ("rchar", "wchar"): what the process has read or written so far.
long long IoCount(int pid, const std::string& field)
{
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    std::string name;
    long long value = 0;
    while (io >> name >> value)
        if (name == field + ":")
            return value;
    return -1;
}

// Waits until the process has come that far; false after a minute.
bool WaitFor(int pid, const std::string& field, long long atLeast)
{
    for (int tick = 0; tick < 6000; ++tick) {
        if (IoCount(pid, field) >= atLeast)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// Tab-separated lines, `size` bytes or more.
std::string Dictionary(std::size_t size)
{
    std::string text;
    for (int line = 0; text.size() < size; ++line)
        text += "word" + std::to_string(line) + "\ttranslation " + std::to_string(line) + "\r\n";
    return text;
}

// The input FIFO "in", held open for writing by the test, so that the program waits for more
// once it has read what `bytes` holds.
class HeldFifo {
public:
    HeldFifo(const TempDir& dir, const std::string& bytes)
    {
        const std::string path = dir / "in";
        if (::mkfifo(path.c_str(), 0600) != 0)
            throw std::runtime_error("no FIFO");
        fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC); // never waits, and keeps the FIFO from ending
        writer_ = std::thread([this, bytes] {
            std::string_view rest = bytes;
            while (!rest.empty()) {
                const ssize_t n = ::write(fd_, rest.data(), rest.size());
                if (n <= 0)
                    break;
                rest.remove_prefix(static_cast<std::size_t>(n));
            }
            done_ = true;
        });
    }
    ~HeldFifo()
    {
        // What the program left unread is drained, so that the writer ends.
        ::fcntl(fd_, F_SETFL, O_NONBLOCK);
        while (!done_) {
            char buffer[65536];
            if (::read(fd_, buffer, sizeof buffer) <= 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        writer_.join();
        ::close(fd_);
    }
    HeldFifo(const HeldFifo&) = delete;
    HeldFifo& operator=(const HeldFifo&) = delete;

private:
    int fd_ = -1;
    std::atomic<bool> done_ {false};
    std::thread writer_;
};

struct Case {
    const char* name;
    Args args;        // "in" is the FIFO, "out.txt" the output
    bool inPlace;     // the output has a second link, so that it is rewritten in place
    bool writesFirst; // the output is being written when the signal comes; else only read so far
};

TEST(CliSignals, StopTheWorkAndPutTheTargetBack)
{
    const Case cases[] = {
        {"code, replaced", {"code", "--from", "65001", "--to", "932", "in", "out.txt"}, false, true},
        {"code, in place", {"code", "--from", "65001", "--to", "932", "in", "out.txt"}, true, true},
        {"tab, replaced", {"tab", "in", "out.txt"}, false, true},
        {"tab, in place", {"tab", "in", "out.txt"}, true, true},
        {"tab sorted, nothing written yet", {"tab", "--sort", "in", "out.txt"}, true, false},
        {"code guessed, into a folder", {"code", "--from", "auto", "--to", "932", "-o", "dir", "in"}, true, true},
    };
    const std::string text = Dictionary(std::size_t {3} << 20);
    for (const auto& [signalNumber, signalName] :
         {std::pair {SIGINT, "SIGINT"}, std::pair {SIGTERM, "SIGTERM"}, std::pair {SIGHUP, "SIGHUP"}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + signalName);
            TempDir dir;
            const bool intoFolder = c.args.back() == "in";
            fs::create_directory(dir.Path() / "dir");
            const std::string out = intoFolder ? dir / "dir/in" : dir / "out.txt";
            const std::string old = "the old output\r\n";
            WriteFileBytes(out, old);
            if (c.inPlace)
                fs::create_hard_link(out, dir / "twin.txt");
            HeldFifo fifo(dir, text);
            const std::set<std::string> before = Listing(dir.Path());
            const std::set<std::string> beforeInFolder = Listing(dir.Path() / "dir");
            CliProcess process(c.args, dir.Path());
            ASSERT_TRUE(c.writesFirst ? WaitFor(process.Pid(), "wchar", 1 << 20)
                                      : WaitFor(process.Pid(), "rchar", 2 << 20));
            ::kill(process.Pid(), signalNumber);
            const CliResult r = process.Finish();
            EXPECT_EQ(r.exitCode, 128 + signalNumber);
            EXPECT_EQ(r.err, std::string("karvo-cli: the conversion was stopped (") + signalName + ")\n");
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(ReadFileBytes(out), old);
            EXPECT_EQ(Listing(dir.Path()), before);
            EXPECT_EQ(Listing(dir.Path() / "dir"), beforeInFolder);
        }
    }
}

// SIGKILL leaves the backup of a rewrite in place; the next save of that target says where it is
// and leaves it, and the save after removes it.
TEST(CliSignals, AKilledSaveIsToldOfByTheNextSave)
{
    TempDir dir;
    const std::string old = "the old output\r\n";
    WriteFileBytes(dir / "out.txt", old);
    fs::create_hard_link(dir / "out.txt", dir / "twin.txt");
    {
        HeldFifo fifo(dir, Dictionary(std::size_t {3} << 20));
        CliProcess process({"tab", "in", "out.txt"}, dir.Path());
        ASSERT_TRUE(WaitFor(process.Pid(), "wchar", 1 << 20));
        ::kill(process.Pid(), SIGKILL);
        EXPECT_EQ(process.Finish().exitCode, 128 + SIGKILL);
    }
    fs::remove(dir / "in");
    std::vector<fs::path> backups;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        if (entry.path().filename().string().ends_with(".karvo-bak"))
            backups.push_back(entry.path());
    ASSERT_EQ(backups.size(), 1U);
    EXPECT_EQ(ReadFileBytes(backups.front()), old);

    WriteFileBytes(dir / "in.txt", "a\tb\r\n");
    CliResult r = RunCli({"tab", "in.txt", "out.txt"}, {}, dir.Path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "karvo-cli: " + (dir / "out.txt") +
                         ": an earlier save of it was cut short; its old content is in \"" + backups.front().string() +
                         "\"\n");
    EXPECT_EQ(ReadFileBytes(dir / "out.txt"), "a /// b\r\n");
    EXPECT_EQ(ReadFileBytes(backups.front()), old);

    r = RunCli({"tab", "in.txt", "out.txt"}, {}, dir.Path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Listing(dir.Path()), (std::set<std::string> {"in.txt", "out.txt", "twin.txt"}));
}

} // namespace
} // namespace karvo::test
