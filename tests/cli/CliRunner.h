#pragma once
// Runs the real karvo-cli with arguments and standard input, and collects what it did.

#include <filesystem>
#include <string>
#include <vector>

namespace karvo::test {

struct CliResult {
    int exitCode = -1; // the exit status, or 128 + signal
    std::string out;   // standard output
    std::string err;   // standard error
};

// The variables that choose karvo-cli's language ("LANG=ja_JP.UTF-8", "LANGUAGE=ja"). Every run
// starts from none of the caller's own (LANG, LANGUAGE, LC_*) and LANG=C, so that what it says does
// not depend on the locale the tests run in; these come on top.
using Locale = std::vector<std::string>;

// Runs karvo-cli in `workDir` with `args` (without the program name), feeding `input` on stdin.
CliResult RunCli(const std::vector<std::string>& args, const std::string& input = {},
                 const std::filesystem::path& workDir = std::filesystem::current_path(), const Locale& locale = {});

// Whether the system has the locale `name` ("ja_JP.UTF-8"), for tests that need it to skip
// without it (scripts/setup.sh makes ja_JP.UTF-8 and en_US.UTF-8).
bool HasLocale(const std::string& name);

// karvo-cli running in `workDir` with `args`: standard input from `stdinFd` (nothing when -1),
// `fd3` as its descriptor 3 when >= 0 (for "/dev/fd/3"), standard output to `stdoutFd` when >= 0;
// standard output (else) and error collected. The descriptors given stay the caller's. Its
// environment is RunCli's, with LANG=C.
class CliProcess {
public:
    CliProcess(const std::vector<std::string>& args, const std::filesystem::path& workDir, int stdinFd = -1,
               int fd3 = -1, int stdoutFd = -1);
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;
    int Pid() const { return pid_; }
    // Collects what it writes until it ends.
    CliResult Finish();

private:
    int pid_ = -1;
    int out_ = -1;
    int err_ = -1;
};

// A fresh folder for one test, removed with everything in it afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A name that exists but that no one can open as a file, root included: a listening socket at
// `path`, closed with this object.
class ListeningSocket {
public:
    explicit ListeningSocket(const std::string& path);
    ~ListeningSocket();
    ListeningSocket(const ListeningSocket&) = delete;
    ListeningSocket& operator=(const ListeningSocket&) = delete;

private:
    int fd_ = -1;
};

std::string ReadFileBytes(const std::string& name);
void WriteFileBytes(const std::string& name, const std::string& bytes);

} // namespace karvo::test
