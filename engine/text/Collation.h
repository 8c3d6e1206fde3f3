#pragma once
// Windows' string comparison for the Japanese locale (CompareStringW, ja-JP, with NORM_IGNORECASE or
// with no flags), computed from Windows' own sorting weight table so that it gives the same order on
// every machine, whatever the environment's locale.
//
// A string yields five levels (primary, diacritic, case, kana, special); the first level that
// differs decides. A sort key packs the levels into bytes so that comparing two keys bytewise
// (memcmp, a proper prefix first) gives exactly the result of CompareJa.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace karvo {

// -1, 0 or 1 as `a` sorts before, with or after `b`. `ignoreCase` is NORM_IGNORECASE.
int CompareJa(std::u16string_view a, std::u16string_view b, bool ignoreCase);

// Where two strings first differ, `a` and `b` being what follows the beginning they share (they
// differ at their first unit), or the first few units of it: -1 or 1 when the characters there
// settle the comparison on their own, as CompareJa of the whole strings would; 0 when they do not
// (then compare the whole strings).
int CompareJaAtDifference(std::u16string_view a, std::u16string_view b);

// Appends the sort key of `s` to `out`.
void AppendJaSortKey(std::u16string_view s, bool ignoreCase, std::string& out);
std::string JaSortKey(std::u16string_view s, bool ignoreCase);

// -1, 0 or 1: bytewise order of two sort keys, the shorter first when one is a prefix of the other.
int CompareJaSortKeys(std::string_view a, std::string_view b);

// Twelve bytes of the sort key in a shorter code of its own, from byte `depth` of the code on,
// zero-padded, as a big-endian word and half-word, and whether the code ends within them. The code
// orders as the key does and gives most letters, digits and kana one byte, other Japanese text two,
// so that a window holds twelve characters of most headwords. `shared` leading code units, the
// same in every string whose window this is compared with, are left out (their part of the key is
// the same everywhere), so that the bytes go to what differs; `depth` counts the bytes of the code
// of the key so shortened.
//
// For strings whose codes agree before `depth` (any strings, at depth 0): windows that differ order
// the strings as they compare; equal windows that are both complete mean equal strings (a key never
// begins with another key, nor a code with another); equal windows otherwise decide nothing, and
// the strings are compared, or their windows taken further on.
struct JaKeyWindow {
    std::uint64_t high = 0;
    std::uint32_t low = 0;
    bool complete = false;
};
inline constexpr std::size_t kJaKeyWindowBytes = 12;
// `reachedEnd`, if given, is set to whether the window depends on where `s` ends (with less of a
// string, the window is the string's own only when this is false).
JaKeyWindow JaSortKeyWindow(std::u16string_view s, bool ignoreCase, std::size_t shared = 0, std::size_t depth = 0,
                            bool* reachedEnd = nullptr);

// -1, 0 or 1: the order of two windows' bytes.
inline int CompareJaKeyWindows(const JaKeyWindow& a, const JaKeyWindow& b)
{
    if (a.high != b.high)
        return a.high < b.high ? -1 : 1;
    if (a.low != b.low)
        return a.low < b.low ? -1 : 1;
    return 0;
}

} // namespace karvo
