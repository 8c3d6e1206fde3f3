#pragma once
// The string list's quicksort in Windows' Japanese order, over lines held anywhere: the list's own
// strings, or a dictionary's lines kept in the ANSI code page. It sorts a short entry per line, a
// window of the line's sort key and the line's number, and looks at the lines themselves only
// where the windows leave two entries undecided.

#include "engine/io/Progress.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace karvo {

// The lines a sort orders, by number from 0.
class SortableLines {
public:
    virtual std::size_t Count() const = 0;
    // The text of line i, or a beginning of it of at least `units` code units. It may be built in
    // `scratch`, and then stays valid until `scratch` is used again. Called from several threads
    // at once, each with scratch of its own.
    virtual std::u16string_view Text(std::size_t i, std::u16string& scratch, std::size_t units) const = 0;
    // CompareJa of lines i and j. Called from several threads at once.
    virtual int Compare(std::size_t i, std::size_t j, bool ignoreCase) const = 0;
    // How many code units every line begins with alike (less is fine, never more).
    virtual std::size_t SharedUnits() const = 0;

protected:
    ~SortableLines() = default;
};

// Where each line went: Line(k) is the number of the line that sorts k-th.
class SortedOrder {
public:
    struct Entry {
        std::uint64_t high;
        std::uint32_t low;
        std::uint32_t line; // the line's number, and kComplete when the window holds the rest of its key
    };
    static constexpr std::uint32_t kComplete = std::uint32_t {1} << 31;

    SortedOrder() = default;

    std::size_t Size() const { return size_; }
    std::size_t Line(std::size_t k) const { return entries_[k].line & ~kComplete; }

private:
    friend SortedOrder SortJaOrder(const SortableLines&, bool, const ProgressFn&, int);
    explicit SortedOrder(std::size_t size);

    std::unique_ptr<Entry[]> entries_;
    std::size_t size_ = 0;
};

// Sorts the lines as TStringList::Sort sorts its entries: the same steps of the same quicksort, so
// the same order, also of lines that compare equal. `workers`: the threads a big sort may use, 0 for
// one per core; every number gives the same order. Progress as the phase "sorting", and a stop
// asked there (Cancelled) ends every thread. At most 2^31 - 1 lines.
SortedOrder SortJaOrder(const SortableLines& lines, bool ignoreCase, const ProgressFn& progress = {}, int workers = 0);

} // namespace karvo
