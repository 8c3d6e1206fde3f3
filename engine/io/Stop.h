#pragma once
// A request from outside the work (a signal: Ctrl-C, SIGTERM, a closed terminal) that it stop. The
// engine looks for it where it waits and at every step of a save, and answers with Cancelled, which
// unwinds through the saves under way: each leaves its target as it was.
//
// A signal handler decides with EndNowOrStop(): with no save under way there is nothing to put
// back and the process may end at once; with one, the work is asked to stop and the save restores
// its target on the way out. Reads that wait for input (a pipe, a FIFO, a terminal) wake up at
// once when asked, whichever thread they run on.
//
// A program that runs one work after another in one process and stops each itself (the window)
// asks with RequestStop() and forgets the request with ClearStopRequest() once that work has
// ended; it never calls EndNowOrStop(), so nothing here ends its process.

namespace karvo {

// Makes what a stop request needs (the descriptor that wakes waiting reads); before a handler
// that calls EndNowOrStop() is installed.
void PrepareStopRequests();

// For a signal handler (async-signal-safe). True when no save is under way: the caller ends the
// process now, and no save may begin from here on. False when one is: the work has been asked to
// stop, and the caller lets it.
bool EndNowOrStop() noexcept;

// Asks the work under way to stop, whether or not a save is under way, and wakes its waiting
// reads; never decides that the process ends. Async-signal-safe.
void RequestStop() noexcept;
// Forgets a request to stop once the work it was meant for has ended (every thread of it done),
// so that the next work runs. An end that EndNowOrStop() has decided stays.
void ClearStopRequest() noexcept;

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
