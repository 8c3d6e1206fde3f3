#include "engine/convert/StraightWays.h"

#include "engine/codec/Cp932Tables.h"
#include "engine/codec/Jis50220Tables.h"
#include "engine/codec/JisEscapes.h"
#include "engine/kernels/TextKernels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace karvo {

namespace straight {

namespace {

using iso2022jp::kEsc;
using iso2022jp::kLineEndBetweenKanji;
using iso2022jp::kSi;
using iso2022jp::kSo;
using iso2022jp::kToAscii;
using iso2022jp::kToDoubleByte;
using iso2022jp::PutEscape;
using jis50220::tables::kFastValues;
using jis50220::tables::kJisDecode;
using jis50220::tables::kLossy;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;

// A code of two bytes, first then second, as it lies in memory.
constexpr std::uint16_t InMemoryOrder(std::uint16_t code)
{
    return std::endian::native == std::endian::little ? static_cast<std::uint16_t>(code >> 8 | code << 8) : code;
}

// The pair tables of the straight ways, indexed by the source's pair as one number: what the pair
// becomes in the target, as its bytes lie in memory, where the pair reads as a character that the
// target's encoder writes as itself; 0 elsewhere (no pair becomes 00 00). A JIS or Shift-JIS pair
// is two bytes; UTF-8 is up to three, with their count in the fourth.
struct PairOfTwo {
    using Entry = std::uint16_t;
    static constexpr Entry Of(std::uint16_t code) { return code > 0xFF ? InMemoryOrder(code) : 0; }
    static std::uint8_t* Put(std::uint8_t* d, Entry entry)
    {
        std::memcpy(d, &entry, 2);
        return d + 2;
    }
};

struct Utf8OfUnit {
    using Entry = std::uint32_t; // four bytes are written, the count of them kept
    static constexpr std::uint32_t Of(char16_t unit)
    {
        if (unit < 0x80)
            return 0; // ASCII comes as ASCII
        std::uint8_t bytes[4] = {};
        bytes[3] = static_cast<std::uint8_t>(kernels::UnitToUtf8(unit, bytes)); // 0 for a surrogate
        if (bytes[3] == 0)
            return 0;
        return std::endian::native == std::endian::little
                   ? static_cast<std::uint32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24)
                   : static_cast<std::uint32_t>(bytes[0] << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3]);
    }
    static std::uint8_t* Put(std::uint8_t* d, Entry entry)
    {
        std::memcpy(d, &entry, 4);
        return d + (std::endian::native == std::endian::little ? entry >> 24 : entry & 0xFF);
    }
};

template <class Pair, class Make>
constexpr auto MakePairs(Make make)
{
    std::array<typename Pair::Entry, 0x10000> pairs {};
    for (unsigned code = 0; code < pairs.size(); ++code)
        pairs[code] = make(code);
    return pairs;
}

// Shift-JIS pairs into JIS, and into UTF-8.
constexpr auto kShiftJisToJisPairs = MakePairs<PairOfTwo>([](unsigned code) {
    const char16_t unit = cp932::tables::kPairs[code];
    return PairOfTwo::Of(unit == 0 ? kLossy : kFastValues[unit]);
});
constexpr auto kShiftJisToUtf8Pairs =
    MakePairs<Utf8OfUnit>([](unsigned code) { return Utf8OfUnit::Of(cp932::tables::kPairs[code]); });
// JIS pairs into Shift-JIS, and into UTF-8.
constexpr auto kJisToShiftJisPairs = MakePairs<PairOfTwo>([](unsigned code) {
    return PairOfTwo::Of(kJisDecode[code] == 0 ? 0 : cp932::tables::kFaithfulCodes[kJisDecode[code]]);
});
constexpr auto kJisToUtf8Pairs = MakePairs<Utf8OfUnit>([](unsigned code) { return Utf8OfUnit::Of(kJisDecode[code]); });

// Writes the run of pairs at the start of s[0, 2 pairs) that a kernel takes by arithmetic, without
// the table; returns how many pairs.
using PlainPairs = std::size_t (*)(const std::uint8_t* s, std::size_t pairs, std::uint8_t* d);

