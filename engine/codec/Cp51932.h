#pragma once
// Code page 51932, EUC-JP as Windows reads and writes it: the characters of code page 932 on the
// same JIS X 0208 places (a pair of bytes A1-FE is row and cell plus 0x80 each, the NEC row 13 and
// the NEC-selected IBM extensions of rows F9-FC included), and half-width katakana as 8E and a
// byte A1-DF. There is no JIS X 0212 (8F) and no user-defined area.
//
// Reading never fails. A lead byte (A1-FE, 8E) takes the byte after it, whatever that is, and a
// pair that makes no character gives U+30FB, but for a CR or LF after a lead byte: that gives
// U+30FB and the line break stays, where Windows would take it as the trail byte and join two
// lines. Any other byte is read alone: 80, A0 and FF as U+0080, U+F8F0 and U+F8F3, the bytes
// 81-9F but 8E as U+30FB (8F, JIS X 0212's prefix, among them: what follows it is read as usual). A
// lead byte at the very end gives U+30FB. Writing never fails either: what the code page cannot hold becomes its best
// fit, else
// "?", and each surrogate code unit is judged alone (so a surrogate pair becomes "??").

#include "engine/codec/Codec.h"
#include "engine/codec/TableEncoder.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace karvo {

namespace cp51932 {

// What Windows gives for a byte sequence that makes no character.
inline constexpr char16_t kUnmapped = u'\u30FB';

// The character of a byte read alone (a lead byte alone gives U+30FB).
char16_t DecodeByte(std::uint8_t byte);
// A1-FE and 8E: a byte that takes the byte after it.
bool IsLeadByte(std::uint8_t byte);
// The character of a lead byte and the byte after it (U+30FB for a pair that makes none).
char16_t DecodePair(std::uint8_t lead, std::uint8_t trail);
// The 51932 code written for a UTF-16 code unit: a single byte as 0x00XX, a pair as 0xLLTT.
std::uint16_t EncodeUnit(char16_t unit);

// True when a decoder is in its neutral state after `byte`, whatever came before it: every byte
// but a lead byte. A text may be cut after such a byte (after any LF, say) and its two parts
// decoded apart, each from a fresh decoder, to the text the whole decodes to.
constexpr bool NeutralAfter(std::uint8_t byte)
{
    return !(byte == 0x8E || (byte >= 0xA1 && byte != 0xFF));
}

// The end of the last line feed in `bytes`; 0 if there is none. No lead byte takes a line feed
// (the line break stays), so the decoder is in its neutral state after every one.
std::size_t LastNeutralCut(std::string_view bytes);

} // namespace cp51932

class Cp51932Decoder final : public Decoder {
public:
    std::size_t MaxUnits(std::size_t bytes) const override;
    std::size_t DecodeTo(std::string_view src, bool last, char16_t* out) override;

    // True when no lead byte waits for the byte after it: what was read so far is all written.
    bool InNeutralState() const { return pendingLead_ == 0; }

private:
    std::uint8_t pendingLead_ = 0; // 0: none (00 is never a lead byte)
};

// Each code unit is written on its own, from the code page's table.
class Cp51932Encoder final : public TableEncoder {
public:
    Cp51932Encoder();
};

} // namespace karvo
