#pragma once
// Heap settings for files of hundreds of megabytes. They act on the whole process (glibc's
// mallopt and malloc_trim, huge pages), so the library never makes them by itself: a program opts
// in once, from main(), and until then everything here does nothing.

#include <cstddef>

namespace karvo::heap {

// Call once, early in main(), before any conversion runs.
void EnableTuning();

// Asks for huge pages behind a big buffer where the system grants them on request: on some
// machines the first touch of every 4 KiB page costs more than filling it. Only a hint.
void AdviseHugePages(const void* data, std::size_t size);

// Hands the heap's free pages back to the system, after a big block has gone.
void ReleaseFreePages();

// The lines to sort are a million small blocks of the heap. While this is alive the heap is
// grown at once by about `bytes`, that room asked for in huge pages (a hint; the system may
// refuse) and not handed back until the end; then the usual heap settings come back.
class Room {
public:
    explicit Room(std::size_t bytes);
    ~Room();
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;

private:
    bool active_ = false;
};

} // namespace karvo::heap
