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

// Runs karvo-cli in `workDir` with `args` (without the program name), feeding `input` on stdin.
CliResult RunCli(const std::vector<std::string>& args, const std::string& input = {},
                 const std::filesystem::path& workDir = std::filesystem::current_path());

// karvo-cli running in `workDir` with `args`: standard input from `stdinFd` (nothing when -1),
// `fd3` as its descriptor 3 when >= 0 (for "/dev/fd/3"), standard output to `stdoutFd` when >= 0;
// standard output (else) and error collected. The descriptors given stay the caller's.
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

std::string ReadFileBytes(const std::string& name);
void WriteFileBytes(const std::string& name, const std::string& bytes);

} // namespace karvo::test
