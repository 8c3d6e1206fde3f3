#include "engine/Cp932.h"

#include "engine/TextKernels.h"
#include "engine/Utf.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/generated/cp932_tables.inc"

namespace karvo {

namespace {

namespace t = cp932_tables;

// Rows count from 1 because kLeadRow uses 0 for bytes that lead no pair, so a caller must rule out
// row 0 first. Row 2 with trail 0x40 reads entry 1 * 256 + 64 = 320.
inline char16_t PairAt(unsigned row, std::uint8_t trail)
{
    return t::kDoubleByte[(row - 1) * 256 + trail];
}

inline std::uint16_t CodeOf(char16_t unit)
{
    return t::kEncodePages[t::kEncodePageIndex[unit >> 8]][unit & 0xFF];
}

constexpr char16_t DecodeCode(std::uint16_t code)
{
    if (code < 0x100)
        return t::kSingleByte[code];
    const unsigned row = t::kLeadRow[code >> 8];
    return row == 0 ? cp932::kUnmapped : t::kDoubleByte[(row - 1) * 256 + (code & 0xFF)];
}

// The pair table indexed by the two bytes as one number, 00 00 to FF FF, with 0 where a pair makes
// no character (a trail byte of 00 already has 0), for every byte that is no lead byte, and for
// the single bytes between the two ranges of lead bytes, so that one test sends every malformed
// pair off the decoder's fast path, and no test of the range is needed. 81 45, the one pair that
// truly is U+30FB, keeps its character.
constexpr auto kPairs = [] {
    std::array<char16_t, 0x10000> pairs {};
    for (unsigned lead = 0x81; lead <= 0xFF; ++lead) {
        const unsigned row = t::kLeadRow[lead];
        for (unsigned trail = 0; row != 0 && trail < 256; ++trail) {
            const char16_t c = t::kDoubleByte[(row - 1) * 256 + trail];
            const bool malformed = c == cp932::kUnmapped && !(lead == 0x81 && trail == 0x45);
            pairs[lead << 8 | trail] = malformed ? 0 : c;
        }
    }
    return pairs;
}();

// In the encoder's table, what a unit that does not come back as itself is written as: 0, which
// no unit that reaches the table (from U+0080 on) is written as, so that only the rare path of
// single bytes looks for it.
constexpr std::uint16_t kLossy = 0;

// The encoder's table: the code of each unit that comes back as itself, kLossy for the others,
// so that the rare path alone looks further. Made at the first encoding, not at every start.
const std::uint16_t* FastCodes()
{
    static const std::vector<std::uint16_t> codes = [] {
        std::vector<std::uint16_t> table(0x10000 + 1); // and one entry the vector reads read past the last
        for (std::size_t unit = 0; unit < 0x10000; ++unit) {
            const std::uint16_t code = CodeOf(static_cast<char16_t>(unit));
            table[unit] = DecodeCode(code) == unit ? code : kLossy;
        }
        return table;
    }();
    return codes.data();
}

inline char16_t PairOrZero(std::uint8_t lead, std::uint8_t trail)
{
    return kPairs[static_cast<unsigned>(lead) << 8 | trail];
}

} // namespace

namespace cp932 {

char16_t DecodeByte(std::uint8_t byte)
{
    return t::kSingleByte[byte];
}

bool IsLeadByte(std::uint8_t byte)
{
    return t::kLeadRow[byte] != 0;
}

char16_t DecodePair(std::uint8_t lead, std::uint8_t trail)
{
    const unsigned row = t::kLeadRow[lead];
    const char16_t c = row == 0 ? kUnmapped : PairAt(row, trail);
    return c == 0 ? kUnmapped : c; // the table's 0 for a trail byte of 00
}

std::uint16_t EncodeUnit(char16_t unit)
{
    return CodeOf(unit);
}

const char16_t* PairTable()
{
    return kPairs.data();
}

const std::uint16_t* FaithfulCodes()
{
    return FastCodes();
}

} // namespace cp932

// Every byte gives at most one unit; a lead byte held from the last chunk adds one.
std::size_t Cp932Decoder::MaxUnits(std::size_t bytes) const
{
    // The extra unit is needed when an empty last chunk finds a lead byte still held: 0 bytes in,
    // 1 unit out.
    return bytes + 1;
}

std::size_t Cp932Decoder::DecodeTo(std::string_view src, bool last, char16_t* const out)
{
    const auto* s = reinterpret_cast<const std::uint8_t*>(src.data());
    const auto* const end = s + src.size();
    // Stopping here lets the pair loop read s[1] without passing the end.
    const auto* const lastLead = src.empty() ? end : end - 1; // the last byte with a byte after it
    char16_t* d = out;
    const char16_t* const base = d;
    const auto malformed = [&](char16_t* at) {
        if (loss_)
            loss_->Note(LossKind::Malformed, at - base, kNoCharacter, std::u16string_view(&cp932::kUnmapped, 1));
    };

    // Completes a pair split between chunks: 0x83 held and 0x41 now give index 0x8341. An empty
    // chunk leaves the lead byte held.
    if (pendingLead_ != 0 && s < end) {
        const char16_t c = PairOrZero(pendingLead_, *s);
        if (c == 0)
            malformed(d);
        *d++ = c != 0 ? c : cp932::kUnmapped;
        ++s;
        pendingLead_ = 0;
    }
    while (s < end) {
        if (*s < 0x80) {
            const std::size_t n = ascii::WidenRun(s, static_cast<std::size_t>(end - s), d);
            s += n;
            d += n;
            continue;
        }
        // A run of pairs: one lookup each, which also tells a single byte or a malformed pair.
        while (s < lastLead) {
            const char16_t c = kPairs[static_cast<unsigned>(s[0]) << 8 | s[1]];
            if (c == 0)
                break;
            *d++ = c;
            s += 2;
        }
        // The pair run also stops at ASCII, which goes back to the faster widening above.
        if (s == end || *s < 0x80)
            continue;
        if (t::kLeadRow[*s] == 0) {
            *d++ = t::kSingleByte[*s];
            ++s;
            continue;
        }
        // A lead byte without its trail is no loss yet, as the next chunk may bring it.
        if (end - s < 2) {
            pendingLead_ = *s;
            ++s;
            break;
        }
        malformed(d);
        *d++ = cp932::kUnmapped;
        s += 2; // the trail byte goes with it, 00 included
    }
    // No trail can follow any more, so the held byte becomes one kUnmapped.
    if (last && pendingLead_ != 0) {
        malformed(d);
        *d++ = cp932::kUnmapped;
        pendingLead_ = 0;
    }
    return static_cast<std::size_t>(d - out);
}

// Decodes the chosen code again to see what the unit turned into. A real '?' comes back as itself
// and is not reported, while another unit that ends as '?' is Unmappable.
std::uint8_t* Cp932Encoder::PutLossy(char16_t unit, std::ptrdiff_t position, std::uint8_t* d)
{
    const std::uint16_t code = CodeOf(unit);
    const char16_t became = DecodeCode(code);
    if (loss_ && became != unit)
        loss_->Note(code == '?' ? LossKind::Unmappable : LossKind::BestFit, position, unit,
                    std::u16string_view(&became, 1));
    if (code < 0x100) {
        *d++ = static_cast<std::uint8_t>(code);
    } else {
        d[0] = static_cast<std::uint8_t>(code >> 8);
        d[1] = static_cast<std::uint8_t>(code);
        d += 2;
    }
    return d;
}

std::size_t Cp932Encoder::MaxBytes(std::size_t units) const
{
    return 2 * units;
}

std::size_t Cp932Encoder::EncodeTo(std::u16string_view src, bool /*last*/, std::uint8_t* const begin)
{
    std::uint8_t* d = begin;
    const char16_t* s = src.data();
    const char16_t* const end = s + src.size();
    const std::uint16_t* const codes = FastCodes();
    while (s < end) {
        const kernels::Progress run =
            kernels::EncodeByTable(s, static_cast<std::size_t>(end - s), codes, /*singles=*/true, d);
        s += run.read;
        d += run.written;
        if (s == end)
            break;
        // A unit that is not written as itself.
        d = PutLossy(*s, s - src.data(), d);
        ++s;
    }
    return static_cast<std::size_t>(d - begin);
}

namespace reference {

std::u16string DecodeCp932(std::string_view bytes)
{
    std::u16string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if (!cp932::IsLeadByte(b)) {
            text += cp932::DecodeByte(b);
        } else if (i + 1 == bytes.size()) {
            // A lead byte at the very end gives one kUnmapped, as the decoder does on its last
            // chunk.
            text += cp932::kUnmapped;
        } else {
            text += cp932::DecodePair(b, static_cast<std::uint8_t>(bytes[i + 1]));
            ++i;
        }
    }
    return text;
}

std::string EncodeCp932(std::u16string_view text)
{
    std::string bytes;
    for (const char16_t unit : text) {
        const std::uint16_t code = cp932::EncodeUnit(unit);
        if (code > 0xFF)
            bytes += static_cast<char>(code >> 8);
        bytes += static_cast<char>(code & 0xFF);
    }
    return bytes;
}

} // namespace reference

} // namespace karvo
