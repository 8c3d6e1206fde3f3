#include "engine/codec/Jis50220.h"

#include "engine/codec/Cp932.h"
#include "engine/codec/Cp932Tables.h"
#include "engine/codec/Utf.h"
#include "engine/kernels/TextKernels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace karvo {

namespace {

namespace t = cp932_tables;
using namespace jis50220;

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kSo = 0x0E;
constexpr std::uint8_t kSi = 0x0F;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;
constexpr char16_t kUnmapped = cp932::kUnmapped;
constexpr std::string_view kLineEndBetweenKanji = "\x1B(B\r\n\x1B$B";

// What the encoder writes for a 932 code: below 0x100 a byte in ASCII mode, else a JIS code.
constexpr std::uint16_t JisValueOf(std::uint16_t code)
{
    if (code < 0x100) {
        if (code < 0xA1 || code > 0xDF)
            return code;
        code = t::kHalfToFullKana[code - 0xA1];
    }
    if (code >= 0xFA40 && code <= 0xFC4B) {
        const auto* twin = std::lower_bound(t::kIbmTwins.begin(), t::kIbmTwins.end(), code,
                                            [](const t::IbmTwin& e, std::uint16_t c) { return e.ibm < c; });
        if (twin != t::kIbmTwins.end() && twin->ibm == code)
            code = twin->twin;
    }
    return jis::ShiftJisCodeToRowCell(code);
}

// The character of a JIS code in rows 0x21-0x92, cells 0x21-0x7E.
constexpr char16_t JisCodeToUnit(std::uint8_t row, std::uint8_t cell)
{
    if (row == 0x2A) // half-width katakana by their cell
        return cell <= 0x5F ? static_cast<char16_t>(0xFF40 + cell) : kUnmapped;
    const std::uint16_t code = jis::RowCellToShiftJisCode(row, cell);
    const unsigned leadRow = t::kLeadRow[code >> 8];
    return leadRow == 0 ? kUnmapped : t::kDoubleByte[(leadRow - 1) * 256 + (code & 0xFF)];
}

constexpr bool InRange(std::uint8_t row, std::uint8_t cell)
{
    return row >= jis::kFirstRow && row <= jis::kLastRow && cell >= jis::kFirstCell && cell <= jis::kLastCell;
}

// A code that makes no character; 21 26 (932's 81 45) is the one that truly is U+30FB.
constexpr bool IsMalformed(char16_t unit, std::uint8_t row, std::uint8_t cell)
{
    return unit == kUnmapped && !(row == 0x21 && cell == 0x26);
}

// What a value of the encoder's table reads back as.
constexpr char16_t ReadBack(std::uint16_t value)
{
    return value <= 0xFF ? t::kSingleByte[value]
                         : JisCodeToUnit(static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value));
}

// The fast codecs' tables, derived from the 932 tables when the program is compiled. The decoding
// table holds 0 where a code makes no character, so that such a code leaves the fast path.
// It is indexed by the two bytes as one number, 00 00 to FF FF, and holds 0 for every byte outside
// the rows and cells too: one test then sends both a byte out of range and a code that makes no
// character off the fast path, with no test of the range.
constexpr auto kJisDecode = [] {
    std::array<char16_t, 0x10000> table {};
    for (unsigned row = jis::kFirstRow; row <= jis::kLastRow; ++row) {
        for (unsigned cell = jis::kFirstCell; cell <= jis::kLastCell; ++cell) {
            const char16_t unit = JisCodeToUnit(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(cell));
            table[row << 8 | cell] =
                IsMalformed(unit, static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(cell)) ? 0 : unit;
        }
    }
    return table;
}();

// In the encoder's table, a unit that does not come back as itself (best fit, "?", half-width
// katakana written full-width): 0, which no unit that reaches the table (from U+0080 on) is
// written as, so that it leaves the fast loops where they end anyway.
constexpr std::uint16_t kLossy = 0;

// The encoder's table: the value of each unit that comes back as itself, kLossy for the others.
constexpr auto kFastValues = [] {
    std::array<std::uint16_t, 0x10000> values {};
    for (unsigned unit = 0; unit < values.size(); ++unit) {
        const std::uint16_t value = JisValueOf(cp932::tables::CodeOf(static_cast<char16_t>(unit)));
        values[unit] = ReadBack(value) == unit ? value : kLossy;
    }
    return values;
}();

// A code of two bytes, first then second, as it lies in memory.
constexpr std::uint16_t InMemoryOrder(std::uint16_t code)
{
    return std::endian::native == std::endian::little ? static_cast<std::uint16_t>(code >> 8 | code << 8) : code;
}

