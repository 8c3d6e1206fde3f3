#pragma once
// Code page 932, Shift-JIS as Windows defines it: the tables measured from Windows, and its rules
// for what they do not list. Reading never fails: a lead byte with a trail byte that makes no
// character gives U+30FB and takes both bytes (a trail byte of 00 too, as Windows takes it), and a
// lead byte at the very end gives U+30FB. Writing never fails
// either: what the code page cannot hold becomes its best fit, else "?", and each surrogate code
// unit is judged alone (so a surrogate pair becomes "??").

#include "engine/codec/Codec.h"
#include "engine/codec/TableEncoder.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace karvo {

namespace cp932 {

// What Windows gives for a byte sequence that makes no character.
inline constexpr char16_t kUnmapped = u'\u30FB';

// The character of a byte read alone (a lead byte alone gives U+30FB).
char16_t DecodeByte(std::uint8_t byte);
bool IsLeadByte(std::uint8_t byte);
// The character of a lead byte and the byte after it (U+30FB for a pair that makes none).
char16_t DecodePair(std::uint8_t lead, std::uint8_t trail);
// The 932 code written for a UTF-16 code unit: a single byte as 0x00XX, a pair as 0xLLTT.
std::uint16_t EncodeUnit(char16_t unit);

// The end of the last line feed in `bytes` after which the decoder is in its neutral state, with
// no lead byte held; 0 if there is none. `bytes` start in that state.
std::size_t LastNeutralCut(std::string_view bytes);

} // namespace cp932

class Cp932Decoder final : public Decoder {
public:
    std::size_t MaxUnits(std::size_t bytes) const override;
    std::size_t DecodeTo(std::string_view src, bool last, char16_t* out) override;

private:
    std::uint8_t pendingLead_ = 0; // 0: none (00 is never a lead byte)
};

// Each code unit is written on its own, from the code page's table.
class Cp932Encoder final : public TableEncoder {
public:
    Cp932Encoder();
};

} // namespace karvo
