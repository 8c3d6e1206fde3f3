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

} // namespace karvo::heap
