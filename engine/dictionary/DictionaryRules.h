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

// A converted line's headword and translation. Headword: the text before the first separator
// (none: empty). Translation: the text after it; without a separator, the line from its fifth
// character, as if a separator stood at its start.
struct Entry {
    std::u16string_view headword;
    std::u16string_view translation;
};
Entry SplitEntry(std::u16string_view convertedLine);

// The distinct translations of one group: a plain search while they are few, a table of them
// (open addressing) once they are many, so that a huge group (a file without TABs is one group of
// every line) stays linear.
class DistinctTranslations {
public:
    // True when `translation` was not there yet; it is kept then: copied, unless `lasting` says
    // that the caller keeps its text where it is until Clear().
    bool Add(std::u16string_view translation, bool lasting = false);
    // Forgets them all; a huge group leaves nothing big behind.
    void Clear();

private:
    static constexpr std::uint32_t kEmpty = UINT32_MAX;

    std::u16string_view Keep(std::u16string_view translation, bool lasting);
    void Rehash(std::size_t size);

    std::vector<std::u16string_view> items_;
    std::vector<std::uint32_t> slots_; // empty while the search is plain
    // Copies, in blocks that never move, so that the views in items_ stay valid.
    std::vector<std::unique_ptr<char16_t[]>> blocks_;
    std::size_t blockUsed_ = 0;
    std::size_t blockSize_ = 0;
    std::hash<std::u16string_view> hash_;
};

} // namespace karvo
