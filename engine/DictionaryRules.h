#pragma once
// The rules of the dictionary conversion, in one place for the streaming converter and the
// whole-list one: what an input line becomes, where its headword ends and its translation
// starts, and which translations of a group of equal headwords are new.

#include "engine/LossReport.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace karvo {

// What every TAB becomes, and what stands between a headword and its translations.
inline constexpr std::u16string_view kEntrySeparator = u" /// ";

// An input line as the ANSI code page holds it, every TAB written as the separator: written at
// `d`, which has room for kEntrySeparator.size() units per unit of `line`; returns the end. What
// is lost is noted in `loss`, if any, at its distance from the line's start.
char16_t* ConvertEntryLine(std::u16string_view line, char16_t* d, LossLog* loss = nullptr);
std::u16string ConvertEntryLine(std::u16string_view line, LossLog* loss = nullptr);

// A converted line's headword and translation. Headword: the text before the first separator
// (none: empty). Translation: the text after it; without a separator, the line from its fifth
// character, as if a separator stood at its start.
struct Entry {
    std::u16string_view headword;
    std::u16string_view translation;
};
Entry SplitEntry(std::u16string_view convertedLine);

// The distinct translations of one group, kept in one block of text: a plain search while they
// are few, a table of their indexes (open addressing) once they are many, so that a huge group
// (a file without TABs is one group of every line) stays linear.
class DistinctTranslations {
public:
    // True when `translation` was not there yet (it is added then).
    bool Add(std::u16string_view translation);
    // Forgets them all; a huge group leaves nothing big behind.
    void Clear();

private:
    static constexpr std::uint32_t kEmpty = UINT32_MAX;
    struct Span {
        std::size_t start;
        std::size_t length;
    };

    std::u16string_view View(const Span& span) const { return {text_.get() + span.start, span.length}; }
    void Append(std::u16string_view translation);
    void Rehash(std::size_t size);

    std::unique_ptr<char16_t[]> text_; // the translations one after the other
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::vector<Span> spans_;
    std::vector<std::uint32_t> slots_; // empty while the search is plain
    std::hash<std::u16string_view> hash_;
};

} // namespace karvo