// Outside double-byte mode. In katakana mode 21-5F are the half-width katakana and 60-7E, past
// the last of them, make no character, as Windows reads them.
constexpr char16_t ReadSingle(std::uint8_t byte, bool katakana)
{
    if (katakana && byte >= 0x21 && byte <= 0x7E)
        return byte <= 0x5F ? static_cast<char16_t>(0xFF40 + byte) : kUnmapped;
    return t::kSingleByte[byte];
}

constexpr bool IsAsciiText(std::uint8_t byte)
{
    return byte < 0x80 && byte != kEsc && byte != kSo && byte != kSi;
}

// Bytes that are never the second half of a double-byte code.
constexpr bool BreaksPair(std::uint8_t byte)
{
    return byte == kEsc || byte == kCr || byte == kLf || byte == kSo || byte == kSi;
}

enum class Escape { Partial, Unknown, Ascii, Katakana, DoubleByte, Ignored };

// What the bytes [ESC, ...] of length 2 to 4 are.
Escape MatchEscape(const std::uint8_t* sequence, std::size_t length)
{
    struct Known {
        std::string_view bytes; // after ESC
        Escape kind;
    };
    static constexpr Known kKnown[] = {
        {"(B", Escape::Ascii},      {"(H", Escape::Ascii},      {"(J", Escape::Ascii},       {"(I", Escape::Katakana},
        {"$@", Escape::DoubleByte}, {"$B", Escape::DoubleByte}, {"$(D", Escape::DoubleByte}, {"&@", Escape::Ignored},
    };
    const std::string_view after(reinterpret_cast<const char*>(sequence + 1), length - 1);
    bool prefix = false;
    for (const Known& known : kKnown) {
        if (known.bytes == after)
            return known.kind;
        prefix = prefix || known.bytes.starts_with(after);
    }
    return prefix ? Escape::Partial : Escape::Unknown;
}

Jis50220Decoder::Mode ModeOf(Escape kind)
{
    switch (kind) {
    case Escape::Katakana: return Jis50220Decoder::Mode::Katakana;
    case Escape::DoubleByte: return Jis50220Decoder::Mode::DoubleByte;
    default: return Jis50220Decoder::Mode::Ascii;
    }
}

} // namespace

char16_t* Jis50220Decoder::Feed(std::uint8_t byte, char16_t* d)
{
    if (pendingLength_ != 0) {
        if (pending_[0] == kEsc) {
            pending_[pendingLength_++] = byte;
            const Escape kind = MatchEscape(pending_, pendingLength_);
            if (kind == Escape::Partial)
                return d;
            if (kind == Escape::Unknown)
                return Unwind(d);
            pendingLength_ = 0;
            if (kind != Escape::Ignored) {
                mode_ = ModeOf(kind);
                shiftedOut_ = false;
            }
            return d;
        }
        pendingLength_ = 0; // a lead byte in double-byte mode
        if (!BreaksPair(byte)) {
            const char16_t unit = InRange(pending_[0], byte) ? JisCodeToUnit(pending_[0], byte) : kUnmapped;
            if (IsMalformed(unit, pending_[0], byte))
                NoteMalformed(d);
            *d++ = unit;
            return d;
        }
        NoteMalformed(d);
        *d++ = kUnmapped;
    }
    switch (byte) {
    case kEsc:
        pending_[0] = kEsc;
        pendingLength_ = 1;
        return d;
    case kSo: shiftedOut_ = true; return d;
    case kSi: shiftedOut_ = false; return d;
    default: break;
    }
    const Mode mode = Current();
    if (mode != Mode::DoubleByte) {
        const char16_t unit = ReadSingle(byte, mode == Mode::Katakana);
        if (unit == kUnmapped) // a lead byte of 932, alone
            NoteMalformed(d);
        *d++ = unit;
    } else if (byte == kCr || byte == kLf) {
        *d++ = byte;
    } else {
        pending_[0] = byte;
        pendingLength_ = 1;
    }
    return d;
}

// An escape sequence that is none we know: ESC stands for itself, and the bytes after it are read
// again in the current mode (none of them is an ESC but the last, which then starts afresh).
char16_t* Jis50220Decoder::Unwind(char16_t* d)
{
    const std::uint8_t rest[3] = {pending_[1], pending_[2], pending_[3]};
    const std::size_t restLength = pendingLength_ - 1u;
    pendingLength_ = 0;
    *d++ = kEsc;
    for (std::size_t i = 0; i < restLength; ++i)
        d = Feed(rest[i], d);
    return d;
}

// Ends what is pending as if no byte followed it. An ESC alone at the end of double-byte text
// makes no character, as Windows reads it; elsewhere an unfinished escape stands for itself.
char16_t* Jis50220Decoder::Flush(char16_t* d)
{
    if (pendingLength_ == 1 && pending_[0] == kEsc && Current() == Mode::DoubleByte) {
        NoteMalformed(d);
        *d++ = kUnmapped;
        pendingLength_ = 0;
    }
    if (pendingLength_ != 0 && pending_[0] == kEsc)
        d = Unwind(d);
    if (pendingLength_ != 0) {
        NoteMalformed(d);
        *d++ = kUnmapped; // a lead byte with nothing after it
        pendingLength_ = 0;
    }
    return d;
}