// The run of pairs at `s` that the table takes, written at `d`; what `plain` takes, by it.
template <class Pair>
void CopyPairs(const std::uint8_t*& s, const std::uint8_t* end, const typename Pair::Entry* pairs, PlainPairs plain,
               std::uint8_t*& d, Transcoded& done)
{
    const auto* const start = s;
    while (end - s >= 2) {
        if (plain != nullptr) {
            const std::size_t taken = plain(s, static_cast<std::size_t>(end - s) / 2, d);
            s += 2 * taken;
            d += 2 * taken;
            if (end - s < 2)
                break;
        }
        const typename Pair::Entry pair = pairs[static_cast<unsigned>(s[0]) << 8 | s[1]];
        if (pair == 0)
            break;
        d = Pair::Put(d, pair);
        s += 2;
    }
    done.units += static_cast<std::uint64_t>(s - start) / 2;
}

// A line's CR LF.
void PutLineEnd(std::uint8_t*& d, Transcoded& done)
{
    d[0] = kCr;
    d[1] = kLf;
    d += 2;
    done.units += 2;
    ++done.lineFeeds;
}

// The ASCII at `s` copied, up to what ends it; false at a lone CR or LF, which needs mending.
bool CopyAscii(const std::uint8_t*& s, const std::uint8_t* end, bool jis, std::uint8_t*& d, Transcoded& done)
{
    const kernels::AsciiLines run = kernels::CopyAsciiLines(s, static_cast<std::size_t>(end - s), jis, d);
    s += run.length;
    d += run.length;
    done.units += run.length;
    done.lineFeeds += run.lineFeeds;
    return s == end || *s >= 0x80 || (jis && (*s == kEsc || *s == kSo || *s == kSi));
}

// Shift-JIS into JIS (`intoJis`: with its escapes around the pairs) or UTF-8.
template <class Pair>
std::optional<Transcoded> FromShiftJis(std::string_view text, const typename Pair::Entry* pairs, PlainPairs plain,
                                       bool intoJis, std::uint8_t* const out)
{
    if (!text.empty() && text.back() != '\n')
        return std::nullopt;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto* const end = s + text.size();
    std::uint8_t* d = out;
    Transcoded done;
    bool doubleByte = false;
    while (s < end) {
        if (*s >= 0x80) {
            if (intoJis && !doubleByte)
                d = PutEscape(kToDoubleByte, d);
            doubleByte = true;
            CopyPairs<Pair>(s, end, pairs, plain, d, done);
            if (s < end && *s >= 0x80)
                return std::nullopt; // a single byte, a pair the target does not hold as it is, a malformed one
            continue;
        }
        if (intoJis && doubleByte)
            d = PutEscape(kToAscii, d);
        doubleByte = false;
        // Most runs of ASCII in Japanese text are a line's end.
        if (s[0] == kCr && end - s >= 2 && s[1] == kLf && (end - s == 2 || s[2] >= 0x80)) {
            PutLineEnd(d, done);
            s += 2;
            continue;
        }
        if (!CopyAscii(s, end, false, d, done))
            return std::nullopt;
    }
    done.written = static_cast<std::size_t>(d - out);
    return done;
}

// Whether `escape` leads into double-byte mode, if it is one of those the straight ways take: into
// ASCII or what reads as ASCII, and into JIS X 0208. The rest (katakana, JIS X 0212, the revision)
// they leave to the codecs.
std::optional<bool> DoubleByteAfter(const iso2022jp::Escape& escape)
{
    using iso2022jp::Charset;
    switch (escape.charset) {
    case Charset::Ascii:
    case Charset::JisRoman:
    case Charset::Swedish: return false;
    case Charset::Jis1978:
    case Charset::Jis1983: return true;
    case Charset::Katakana:
    case Charset::Supplementary:
    case Charset::Revision: return std::nullopt;
    }
    return std::nullopt;
}

