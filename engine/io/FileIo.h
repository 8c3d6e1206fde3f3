#pragma once
// Files as the program reads and writes them: whole reads, safe replacement of an output file,
// and the failure messages of opening and creating.

#include "engine/io/Stop.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

namespace karvo {

// The name made absolute against the current directory; an empty name stays empty.
std::string ExpandFileName(const std::string& fileName);
// The system's text for an errno value, without trailing spaces, control characters or ".".
std::string SysErrorMessage(int errorCode);
// A file's name as the failures' messages show it: made absolute, a zero byte (which would end
// the message there) as \0.
std::string MessageFileName(const std::string& fileName);

// EFOpenError "ファイル %s は開けません。 %s " / EFCreateError "ファイル "%s" を作成できません。%s",
// each with the name as given and the errno as its FailureDetail.
[[noreturn]] void ThrowOpenError(const std::string& fileName, int errorCode);
[[noreturn]] void ThrowCreateError(const std::string& fileName, int errorCode);
// EWriteError "ストリームへの書き込みエラー" followed by the file's full name and the system's reason.
[[noreturn]] void ThrowWriteError(const std::string& fileName, int errorCode);

// Writes all of `bytes` to `fd` (a pipe, a device, standard output), waiting where the descriptor
// is non-blocking; EWriteError naming `fileName` when it cannot, Cancelled when the work is asked
// to stop while it waits.
void WriteAll(int fd, std::string_view bytes, const std::string& fileName);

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

// An output that is written as it is rather than replaced: a device, a FIFO, a socket, or an open
// file reached through /proc (/dev/stdout). Opened for writing, without emptying it.
struct StreamOutputFile {
    int fd = -1;          // -1: the name is a file to save (or not there yet), see AtomicFile
    bool regular = false; // a regular file behind /proc: to be emptied before its first byte
    bool light = false;   // a device other than a terminal, where writing costs next to nothing
};
// EFCreateError, as AtomicFile's, when the name cannot be opened or a link on the way may not be
// followed.
StreamOutputFile OpenStreamOutput(const std::string& fileName);
// Whether OpenStreamOutput() would open `fileName` rather than leave it to a save. Never fails:
// a name that cannot be looked at is left to the save, which says why.
bool IsStreamOutput(const std::string& fileName);

// $TMPDIR, or /tmp without it: the folder shared by all users for files of a while.
std::string TemporaryFolder();
// An unnamed file in TemporaryFolder() for output that is held back until it may be delivered;
// it goes with its last descriptor. EWriteError naming the folder when none can be made.
int CreateSpoolFile();

// What a save tells that does not end it.
struct SaveNotice {
    enum class Kind {
        DeadSave,      // a save of the target died and left the old content in `backup`
        RestoreFailed, // a save ending for another reason could not put the target back (`error`):
                       // it may be incomplete, and the old content is in `backup`
    };
    Kind kind = Kind::DeadSave;
    std::string target; // as the save was given it
    std::string backup; // the backup's path
    int error = 0;      // RestoreFailed: the errno of the restore
};
// A notice in the engine's words: "ファイル "%s" の保存が途中で終わっています。元の内容は "%s"
// にあります" / "ファイル "%s" を元に戻せません。%s。不完全かもしれません。元の内容は "%s" にあります",
// the files by their full names (MessageFileName).
std::string SaveNoticeText(const SaveNotice& notice);

// Where saves tell their notices. Called on the thread of the save, one notice at a time. Without
// one, each notice's text goes to standard error on a line.
using SaveNoticeFn = std::function<void(const SaveNotice& notice)>;
void SetSaveNotices(SaveNoticeFn notices);

// How a save may go about its target (see AtomicFile).
enum class SaveWay {
    Any,         // the rules below
    ReplaceOnly, // only ever replaced in one step: a link, a device or a pipe is refused, and so is a
                 // file whose folder takes no new name; owner and mode are kept where they can be
};

// Writes a file so that neither a failure, a signal nor a kill destroys the one it replaces, and
// so that the file stays the file it was. The rules, in the order they are taken:
//
// 1. Symbolic links on the way are followed where the kernel's rule for sticky folders
//    (fs.protected_symlinks) would follow them, whatever this machine sets: in a sticky folder
//    that everyone may write, only a link of the caller's own or of the folder's owner. Any other
//    is refused (EFCreateError, EACCES) before anything is touched. A link is written through to
//    the file it finally points at. A device, a pipe or a file reached through /proc is written
//    as it is (emptied, written, synced).
// 2. Replacement, the usual way. The new content goes to an unnamed file in the target's folder
//    (O_TMPFILE; where the file system has none, a file with a random name). Over an existing
//    file it is created 0600 and given the old file's owner, group, mode (in that order, so that
//    set-id bits survive where allowed) and extended attributes (POSIX ACLs and the rest) before
//    the first byte; a new file gets the permissions a plain creation would give. Commit() syncs
//    it, links it to a temporary name ".<name>.<random>.karvo-tmp" and renames that over the
//    target. A kill leaves nothing behind, or one such name, which the next save of the same
//    target removes; a name still held by a running save is left to it. Where the rename is
//    refused after all (EBUSY: the target is a mount point; EXDEV, EPERM), the content is written
//    in place as in 3.
// 3. Replacement is taken only when the new file is the old one in all but content: the target
//    has one link, the folder takes a new name, and owner, group, mode and extended attributes
//    could all be given to the new file. Otherwise (a folder without write access, a sticky
//    folder with another user's file, a hard link, a file that may not be given away) the
//    target is rewritten in place and keeps its inode, links, owner and permissions:
//    - it is opened by the name the caller gave, so that the kernel's own checks of that name
//      apply (fs.protected_regular, fs.protected_symlinks), and must be the file looked at;
//    - under an exclusive flock(), so that a second writer of the file is refused (EFCreateError)
//      instead of mixing its bytes with ours;
//    - its old content is first copied to a backup with a random name, synced: beside it
//      (".<name>.<random>.karvo-bak"), else in a folder of the user's own, made 0700
//      ($XDG_RUNTIME_DIR/karvo, $XDG_CACHE_HOME/karvo or ~/.cache/karvo), else in $TMPDIR (or
//      /tmp); away from the target the name also holds the file's device and inode
//      (".<name>.<dev>-<ino>-<random>.karvo-bak"), by which the next save finds it. The old
//      content's blocks are reserved (fallocate) and kept: the new bytes are written over them
//      and the file is cut to their length only at Commit(), so that putting the old content
//      back never needs room that another process may have taken. When no backup can be made the
//      save is refused with EFCreateError before the target is touched;
//    - Commit() syncs the target and removes the backup. A failure, a stop (Stop.h) or the end
//      of the object without Commit() puts the old content back from the backup and removes it.
//      Should even that fail, the backup stays and the message (the EWriteError's, or a notice)
//      names it and says that the target may be incomplete.
// 4. A save that died (a kill, a crash) leaves its backup. The next save of that target tells
//    where it is (SetSaveNotices), and neither puts it back nor removes it; once that save is
//    complete the backup counts as older than the target's last complete save (it is made
//    read-only, 0400), and the save after removes it. Backups are looked for beside the target,
//    in the user's folders, and, by a save that goes in place, in $TMPDIR; only the user's own
//    that no running save holds count.
// Whatever the way, destroying the object without Commit() leaves the target as it was and
// nothing beside it: that is how a cancelled conversion cleans up.
//
// A save made with a SaveBatch that goes by replacement (2.) ends its Commit() with its content
// whole in its unnamed file, not yet flushed, and hands it to the batch, which flushes and names
// it with the others (see SaveBatch); a save in place or of a device commits on its own.
class SaveBatch;

class AtomicFile {
public:
    // EFCreateError when the target cannot be created (empty name, missing folder, a directory,
    // no write access, a link that may not be followed, another writer, no room for a backup);
    // nothing is written then. Cancelled when the work is asked to stop.
    explicit AtomicFile(const std::string& fileName, SaveWay way = SaveWay::Any, SaveBatch* batch = nullptr);
    ~AtomicFile(); // without Commit(): the target stays as it was and nothing is left beside it
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // EWriteError "ストリームへの書き込みエラー" followed by the file's name and the system's
    // reason when the bytes cannot be written; a replaced or rewritten file is then back as it was.
    // Cancelled, the file likewise back, when the work is asked to stop.
    void Write(std::string_view bytes);
    // Flushes to disk and replaces the target. EWriteError on failure, the old file left whole;
    // Cancelled, the same, when the work is asked to stop before the new content takes its place.
    void Commit();

private:
    friend class SaveBatch;
    enum class Way { Direct, Replace, InPlace };

