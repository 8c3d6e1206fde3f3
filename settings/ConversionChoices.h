#pragma once
// The window's choices as the engine takes them: the code tool's six conversions by their item
// index, and the dictionary tool's two radio groups by theirs. The window and karvo-cli's --item
// both read them here; the settings file stores these indexes.

#include "engine/codec/CodePage.h"

#include <cstddef>
#include <iterator>
#include <string_view>

namespace karvo {

struct CodePagePair {
    CodePage source;
    CodePage target;
};

struct ConversionItem {
    std::string_view caption; // as the window shows it
    CodePagePair codePages;
};

// The six conversions, in the window's order: an item's index is its place here.
inline constexpr ConversionItem kConversionItems[] = {
    {"UTF16 to Shift-Jis", {CodePage::Utf16Le, CodePage::ShiftJis}},
    {"UTF16 to Jis", {CodePage::Utf16Le, CodePage::Jis}},
    {"Jis to Shift-Jis", {CodePage::Jis, CodePage::ShiftJis}},
    {"Jis to UTF16", {CodePage::Jis, CodePage::Utf16Le}},
    {"Shift-Jis to Jis", {CodePage::ShiftJis, CodePage::Jis}},
    {"Shift-Jis to UTF16", {CodePage::ShiftJis, CodePage::Utf16Le}},
};

// The code pages that the window's item reads and writes; with no item selected (-1), or any
// index outside the six, those of the first.
constexpr CodePagePair CodePagesForItem(int itemIndex)
{
    const bool known = itemIndex >= 0 && static_cast<std::size_t>(itemIndex) < std::size(kConversionItems);
    return kConversionItems[known ? itemIndex : 0].codePages;
}

// The dictionary tool's radio groups: the first button (index 0) sorts / merges; the second, or
// none selected (-1), keeps the order / every line.
constexpr bool SortChosen(int sortIndex)
{
    return sortIndex == 0;
}

constexpr bool MergeChosen(int mergeIndex)
{
    return mergeIndex == 0;
}

} // namespace karvo
