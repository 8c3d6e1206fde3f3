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

// Appends the sort key of `s` to `out`.
void AppendJaSortKey(std::u16string_view s, bool ignoreCase, std::string& out);
std::string JaSortKey(std::u16string_view s, bool ignoreCase);

// -1, 0 or 1: bytewise order of two sort keys, the shorter first when one is a prefix of the other.
int CompareJaSortKeys(std::string_view a, std::string_view b);

// The first 16 bytes of the sort key, zero-padded, as two big-endian words. Two strings whose
// prefixes differ compare as their prefixes do; equal prefixes decide nothing (compare the strings).
// `shared` leading code units, the same in every string whose prefix this is compared with, are left
// out (their part of the key is the same everywhere), so that the 16 bytes go to what differs.
struct JaKeyPrefix {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    friend bool operator==(const JaKeyPrefix&, const JaKeyPrefix&) = default;
};
JaKeyPrefix JaSortKeyPrefix(std::u16string_view s, bool ignoreCase, std::size_t shared = 0);

inline int CompareJaKeyPrefixes(const JaKeyPrefix& a, const JaKeyPrefix& b)
{
    if (a.high != b.high)
        return a.high < b.high ? -1 : 1;
    if (a.low != b.low)
        return a.low < b.low ? -1 : 1;
    return 0;
}

} // namespace karvo
