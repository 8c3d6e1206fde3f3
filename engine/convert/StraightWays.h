#pragma once
// The straight ways of a code conversion: from the source's bytes to the target's without the
// UTF-16 between, for the pairs of code pages whose tables allow it (Shift-JIS and JIS, any of its
// three code pages, into each other and into UTF-8). Each takes only text that needs nothing but
// the tables, and gives nothing for any other, which the codecs then convert.

#include "engine/codec/CodePage.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace karvo {

// What a straight way made of a text that needs nothing but the codecs' tables. Such a text starts
// as a whole text does (nothing held, no mode but the first) and is empty or ends with an LF, so
// that nothing is owed at its end either; for it the bytes are those the codecs write, with no
// loss to note. For any other text a straight way gives nothing.
struct Transcoded {
    std::size_t written = 0;     // bytes at `out`
    std::uint64_t units = 0;     // UTF-16 code units the text reads as
    std::uint64_t lineFeeds = 0; // of them, LFs
};

namespace straight {

// Shift-JIS into JIS, for text of ASCII whose every line break is CR LF and of pairs that JIS
// writes as a pair that reads back as the same character. The text starts in ASCII mode, as a
// whole text does; at `out` it needs room for a pair between two ASCII bytes taking two escapes.
constexpr std::size_t MaxBytesShiftJisToJis(std::size_t bytes)
{
    return 3 * bytes + 3;
}
std::optional<Transcoded> ShiftJisToJis(std::string_view text, std::uint8_t* out);

// The same the other way: JIS that holds ASCII (or what is read as ASCII) whose every line break
// is CR LF, and JIS X 0208 pairs that Shift-JIS writes as a pair reading back as the same
// character. Never longer than the JIS.
constexpr std::size_t MaxBytesJisToShiftJis(std::size_t bytes)
{
    return bytes;
}
std::optional<Transcoded> JisToShiftJis(std::string_view text, std::uint8_t* out);

// Shift-JIS and JIS into UTF-8, on the same terms: every pair that reads as a character goes.
// Each pair may take three bytes, and the last a fourth, written past them and not kept.
constexpr std::size_t MaxBytesToUtf8(std::size_t bytes)
{
    return bytes / 2 * 3 + bytes % 2 + 1;
}
std::optional<Transcoded> ShiftJisToUtf8(std::string_view text, std::uint8_t* out);
std::optional<Transcoded> JisToUtf8(std::string_view text, std::uint8_t* out);

} // namespace straight

// The straight way from one code page to another: the most bytes it writes for a text of `bytes`
// bytes, and the conversion itself. Both null for a pair of code pages that has none.
struct StraightWay {
    std::size_t (*room)(std::size_t bytes) = nullptr;
    std::optional<Transcoded> (*convert)(std::string_view text, std::uint8_t* out) = nullptr;
};

StraightWay StraightWayFor(CodePage source, CodePage target);

} // namespace karvo
