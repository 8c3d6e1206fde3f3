#pragma once
// The dictionary's sorted path after reading: the converted lines, held in a LineStore as
// WriteReducedLine writes them (the ANSI code page's bytes, what the output is written in, and
// about half the memory of UTF-16 for ASCII text; a TAB for each separator), sorted in Windows'
// Japanese order and written out, merged or as they are. The bytes hold each character as itself,
// so the order, the headwords and the translations are those of the converted text, and the
// output is the stored bytes themselves, each TAB written as the separator.

#include "engine/dictionary/LineStore.h"
#include "engine/io/Progress.h"
#include "engine/text/LineSort.h"

#include <functional>
#include <string_view>

namespace karvo {

// Sorts the lines of `store` (letter case ignored) as TStringList::Sort would sort their text.
SortedOrder SortStoredLines(const LineStore& store, const ProgressFn& progress = {}, int workers = 0);

// Writes the lines of `store` in `order` to `sink`, each followed by CR LF; with `merge`, each run
// of one headword as one line of its distinct translations. `done(n)` is told now and then that n
// more lines are through. A big output is made on `workers` threads (0: as many as pay), and
// `sink` is then called on any of them, but never on two at once, and always in the output's
// order; `done` only on the calling thread.
void WriteSortedLines(const LineStore& store, const SortedOrder& order, bool merge,
                      const std::function<void(std::string_view)>& sink, const std::function<void(std::size_t)>& done,
                      int workers = 0);

} // namespace karvo
