#pragma once
// The inner loops the codecs and the line cutter spend their time in, each twice: a plain scalar
// loop, which is the reference, and a vector loop through Highway, chosen at run time for the
// best instruction set the processor has. Both give the same result and write the same output
// bytes for every input; the tests and the fuzz target hold them to it.
//
// The unqualified functions take the vector loops unless the environment says KARVO_SIMD=off
// when the first of them is called; `scalar::` and `vector::` name one path explicitly. The
// loops they take are looked up once, not on each call: lines are short, and a codec calls them
// once a run.
//
// No function reads or writes outside the ranges it is given, and none writes past what it
// reports written.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace karvo::kernels {

// One code unit as UTF-8 at d (room for three bytes); returns the bytes written, 0 for a surrogate,
// which is left to the codec. For the scalar loops and for tables made at compile time.
constexpr std::size_t UnitToUtf8(char16_t u, std::uint8_t* d)
{
    if (u < 0x80) {
        d[0] = static_cast<std::uint8_t>(u);
        return 1;
    }
    if (u < 0x800) {
        d[0] = static_cast<std::uint8_t>(0xC0 | u >> 6);
        d[1] = static_cast<std::uint8_t>(0x80 | (u & 0x3F));
        return 2;
    }
    if (u >= 0xD800 && u <= 0xDFFF)
        return 0;
    d[0] = static_cast<std::uint8_t>(0xE0 | u >> 12);
    d[1] = static_cast<std::uint8_t>(0x80 | (u >> 6 & 0x3F));
    d[2] = static_cast<std::uint8_t>(0x80 | (u & 0x3F));
    return 3;
}

// How far a converter got: the code units or bytes it consumed, and those it produced.
struct ReadWritten {
    std::size_t read = 0;
    std::size_t written = 0;
    friend bool operator==(const ReadWritten&, const ReadWritten&) = default;
};

// The position of the first CR or LF in s[from, n), or n.
std::size_t FindBreak(const char16_t* s, std::size_t n, std::size_t from);
// The position of the first CR or LF in s[from, n) that is not half of a CR LF pair inside
// s[from, n), or n, and the LFs before it (the line breaks passed). A CR that is the last unit is
// lone (its LF may come in the next piece; the caller decides), and so is an LF at `from`.
struct LoneBreak {
    std::size_t at = 0;
    std::size_t lineFeeds = 0;
    friend bool operator==(const LoneBreak&, const LoneBreak&) = default;
};
LoneBreak FindLoneBreak(const char16_t* s, std::size_t n, std::size_t from);
// How many bytes at the start of s[0, n) are below 0x80.
std::size_t AsciiPrefix(const std::uint8_t* s, std::size_t n);
// Widens the bytes below 0x80 at the start of s[0, n) into d; returns how many there were.
std::size_t WidenAscii(const std::uint8_t* s, std::size_t n, char16_t* d);
// The same for ASCII text in JIS, which ends at ESC, SO and SI too.
std::size_t WidenJisAscii(const std::uint8_t* s, std::size_t n, char16_t* d);
// Narrows the code units below U+0080 at the start of s[0, n) into d; returns how many there were.
std::size_t NarrowAscii(const char16_t* s, std::size_t n, std::uint8_t* d);
// UTF-8 of the code units at the start of s[0, n) up to the first surrogate (which the codec
// pairs or replaces); d has room for 3 n bytes, and what lies past those written may be overwritten.
ReadWritten Utf16ToUtf8(const char16_t* s, std::size_t n, std::uint8_t* d);
// UTF-16 of the well-formed one-, two- and three-byte sequences at the start of s[0, n), up to
// the first byte that begins anything else: a four-byte sequence, a malformed one, or one cut off
// by the end (which the codec carries into the next piece); d has room for n units, and what lies
// past those written may be overwritten.
ReadWritten Utf8ToUtf16(const std::uint8_t* s, std::size_t n, char16_t* d);
// Copies `pairs` pairs of bytes from s to d, each pair's two bytes swapped: UTF-16 from one byte
// order to the other (a char16_t buffer may be given as its bytes). s and d may be the same.
void SwapBytePairs(const std::uint8_t* s, std::size_t pairs, std::uint8_t* d);
// The bytes of a table encoding for the units at the start of s[0, n), up to the first unit the
// codec must see to. `codes` holds each unit's code, and one entry more, read and not used: above
// 0xFF two bytes, lead first; 1 to 0xFF one byte; 0 none. With `singles`, units below U+0080 are
// their own byte, and codes of one byte are written too, a code 0 ends the run; without, every unit
// that has no two-byte code ends it. d has room for 2 n bytes, and what lies past those written may
// be overwritten.
ReadWritten EncodeByTable(const char16_t* s, std::size_t n, const std::uint16_t* codes, bool singles, std::uint8_t* d);

