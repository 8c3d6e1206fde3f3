#pragma once
// A request from outside the work (a signal: Ctrl-C, SIGTERM, a closed terminal) that it stop. The
// engine looks for it where it waits and at every step of a save, and answers with Cancelled, which
// unwinds through the saves under way: each leaves its target as it was.
//
// A signal handler decides with EndNowOrStop(): with no save under way there is nothing to put
// back and the process may end at once; with one, the work is asked to stop and the save restores
// its target on the way out. Reads that wait for input (a pipe, a FIFO, a terminal) wake up at
// once when asked, whichever thread they run on.

namespace karvo {

// Makes what a stop request needs (the descriptor that wakes waiting reads); before a handler
// that calls EndNowOrStop() is installed.
void PrepareStopRequests();

// For a signal handler (async-signal-safe). True when no save is under way: the caller ends the
// process now, and no save may begin from here on. False when one is: the work has been asked to
// stop, and the caller lets it.
bool EndNowOrStop() noexcept;

// Whether the work has been asked to stop.
bool StopRequested() noexcept;
// Throws Cancelled when the work has been asked to stop.
void ThrowIfStopRequested();

// Readable once the work has been asked to stop; -1 when PrepareStopRequests() was never called.
int StopDescriptor() noexcept;

// A save holds one of these while it can change its target: EndNowOrStop() then asks for a stop
// instead of ending the process. Throws Cancelled when the process is ending or asked to stop.
class SaveUnderWay {
public:
    SaveUnderWay();
    ~SaveUnderWay();
    SaveUnderWay(const SaveUnderWay&) = delete;
    SaveUnderWay& operator=(const SaveUnderWay&) = delete;
    // The save goes on under another owner (one that finishes it later).
    SaveUnderWay(SaveUnderWay&& other) noexcept : held_(other.held_) { other.held_ = false; }
    SaveUnderWay& operator=(SaveUnderWay&&) = delete;
    // Lets go early: from here on the save no longer changes its target.
    void End() noexcept;

private:
    bool held_ = false;
};

} // namespace karvo