// A byte gives at most one unit; the up to three bytes held from the last chunk add three.
std::size_t Jis50220Decoder::MaxUnits(std::size_t bytes) const
{
    return bytes + 3;
}

std::size_t Jis50220Decoder::DecodeTo(std::string_view src, bool last, char16_t* const out)
{
    const auto* s = reinterpret_cast<const std::uint8_t*>(src.data());
    const auto* const end = s + src.size();
    const auto* const lastLead = src.empty() ? end : end - 1; // the last byte with a byte after it
    char16_t* d = out;
    noteBase_ = d;

    while (s < end) {
        if (pendingLength_ == 0) {
            const Mode mode = Current();
            if (mode == Mode::DoubleByte) {
                for (;;) {
                    while (s < lastLead) {
                        const char16_t unit = kJisDecode[static_cast<unsigned>(s[0]) << 8 | s[1]];
                        if (unit == 0)
                            break;
                        *d++ = unit;
                        s += 2;
                    }
                    // The line end the encoders write between two lines of kanji: out of
                    // double-byte mode, CR LF, and back, which leaves the mode as it was.
                    if (static_cast<std::size_t>(end - s) < kLineEndBetweenKanji.size() ||
                        std::memcmp(s, kLineEndBetweenKanji.data(), kLineEndBetweenKanji.size()) != 0)
                        break;
                    *d++ = kCr;
                    *d++ = kLf;
                    s += kLineEndBetweenKanji.size();
                }
            } else if (mode == Mode::Ascii) {
                // All of JIS is 7-bit: the run ends at the first shift or escape. A short one (a
                // line end between kanji) is done byte by byte; a long one a vector at a time.
                const std::size_t left = static_cast<std::size_t>(end - s);
                std::size_t n = 0;
                for (; n < left && n < ascii::kShortRun && IsAsciiText(s[n]); ++n)
                    d[n] = s[n];
                if (n == ascii::kShortRun)
                    n += kernels::WidenJisAscii(s + n, left - n, d + n);
                s += n;
                d += n;
            }
            if (s == end)
                break;
            // The two escapes the platform writes, at every change of mode.
            if (*s == kEsc && end - s >= 3 && s[2] == 'B' && (s[1] == '$' || s[1] == '(')) {
                mode_ = s[1] == '$' ? Mode::DoubleByte : Mode::Ascii;
                shiftedOut_ = false;
                s += 3;
                continue;
            }
        }
        d = Feed(*s++, d);
    }
    if (last)
        d = Flush(d);
    return static_cast<std::size_t>(d - out);
}

// A unit that is not written as itself: written in the mode its value needs, and noted when it is
// a loss.
std::uint8_t* Jis50220Encoder::PutLossy(char16_t unit, std::ptrdiff_t position, std::uint8_t* d)
{
    const std::uint16_t code = cp932::EncodeUnit(unit);
    const std::uint16_t value = JisValueOf(code);
    const char16_t became = ReadBack(value);
    if (loss_ && became != unit)
        loss_->Note(code == '?' ? LossKind::Unmappable : LossKind::BestFit, position, unit,
                    std::u16string_view(&became, 1));
    if (value <= 0xFF) {
        if (doubleByteMode_)
            d = std::copy_n("\x1B(B", 3, d);
        doubleByteMode_ = false;
        *d++ = static_cast<std::uint8_t>(value);
    } else {
        if (!doubleByteMode_)
            d = std::copy_n("\x1B$B", 3, d);
        doubleByteMode_ = true;
        d[0] = static_cast<std::uint8_t>(value >> 8);
        d[1] = static_cast<std::uint8_t>(value);
        d += 2;
    }
    return d;
}

// At worst every unit changes the mode: three bytes of escape and two of code; then the closing
// escape.
std::size_t Jis50220Encoder::MaxBytes(std::size_t units) const
{
    return 5 * units + 3;
}