// The ASCII text at the start of s[0, n), copied into d: bytes below 0x80 (with `jis`, no ESC, SO
// or SI either), up to the first CR or LF that is not half of a CR LF pair inside s[0, n), so that
// an LF at 0 and a CR at n - 1 end it. Its length, and the LFs it holds.
struct AsciiLines {
    std::size_t length = 0;
    std::size_t lineFeeds = 0;
    friend bool operator==(const AsciiLines&, const AsciiLines&) = default;
};
AsciiLines CopyAsciiLines(const std::uint8_t* s, std::size_t n, bool jis, std::uint8_t* d);

// The Shift-JIS of the JIS X 0208 pairs at the start of s[0, 2 pairs) that lie on the rows code
// page 932 keeps as they are, so that the usual arithmetic turns them into the pair 932 writes for
// their character: the symbols of row 1, the kana of rows 4 and 5, and the kanji of both levels.
// Up to the first pair anywhere else (an ESC ends a run too); returns how many pairs. d has room
// for 2 pairs bytes, and what lies past those written may be overwritten.
std::size_t JisPairsToShiftJis(const std::uint8_t* s, std::size_t pairs, std::uint8_t* d);
// The same the other way: the JIS of the Shift-JIS pairs on those rows. A single byte ends a run.
std::size_t ShiftJisPairsToJis(const std::uint8_t* s, std::size_t pairs, std::uint8_t* d);

// The same contracts, one path each.
namespace scalar {
std::size_t FindBreak(const char16_t* s, std::size_t n, std::size_t from);
LoneBreak FindLoneBreak(const char16_t* s, std::size_t n, std::size_t from);
std::size_t AsciiPrefix(const std::uint8_t* s, std::size_t n);
std::size_t WidenAscii(const std::uint8_t* s, std::size_t n, char16_t* d);
std::size_t WidenJisAscii(const std::uint8_t* s, std::size_t n, char16_t* d);
std::size_t NarrowAscii(const char16_t* s, std::size_t n, std::uint8_t* d);
ReadWritten Utf16ToUtf8(const char16_t* s, std::size_t n, std::uint8_t* d);
ReadWritten Utf8ToUtf16(const std::uint8_t* s, std::size_t n, char16_t* d);
void SwapBytePairs(const std::uint8_t* s, std::size_t pairs, std::uint8_t* d);
ReadWritten EncodeByTable(const char16_t* s, std::size_t n, const std::uint16_t* codes, bool singles, std::uint8_t* d);
AsciiLines CopyAsciiLines(const std::uint8_t* s, std::size_t n, bool jis, std::uint8_t* d);
std::size_t JisPairsToShiftJis(const std::uint8_t* s, std::size_t pairs, std::uint8_t* d);
std::size_t ShiftJisPairsToJis(const std::uint8_t* s, std::size_t pairs, std::uint8_t* d);
} // namespace scalar

namespace vector {
std::size_t FindBreak(const char16_t* s, std::size_t n, std::size_t from);
LoneBreak FindLoneBreak(const char16_t* s, std::size_t n, std::size_t from);
std::size_t AsciiPrefix(const std::uint8_t* s, std::size_t n);
std::size_t WidenAscii(const std::uint8_t* s, std::size_t n, char16_t* d);
std::size_t WidenJisAscii(const std::uint8_t* s, std::size_t n, char16_t* d);
std::size_t NarrowAscii(const char16_t* s, std::size_t n, std::uint8_t* d);
ReadWritten Utf16ToUtf8(const char16_t* s, std::size_t n, std::uint8_t* d);
ReadWritten Utf8ToUtf16(const std::uint8_t* s, std::size_t n, char16_t* d);
void SwapBytePairs(const std::uint8_t* s, std::size_t pairs, std::uint8_t* d);
ReadWritten EncodeByTable(const char16_t* s, std::size_t n, const std::uint16_t* codes, bool singles, std::uint8_t* d);
AsciiLines CopyAsciiLines(const std::uint8_t* s, std::size_t n, bool jis, std::uint8_t* d);
std::size_t JisPairsToShiftJis(const std::uint8_t* s, std::size_t pairs, std::uint8_t* d);
std::size_t ShiftJisPairsToJis(const std::uint8_t* s, std::size_t pairs, std::uint8_t* d);

// The instruction sets that the vector path was built for and this processor runs, best first,
// by name; the first is the one taken.
std::vector<std::string> Targets();
// Makes the vector path take the instruction set `name` from Targets(), or the best again when
// `name` is empty; for tests. False when there is no such target.
bool UseTarget(const std::string& name);
} // namespace vector

// Makes the unqualified functions take the scalar loops (true), or the path chosen at the first
// call again (false); for tests and fuzz targets that run a codec both ways. Not to be called
// while another thread runs a kernel.
void ForceScalarPath(bool force);

// False when the unqualified functions take the scalar loops: the environment held KARVO_SIMD=off
// at the first call of any of them, or ForceScalarPath(true) is in force.
bool VectorPathEnabled();

} // namespace karvo::kernels
