#pragma once
// The rules of the dictionary conversion, in one place for the streaming converter and the
// whole-list one: what an input line becomes, where its headword ends and its translation
// starts, and which translations of a group of equal headwords are new.

#include "engine/codec/LossReport.h"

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

// The converted line as the bytes of the ANSI code page, which holds every character of it as
// itself, but with each TAB still a TAB that stands for the separator (a TAB is one byte there, and
// never part of another character): what the sorted path keeps of a line, four bytes a TAB less.
// Written at `d`, which has room for two bytes per unit of `line`; returns the end. Losses as for
// ConvertEntryLine.
char* WriteReducedLine(std::u16string_view line, char* d, LossLog* loss = nullptr);

// A converted line's headword and translation. Headword: the text before the first separator
// (none: empty). Translation: the text after it; without a separator, the line from its fifth
// character, as if a separator stood at its start.
struct Entry {
    std::u16string_view headword;
    std::u16string_view translation;
};
Entry SplitEntry(std::u16string_view convertedLine);

// The same of a line that WriteReducedLine wrote. Its separator is the first " /// " or TAB,
// whichever comes first, or " ///" and the TAB after it (the TAB's separator begins with the
// space that completes the first one). The translation is `lead` ("/// " in that last case, else
// nothing) and then `rest`, whose TABs still stand for separators.
struct ReducedEntry {
    std::string_view headword;
    std::string_view lead;
    std::string_view rest;
};
ReducedEntry SplitEntry(std::string_view reducedLine);

// The distinct translations of one group: a plain search while they are few, a table of them
// (open addressing) once they are many, so that a huge group (a file without TABs is one group of
// every line) stays linear. Of converted lines, or (Char char) of their bytes in the ANSI code page,
// which are alike exactly where their characters are.
template <class Char>
class BasicDistinctTranslations {
public:
    using View = std::basic_string_view<Char>;

    // True when `translation` was not there yet; it is kept then: copied, unless `lasting` says
    // that the caller keeps its text where it is until Clear().
    bool Add(View translation, bool lasting = false);
    // Forgets them all; a huge group leaves nothing big behind.
    void Clear();

private:
    static constexpr std::uint32_t kEmpty = UINT32_MAX;

    View Keep(View translation, bool lasting);
    void Rehash(std::size_t size);

    std::vector<View> items_;
    std::vector<std::uint32_t> slots_; // empty while the search is plain
    // Copies, in blocks that never move, so that the views in items_ stay valid.
    std::vector<std::unique_ptr<Char[]>> blocks_;
    std::size_t blockUsed_ = 0;
    std::size_t blockSize_ = 0;
    std::hash<View> hash_;
};
using DistinctTranslations = BasicDistinctTranslations<char16_t>;

extern template class BasicDistinctTranslations<char16_t>;
extern template class BasicDistinctTranslations<char>;

} // namespace karvo
