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
