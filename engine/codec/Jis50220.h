#pragma once
// Code page 50220, ISO-2022-JP as Windows reads and writes it, built on the 932 tables; and its
// two siblings 50221 and 50222, which read alike and write alike but for half-width katakana.
//
// Writing: every character first takes its 932 code (best fit and "?" included). A single byte is
// written in ASCII mode (ESC ( B) as it is, except half-width katakana, which become the
// full-width katakana one for one (ｶﾞ gives カ゛). A double-byte code is written in JIS X 0208 mode
// (ESC $ B), turned from Shift-JIS to JIS by the usual arithmetic, after an IBM extension code
// (FA40-FC4B) has been replaced by its twin, the NEC-selected or NEC row 13 code of the same
// character. User-defined codes (F040-F9FC) land on rows 0x7F-0x92, as Windows writes them. The
// text ends in ASCII mode, and an empty text gives no bytes. Code page 50221 writes half-width
// katakana as themselves in katakana mode (ESC ( I, 21-5F), 50222 between SO and SI: SI returns to
// the mode the text was in, ASCII or double-byte, with no escape, and comes before anything else.
//
// Reading accepts every escape Windows accepts (ESC ( B, ESC ( H, ESC ( J, ESC ( I, ESC $ @,
// ESC $ B, ESC $ ( D, the ignored ESC & @) and SO/SI; double-byte codes go back through the
// arithmetic to the 932 table, so rows 0x79-0x7C give the NEC-selected characters and rows
// 0x7F-0x92 the user-defined ones. What makes no character gives U+30FB (so do 60-7E in katakana
// mode, and an ESC that is the last byte of double-byte text), an unknown or unfinished escape
// passes through as U+001B followed by its bytes read in the current mode, and a CR or LF inside
// double-byte mode is a line break that leaves the mode as it was (Windows would pair it with its
// neighbour and lose both).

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

// The end of the last line feed in `bytes` after which the decoder is in its neutral state, in
// ASCII mode with nothing held; 0 if there is none. `bytes` start in that state.
std::size_t LastNeutralCut(std::string_view bytes);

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
    std::uint8_t pending_[iso2022jp::kLongestEscape] = {};
    std::uint8_t pendingLength_ = 0;
    const char16_t* noteBase_ = nullptr; // where the current call's output starts
};

// How an encoder writes half-width katakana (U+FF61-FF9F): as the full-width ones (50220), in
// katakana mode after ESC ( I (50221), or shifted out between SO and SI (50222).
enum class JisHalfWidthKana : std::uint8_t { FullWidth, ByEscape, ByShift };

class Jis50220Encoder final : public Encoder {
public:
    explicit Jis50220Encoder(JisHalfWidthKana kana = JisHalfWidthKana::FullWidth) : kanaForm_(kana) {}

    std::size_t MaxBytes(std::size_t units) const override;
    std::size_t EncodeTo(std::u16string_view src, bool last, std::uint8_t* out) override;

private:
    std::uint8_t* PutLossy(char16_t unit, std::ptrdiff_t position, std::uint8_t* d);
    // Half-width katakana as themselves, from the run at `s` on; then out of their mode, into the
    // one the unit after them needs.
    std::uint8_t* PutKana(const char16_t*& s, const char16_t* end, std::uint8_t* d);

    JisHalfWidthKana kanaForm_;
    bool doubleByteMode_ = false; // ESC $ B written last (with 50222, maybe shifted out since)
    bool kanaMode_ = false;       // ESC ( I written last (50221), or SO not yet undone by SI (50222)
};

} // namespace karvo