std::size_t Jis50220Encoder::EncodeTo(std::u16string_view src, bool last, std::uint8_t* const begin)
{
    std::uint8_t* d = begin;
    const char16_t* s = src.data();
    const char16_t* const end = s + src.size();
    const std::uint16_t* const values = kFastValues.data();

    while (s < end) {
        std::uint16_t value = 0;
        if (!doubleByteMode_) {
            while (s < end) {
                if (*s < 0x80) {
                    const std::size_t n = ascii::NarrowRun(s, static_cast<std::size_t>(end - s), d);
                    s += n;
                    d += n;
                    continue;
                }
                value = values[*s];
                if (static_cast<std::uint16_t>(value - 1) >= 0xFF) // a JIS code, or kLossy
                    break;
                *d++ = static_cast<std::uint8_t>(value);
                ++s;
            }
            if (s == end)
                break;
            if (value == kLossy) {
                d = PutLossy(*s, s - src.data(), d);
                ++s;
                continue;
            }
            d = std::copy_n("\x1B$B", 3, d);
            doubleByteMode_ = true;
        }
        while (s < end) {
            value = values[*s];
            if (value <= 0xFF)
                break;
            d[0] = static_cast<std::uint8_t>(value >> 8);
            d[1] = static_cast<std::uint8_t>(value);
            d += 2;
            ++s;
        }
        if (s == end)
            break;
        if (value == kLossy) {
            d = PutLossy(*s, s - src.data(), d);
            ++s;
            continue;
        }
        d = std::copy_n("\x1B(B", 3, d);
        doubleByteMode_ = false;
    }
    if (last && doubleByteMode_) {
        d = std::copy_n("\x1B(B", 3, d);
        doubleByteMode_ = false;
    }
    return static_cast<std::size_t>(d - begin);
}

namespace jis50220 {

namespace {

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
                d = std::copy_n("\x1B$B", 3, d);
            doubleByte = true;
            CopyPairs<Pair>(s, end, pairs, plain, d, done);
            if (s < end && *s >= 0x80)
                return std::nullopt; // a single byte, a pair the target does not hold as it is, a malformed one
            continue;
        }
        if (intoJis && doubleByte)
            d = std::copy_n("\x1B(B", 3, d);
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

// The mode an escape of three bytes at `s` sets, if it is one of those the straight ways take.
std::optional<bool> DoubleByteAfter(const std::uint8_t* s, const std::uint8_t* end)
{
    if (end - s < 3 || s[0] != kEsc)
        return std::nullopt;
    if (s[1] == '(' && (s[2] == 'B' || s[2] == 'J' || s[2] == 'H'))
        return false;
    if (s[1] == '$' && (s[2] == 'B' || s[2] == '@'))
        return true;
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
        const std::optional<bool> mode = DoubleByteAfter(s, end);
        if (!mode)
            return std::nullopt;
        doubleByte = *mode;
        s += 3;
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

} // namespace jis50220

namespace reference {

std::u16string DecodeJis50220(std::string_view text)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t n = text.size();
    using Mode = Jis50220Decoder::Mode;
    Mode mode = Mode::Ascii;
    bool shiftedOut = false;
    std::u16string out;
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t b = bytes[i];
        if (b == kEsc) {
            Escape kind = Escape::Unknown;
            std::size_t length = 2;
            for (; length <= 4 && i + length <= n; ++length) {
                kind = MatchEscape(bytes + i, length);
                if (kind != Escape::Partial)
                    break;
            }
            if (kind == Escape::Unknown || kind == Escape::Partial) {
                const bool lone = i + 1 == n && !shiftedOut && mode == Mode::DoubleByte;
                out += lone ? kUnmapped : u'\x1B';
                ++i;
                continue;
            }
            if (kind != Escape::Ignored) {
                mode = ModeOf(kind);
                shiftedOut = false;
            }
            i += length;
        } else if (b == kSo || b == kSi) {
            shiftedOut = b == kSo;
            ++i;
        } else if (shiftedOut || mode != Mode::DoubleByte) {
            out += ReadSingle(b, shiftedOut || mode == Mode::Katakana);
            ++i;
        } else if (b == kCr || b == kLf) {
            out += static_cast<char16_t>(b);
            ++i;
        } else if (i + 1 == n || BreaksPair(bytes[i + 1])) {
            out += kUnmapped;
            ++i;
        } else {
            const std::uint8_t cell = bytes[i + 1];
            out += InRange(b, cell) ? JisCodeToUnit(b, cell) : kUnmapped;
            i += 2;
        }
    }
    return out;
}

std::string EncodeJis50220(std::u16string_view text)
{
    std::string bytes;
    bool doubleByte = false;
    for (const char16_t unit : text) {
        const std::uint16_t value = JisValueOf(cp932::EncodeUnit(unit));
        if (value <= 0xFF) {
            if (doubleByte)
                bytes += "\x1B(B";
            doubleByte = false;
            bytes += static_cast<char>(value);
        } else {
            if (!doubleByte)
                bytes += "\x1B$B";
            doubleByte = true;
            bytes += static_cast<char>(value >> 8);
            bytes += static_cast<char>(value & 0xFF);
        }
    }
    if (doubleByte)
        bytes += "\x1B(B";
    return bytes;
}

} // namespace reference

} // namespace karvo
