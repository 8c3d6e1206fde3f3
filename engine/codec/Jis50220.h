#pragma once
// Code page 50220, ISO-2022-JP as Windows reads and writes it, built on the 932 tables.
//
// Writing: every character first takes its 932 code (best fit and "?" included). A single byte is
// written in ASCII mode (ESC ( B) as it is, except half-width katakana, which become the
// full-width katakana one for one (ｶﾞ gives カ゛). A double-byte code is written in JIS X 0208 mode
// (ESC $ B), turned from Shift-JIS to JIS by the usual arithmetic, after an IBM extension code
// (FA40-FC4B) has been replaced by its twin, the NEC-selected or NEC row 13 code of the same
// character. User-defined codes (F040-F9FC) land on rows 0x7F-0x92, as Windows writes them. The
// text ends in ASCII mode, and an empty text gives no bytes.
//
// Reading accepts every escape Windows accepts (ESC ( B, ESC ( H, ESC ( J, ESC ( I, ESC $ @,
// ESC $ B, ESC $ ( D, the ignored ESC & @) and SO/SI; double-byte codes go back through the
// arithmetic to the 932 table, so rows 0x79-0x7C give the NEC-selected characters and rows
// 0x7F-0x92 the user-defined ones. What makes no character gives U+30FB (so do 60-7E in katakana
// mode, and an ESC that is the last byte of double-byte text), an unknown or unfinished escape
// passes through as U+001B followed by its bytes read in the current mode, and a CR or LF inside
// double-byte mode is a line break that leaves the mode as it was (Windows would pair it with its
// neighbour and lose both).

#include "engine/charset/JisRowCell.h"
#include "engine/codec/Codec.h"
#include "engine/codec/JisEscapes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace karvo {

namespace jis50220 {

// The character of a byte read outside double-byte mode, in katakana mode or not (U+30FB where it
// makes none).
char16_t DecodeSingle(std::uint8_t byte, bool katakana);
// The character of a double-byte code, row then cell, any two bytes (U+30FB where they make none).
char16_t DecodePair(std::uint8_t row, std::uint8_t cell);
// What the encoder writes for a code unit: up to 0xFF a byte in ASCII mode, else a JIS code
// (row << 8 | cell) in double-byte mode.
std::uint16_t EncodeUnit(char16_t unit);

// Shift-JIS straight into JIS, without the UTF-16 between (see Transcoded), for text that needs
// nothing but the two tables: ASCII whose every line break is CR LF, and pairs that JIS writes as a
// pair that reads back as the same character. The text starts in ASCII mode, as a whole text does;
// at `out` it needs room for a pair between two ASCII bytes taking two escapes.
constexpr std::size_t MaxJisOfShiftJis(std::size_t bytes)
{
    return 3 * bytes + 3;
}
std::optional<Transcoded> ShiftJisToJis(std::string_view text, std::uint8_t* out);

// The same the other way: JIS that holds ASCII (ESC ( B, ESC ( J, ESC ( H) whose every line break
// is CR LF, and JIS X 0208 pairs (ESC $ B, ESC $ @) that Shift-JIS writes as a pair reading back
// as the same character, straight into Shift-JIS. Never longer than the JIS.
constexpr std::size_t MaxShiftJisOfJis(std::size_t bytes)
{
    return bytes;
}
std::optional<Transcoded> JisToShiftJis(std::string_view text, std::uint8_t* out);

// Shift-JIS and JIS straight into UTF-8, on the same terms: every pair that reads as a character
// goes. Each pair may take three bytes, and the last a fourth, written past them and not kept.
constexpr std::size_t MaxUtf8OfShiftJisOrJis(std::size_t bytes)
{
    return bytes / 2 * 3 + bytes % 2 + 1;
}
std::optional<Transcoded> ShiftJisToUtf8(std::string_view text, std::uint8_t* out);
std::optional<Transcoded> JisToUtf8(std::string_view text, std::uint8_t* out);

} // namespace jis50220

class Jis50220Decoder final : public Decoder {
public:
    std::size_t MaxUnits(std::size_t bytes) const override;
    std::size_t DecodeTo(std::string_view src, bool last, char16_t* out) override;

    using Mode = iso2022jp::Mode;

private:
    // Each reads what it must and returns where the output now ends.
    char16_t* Feed(std::uint8_t byte, char16_t* d);
    char16_t* Unwind(char16_t* d);
    char16_t* Flush(char16_t* d);
    Mode Current() const { return shiftedOut_ ? Mode::Katakana : mode_; }
    // After an escape: the mode it chooses, if any, with SO undone.
    void Designate(const iso2022jp::Escape& escape)
    {
        if (const std::optional<Mode> mode = iso2022jp::ModeAfter(escape.charset)) {
            mode_ = *mode;
            shiftedOut_ = false;
        }
    }
    // Before a replacement for malformed input is written at `d`.
    void NoteMalformed(const char16_t* d)
    {
        if (loss_)
            loss_->Note(LossKind::Malformed, d - noteBase_, kNoCharacter, u"\u30FB");
    }

    Mode mode_ = Mode::Ascii; // chosen by the last escape sequence
    bool shiftedOut_ = false; // SO seen, SI not yet
    // An escape sequence begun (starting with ESC), or a lead byte in double-byte mode.
    std::uint8_t pending_[4] = {};
    std::uint8_t pendingLength_ = 0;
    const char16_t* noteBase_ = nullptr; // where the current call's output starts
};

class Jis50220Encoder final : public Encoder {
public:
    std::size_t MaxBytes(std::size_t units) const override;
    std::size_t EncodeTo(std::u16string_view src, bool last, std::uint8_t* out) override;

private:
    std::uint8_t* PutLossy(char16_t unit, std::ptrdiff_t position, std::uint8_t* d);

    bool doubleByteMode_ = false;
};

} // namespace karvo