    AtomicFile(AtomicFile&& other) noexcept; // for the batch that takes the save over
    // Commit()'s last steps: the flush, unless the batch's has made it, and the name.
    void Complete(bool flushed);
    int OpenInPlace();
    void CommitInPlace();
    void LookForLeftovers(bool inPlace);
    void StopIfAsked();
    [[noreturn]] void Fail(int error);
    bool Abandon() noexcept;
    void AbandonAndTell() noexcept;
    SaveNotice RestoreFailure() const;
    void StartWriteback();
    void StopFlushing() noexcept;

    SaveUnderWay underWay_; // first: no stop request may end the process while the target can change
    std::string name_;      // as the caller gave it, for messages and for opening in place
    std::string target_;    // the file written: a symbolic link's final target
    bool replaceOnly_ = false;
    Way way_ = Way::Direct;
    int fd_ = -1;           // where the new bytes go
    std::string temporary_; // the new content's name, once it has one
    bool exists_ = false;   // the target was there when the save began, as `old_`
    struct stat old_ {};
    int backupFd_ = -1;    // in place: the old content
    std::string backup_;   // in place: the backup's name
    int restoreError_ = 0; // the errno of a restore that failed; the backup then stays
    bool restoreTold_ = false;
    std::vector<std::string> leftovers_; // backups of saves that died, told of at the start
    bool committed_ = false;
    int error_ = 0;             // the first failure's errno, repeated by every later call
    std::uint64_t written_ = 0; // bytes written so far
    std::uint64_t flushed_ = 0; // bytes already sent on their way to the disk
    std::unique_ptr<class DiskFlusher> flusher_;
    SaveBatch* batch_ = nullptr;
};

// The saves of several outputs finished together, so that a run of many small files pays for one
// flush of the disk rather than one a file. Each save (AtomicFile made with the batch) writes its
// content whole to its unnamed file; Finish() flushes each file system they are on once (syncfs),
// and only then gives each its name, then syncs each folder once. The promise of AtomicFile
// holds: no target takes its new content before that content is whole and on the disk, and a
// target whose save failed or never finished stays as it was. Each save held keeps a descriptor
// open: once a quarter of those the process may have are held (256 at most), the Commit() that
// adds one more finishes them first, as Finish() would.
class SaveBatch {
public:
    SaveBatch();
    // The saves not finished are abandoned: their targets stay as they were, nothing beside them.
    ~SaveBatch();
    SaveBatch(const SaveBatch&) = delete;
    SaveBatch& operator=(const SaveBatch&) = delete;

    // Finishes every save handed over and not finished yet. Returns the failure of each save that
    // failed (EWriteError naming its file), in the order they were committed; the others are
    // complete. Cancelled when the work is asked to stop before they are: the targets not yet
    // named then stay as they were.
    std::vector<std::exception_ptr> Finish();

private:
    friend class AtomicFile;
    // Takes a save over; finishes the held ones first once there are enough of them, each holding
    // an open descriptor.
    void Hold(AtomicFile&& file);
    void FinishHeld();
    // The hidden names in `folder` that a save may have left (see AtomicFile), read once a batch.
    const std::vector<std::string>& LeftoverNamesIn(const std::string& folder);

    std::size_t mostHeld_ = 1; // saves held at a time, each with an open descriptor
    std::vector<std::unique_ptr<AtomicFile>> held_;
    std::vector<std::exception_ptr> failures_;
    std::map<std::string, std::vector<std::string>> listings_;
};

// For tests: behave as on a file system without unnamed files (O_TMPFILE), so that the named
// temporary files of such systems can be checked on any machine.
void UseNamedTemporaryFilesOnly(bool namedOnly);

} // namespace karvo
