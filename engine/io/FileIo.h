#pragma once
// Files as the program reads and writes them: whole reads, safe replacement of an output file,
// and the failure messages of opening and creating.

#include <cstddef>
#include <cstdint>
#include <memory>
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
// are one file and AtomicFile would not replace it by a new one, see below), emptying it before
// it has been read. The answer comes from the same test that AtomicFile makes.
bool SaveWouldRewriteInput(int inputFd, const std::string& outputName);

// For an input read from `fd` as a stream (standard input): when a save to `outputName` would
// rewrite that very file in place, reads the rest of the input whole first and puts the copy
// behind `fd`, so that the save can never empty what is still unread. EFOpenError naming
// `inputName` when the input cannot be read.
void ReadInputFirstIfSaveRewritesIt(int fd, const std::string& inputName, const std::string& outputName);

// Writes a file so that neither a failure nor a kill destroys the one it replaces, and so that the
// file stays the file it was. The rules, in the order they are taken:
//
// 1. A symbolic link is written through to the file it finally points at. A device, a pipe or a
//    file reached through /proc is written as it is (emptied, written, synced).
// 2. Replacement, the usual way. The new content goes to an unnamed file in the target's folder
//    (O_TMPFILE; where the file system has none, a file named by mkostemp). Over an existing
//    file it is created 0600 and given the old file's owner, group, mode (in that order, so that
//    set-id bits survive where allowed) and extended attributes (POSIX ACLs and the rest) before
//    the first byte; a new file gets the permissions a plain creation would give. Commit() syncs
//    it, links it to a temporary name ".<name>.<id>.karvo-tmp" and renames that over the target.
//    A kill leaves nothing behind, or one such name (between the link and the rename, or at any
//    time where the file was named from the start), which the next save of the same target
//    removes; a name still held by a running save is left to it.
// 3. Replacement is taken only when the new file is the old one in all but content: the target
//    has one link, the folder takes a new name, and owner, group, mode and extended attributes
//    could all be given to the new file. Otherwise (a folder without write access, a sticky
//    folder with another user's file, a hard link, a file that may not be given away) the
//    target is rewritten in place and keeps its inode, links, owner and permissions:
//    - under an exclusive flock(), so that a second writer of the file is refused (EFCreateError)
//      instead of mixing its bytes with ours;
//    - its old content is first copied to a backup, an unnamed file beside it, else in $TMPDIR
//      (or /tmp), synced and named ".<name>.<id>.karvo-bak" for as long as the rewrite runs, so
//      that a crash leaves the old content to recover from. When no backup can be made the save
//      is refused with EFCreateError before the target is touched;
//    - then the target is emptied and written; Commit() syncs it and removes the backup. A
//      failure, or the end of the object without Commit(), puts the old content back from the
//      backup (which stays when even that fails).
// Whatever the way, destroying the object without Commit() leaves the target as it was and
// nothing beside it: that is how a cancelled conversion cleans up.
class AtomicFile {
public:
    // EFCreateError when the target cannot be created (empty name, missing folder, a directory,
    // no write access, another writer, no room for a backup); nothing is written then.
    explicit AtomicFile(const std::string& fileName);
    ~AtomicFile(); // without Commit(): the target stays as it was and nothing is left beside it
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // EWriteError "ストリームへの書き込みエラー" followed by the file's name and the system's
    // reason when the bytes cannot be written; a replaced or rewritten file is then back as it was.
    void Write(std::string_view bytes);
    // Flushes to disk and replaces the target. EWriteError on failure, the old file left whole.
    void Commit();

private:
    enum class Way { Direct, Replace, InPlace };

    void OpenInPlace(const std::string& fileName);
    [[noreturn]] void Fail(int error);
    void Abandon() noexcept;
    void StartWriteback();
    void StopFlushing() noexcept;

    std::string name_;   // as the caller gave it, for messages
    std::string target_; // the file written: a symbolic link's final target
    Way way_ = Way::Direct;
    int fd_ = -1;           // where the new bytes go
    std::string temporary_; // the new content's name, once it has one
    int backupFd_ = -1;     // in place: the old content
    std::string backup_;    // in place: the backup's name
    bool committed_ = false;
    int error_ = 0;             // the first failure's errno, repeated by every later call
    std::uint64_t written_ = 0; // bytes written so far
    std::uint64_t flushed_ = 0; // bytes already sent on their way to the disk
    std::unique_ptr<class DiskFlusher> flusher_;
};

// For tests: behave as on a file system without unnamed files (O_TMPFILE), so that the named
// temporary files of such systems can be checked on any machine.
void UseNamedTemporaryFilesOnly(bool namedOnly);

} // namespace karvo
