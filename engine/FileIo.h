#pragma once
// Files as the program reads and writes them: whole reads, safe replacement of an output file,
// and the failure messages of opening and creating.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace karvo {

// The name made absolute against the current directory; an empty name stays empty.
std::string ExpandFileName(const std::string& fileName);
// The system's text for an errno value, without trailing spaces, control characters or ".".
std::string SysErrorMessage(int errorCode);

// EFOpenError "ファイル %s は開けません。 %s " / EFCreateError "ファイル "%s" を作成できません。%s".
[[noreturn]] void ThrowOpenError(const std::string& fileName, int errorCode);
[[noreturn]] void ThrowCreateError(const std::string& fileName, int errorCode);

// Reads a whole file (until its end, also for pipes and devices). EFOpenError when it cannot be opened.
std::string ReadWholeFile(const std::string& fileName);

// True when a save to `outputName` would rewrite the open input file `inputFd` in place (the two
// are one file, in a folder that takes no new name), emptying it before it has been read.
bool SaveWouldRewriteInput(int inputFd, const std::string& outputName);

// Writes a file so that a failure never destroys the one it replaces: the bytes go to a temporary
// file in the target's folder, which is renamed over the target on Commit(). The old file's
// permission bits are kept, a symbolic link is written through to its target, and a target that
// is not a regular file (a device, a pipe) is written directly.
class AtomicFile {
public:
    // EFCreateError when the target cannot be created (empty name, missing folder, a directory,
    // no write access); nothing is written then.
    explicit AtomicFile(const std::string& fileName);
    ~AtomicFile(); // without Commit(): the temporary file is removed, the target stays as it was
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // EWriteError "ストリームへの書き込みエラー" when the bytes cannot be written.
    void Write(std::string_view bytes);
    // Flushes to disk and replaces the target. EWriteError on failure, the old file left whole.
    void Commit();

private:
    void StartWriteback();

    std::string target_;
    std::string temporary_; // empty when writing the target directly
    int fd_ = -1;
    bool committed_ = false;
    std::uint64_t written_ = 0; // bytes written so far
    std::uint64_t flushed_ = 0; // bytes already sent on their way to the disk
};

} // namespace karvo