// JIS into Shift-JIS or UTF-8.
template <class Pair>
std::optional<Transcoded> FromJis(std::string_view text, const typename Pair::Entry* pairs, PlainPairs plain,
                                  std::uint8_t* const out)
{
    if (!text.empty() && text.back() != '\n')
        return std::nullopt;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto* const end = s + text.size();
    std::uint8_t* d = out;
    Transcoded done;
    bool doubleByte = false;
    while (s < end) {
        if (doubleByte) {
            CopyPairs<Pair>(s, end, pairs, plain, d, done);
            // The line end the encoders write between lines of kanji.
            if (static_cast<std::size_t>(end - s) >= kLineEndBetweenKanji.size() &&
                std::memcmp(s, kLineEndBetweenKanji.data(), kLineEndBetweenKanji.size()) == 0) {
                PutLineEnd(d, done);
                s += kLineEndBetweenKanji.size();
                continue;
            }
        } else if (s[0] != kEsc) {
            if (!CopyAscii(s, end, true, d, done))
                return std::nullopt;
            if (s == end)
                break;
        }
        // What is left here: an escape, or what the straight ways do not take.
        const iso2022jp::Escape* escape = iso2022jp::EscapeAt(s, end);
        const std::optional<bool> mode = escape == nullptr ? std::nullopt : DoubleByteAfter(*escape);
        if (!mode)
            return std::nullopt;
        doubleByte = *mode;
        s += escape->bytes.size();
    }
    done.written = static_cast<std::size_t>(d - out);
    return done;
}

} // namespace

std::optional<Transcoded> ShiftJisToJis(std::string_view text, std::uint8_t* out)
{
    return FromShiftJis<PairOfTwo>(text, kShiftJisToJisPairs.data(), &kernels::ShiftJisPairsToJis, true, out);
}

std::optional<Transcoded> ShiftJisToUtf8(std::string_view text, std::uint8_t* out)
{
    return FromShiftJis<Utf8OfUnit>(text, kShiftJisToUtf8Pairs.data(), nullptr, false, out);
}

std::optional<Transcoded> JisToShiftJis(std::string_view text, std::uint8_t* out)
{
    return FromJis<PairOfTwo>(text, kJisToShiftJisPairs.data(), &kernels::JisPairsToShiftJis, out);
}

std::optional<Transcoded> JisToUtf8(std::string_view text, std::uint8_t* out)
{
    return FromJis<Utf8OfUnit>(text, kJisToUtf8Pairs.data(), nullptr, out);
}

} // namespace straight

namespace {

struct StraightPair {
    CodePage source;
    CodePage target;
    StraightWay way;
};

constexpr StraightWay kIntoJis {&straight::MaxBytesShiftJisToJis, &straight::ShiftJisToJis};
constexpr StraightWay kJisIntoShiftJis {&straight::MaxBytesJisToShiftJis, &straight::JisToShiftJis};
constexpr StraightWay kJisIntoUtf8 {&straight::MaxBytesToUtf8, &straight::JisToUtf8};

// Every pair of code pages that has a straight way. The three JIS code pages read alike, and write
// alike all that a straight way writes (no half-width katakana), so they share theirs.
constexpr StraightPair kStraightWays[] = {
    {CodePage::ShiftJis, CodePage::Jis, kIntoJis},
    {CodePage::ShiftJis, CodePage::JisKanaByEscape, kIntoJis},
    {CodePage::ShiftJis, CodePage::JisKanaByShift, kIntoJis},
    {CodePage::Jis, CodePage::ShiftJis, kJisIntoShiftJis},
    {CodePage::JisKanaByEscape, CodePage::ShiftJis, kJisIntoShiftJis},
    {CodePage::JisKanaByShift, CodePage::ShiftJis, kJisIntoShiftJis},
    {CodePage::ShiftJis, CodePage::Utf8, {&straight::MaxBytesToUtf8, &straight::ShiftJisToUtf8}},
    {CodePage::Jis, CodePage::Utf8, kJisIntoUtf8},
    {CodePage::JisKanaByEscape, CodePage::Utf8, kJisIntoUtf8},
    {CodePage::JisKanaByShift, CodePage::Utf8, kJisIntoUtf8},
};

} // namespace

StraightWay StraightWayFor(CodePage source, CodePage target)
{
    for (const StraightPair& pair : kStraightWays) {
        if (pair.source == source && pair.target == target)
            return pair.way;
    }
    return {};
}

} // namespace karvo
