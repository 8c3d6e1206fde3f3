#pragma once
// The dictionary's sorted path after reading: the converted lines, held as the ANSI code page's
// bytes in a LineStore (what the output is written in, and about half the memory of UTF-16 for
// ASCII text), sorted in Windows' Japanese order and written out, merged or as they are. The bytes
// hold each character as itself, so the order, the headwords and the translations are those of
// the converted text, and the output is the stored bytes themselves.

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
// lines are through.
void WriteSortedLines(const LineStore& store, const SortedOrder& order, bool merge,
                      const std::function<void(std::string_view)>& sink, const std::function<void(std::size_t)>& done);

} // namespace karvo
