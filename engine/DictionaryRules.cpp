/*
 * Converts raw input lines, cuts converted ones into headword and translation, and remembers which
 * translations of a group have been seen. SplitEntry needs the output of ConvertEntryLine, since
 * it looks for the separator and not for a TAB. DistinctTranslations keeps spans into one text
 * block, and its table holds indexes of those spans.
 */
#include "engine/DictionaryRules.h"

#include "engine/AnsiReduction.h"
#include "engine/HeapTuning.h"

#include <algorithm>
#include <cstring>

namespace karvo {

namespace {

// Groups up to this many distinct translations are searched one by one; bigger ones use a table.
constexpr std::size_t kLinearSearchLimit = 16;

} // namespace

char16_t* ConvertEntryLine(std::u16string_view line, char16_t* d, LossLog* loss)
{
    const auto& reduced = AnsiReduction().reduced;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char16_t c = line[i];
        if (c == u'\t') {
            d = std::copy(kEntrySeparator.begin(), kEntrySeparator.end(), d);
        } else {
            const char16_t r = reduced[c];
            if (r != c) [[unlikely]]
                NoteReduced(loss, static_cast<std::ptrdiff_t>(i), c, r);
            *d++ = r;
        }
    }
    return d;
}

std::u16string ConvertEntryLine(std::u16string_view line, LossLog* loss)
{
    // A TAB grows from one unit to five and the rest go one for one, so "a\tb" needs 3 + 1 * 4 = 7
    // units and the string is filled exactly.
    const std::size_t tabs = static_cast<std::size_t>(std::count(line.begin(), line.end(), u'\t'));
    std::u16string out(line.size() + tabs * (kEntrySeparator.size() - 1), u'\0');
    ConvertEntryLine(line, out.data(), loss);
    return out;
}

Entry SplitEntry(std::u16string_view convertedLine)
{
    const std::size_t found = convertedLine.find(kEntrySeparator);
    // The min keeps substr from throwing on a short line: "abcdef" gives "ef", "abc" an empty
    // translation.
    if (found == std::u16string_view::npos)
        return {{}, convertedLine.substr(std::min(kEntrySeparator.size() - 1, convertedLine.size()))};
    return {convertedLine.substr(0, found), convertedLine.substr(found + kEntrySeparator.size())};
}

bool DistinctTranslations::Add(std::u16string_view translation)
{
    if (slots_.empty()) {
        for (const Span& span : spans_)
            if (View(span) == translation)
                return false;
        Append(translation);
        if (spans_.size() > kLinearSearchLimit)
            Rehash(64);
        return true;
    }
    std::size_t slot = hash_(translation) & (slots_.size() - 1);
    while (slots_[slot] != kEmpty) {
        if (View(spans_[slots_[slot]]) == translation)
            return false;
        slot = (slot + 1) & (slots_.size() - 1);
    }
    // The index is taken before Append, which puts the new span at exactly that place.
    slots_[slot] = static_cast<std::uint32_t>(spans_.size());
    Append(translation);
    // At most half the slots stay filled, so probing always meets an empty one: the 33rd entry
    // turns 64 slots into 128.
    if (2 * spans_.size() > slots_.size())
        Rehash(2 * slots_.size());
    return true;
}

void DistinctTranslations::Clear()
{
    if (capacity_ > (std::size_t {1} << 20)) {
        text_.reset();
        capacity_ = 0;
    }
    if (spans_.capacity() > 4096)
        std::vector<Span>().swap(spans_);
    size_ = 0;
    spans_.clear();
    // Without slots the next group starts with the plain search again.
    std::vector<std::uint32_t>().swap(slots_);
}

void DistinctTranslations::Append(std::u16string_view translation)
{
    if (capacity_ - size_ < translation.size()) {
        // Grown by hand so that a big block is advised into huge pages before it is first touched.
        const std::size_t capacity = std::max({2 * capacity_, size_ + translation.size(), std::size_t {256}});
        auto bigger = std::make_unique_for_overwrite<char16_t[]>(capacity);
        heap::AdviseHugePages(bigger.get(), capacity * sizeof(char16_t));
        if (size_ > 0)
            std::memcpy(bigger.get(), text_.get(), size_ * sizeof(char16_t));
        text_ = std::move(bigger);
        capacity_ = capacity;
    }
    // Offsets rather than pointers, so that earlier spans still hold after the text moves to a
    // bigger block.
    spans_.push_back({size_, translation.size()});
    std::memcpy(text_.get() + size_, translation.data(), translation.size() * sizeof(char16_t));
    size_ += translation.size();
}

void DistinctTranslations::Rehash(std::size_t size)
{
    // The size must be a power of two, as the mask replaces a modulo. The stored translations
    // already differ, so only free slots are looked for.
    slots_.assign(size, kEmpty);
    for (std::size_t i = 0; i < spans_.size(); ++i) {
        std::size_t slot = hash_(View(spans_[i])) & (size - 1);
        while (slots_[slot] != kEmpty)
            slot = (slot + 1) & (size - 1);
        slots_[slot] = static_cast<std::uint32_t>(i);
    }
}

} // namespace karvo
