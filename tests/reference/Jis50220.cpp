// Code pages 50220, 50221 and 50222 one byte at a time, with the escapes Windows reads written
// out here on their own, apart from the codec's list, so that a fault in either shows against the
// other. The characters come from the codec's tables (jis50220::DecodeSingle, DecodePair,
// EncodeUnit). The three read alike.

#include "engine/codec/Jis50220.h"
#include "tests/reference/ReferenceCodecs.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace karvo::reference {

namespace {

enum class Mode { Ascii, Katakana, DoubleByte };

struct KnownEscape {
    std::string_view bytes;
    std::optional<Mode> mode; // none: the mode stays as it was
};

constexpr KnownEscape kKnownEscapes[] = {
    {"\x1B(B", Mode::Ascii},       {"\x1B(J", Mode::Ascii},      {"\x1B(H", Mode::Ascii},
    {"\x1B(I", Mode::Katakana},    {"\x1B$@", Mode::DoubleByte}, {"\x1B$B", Mode::DoubleByte},
    {"\x1B$(D", Mode::DoubleByte}, {"\x1B&@", std::nullopt},
};

constexpr char16_t kUnmapped = u'\u30FB';

// Bytes that never end a double-byte code: its lead byte then makes no character alone.
bool BreaksPair(char byte)
{
    return byte == '\x1B' || byte == '\r' || byte == '\n' || byte == '\x0E' || byte == '\x0F';
}

} // namespace

std::u16string DecodeJis50220(std::string_view bytes)
{
    Mode mode = Mode::Ascii;
    bool shiftedOut = false; // SO read, SI not yet
    std::u16string text;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const char b = bytes[i];
        if (b == '\x1B') {
            const KnownEscape* known = nullptr;
            for (const KnownEscape& escape : kKnownEscapes) {
                if (bytes.substr(i).starts_with(escape.bytes))
                    known = &escape;
            }
            if (known == nullptr) {
                // ESC stands for itself, but alone at the end of double-byte text makes no character.
                const bool lone = i + 1 == bytes.size() && !shiftedOut && mode == Mode::DoubleByte;
                text += lone ? kUnmapped : u'\x1B';
                ++i;
                continue;
            }
            if (known->mode) {
                mode = *known->mode;
                shiftedOut = false;
            }
            i += known->bytes.size();
        } else if (b == '\x0E' || b == '\x0F') {
            shiftedOut = b == '\x0E';
            ++i;
        } else if (shiftedOut || mode != Mode::DoubleByte) {
            text += jis50220::DecodeSingle(static_cast<std::uint8_t>(b), shiftedOut || mode == Mode::Katakana);
            ++i;
        } else if (b == '\r' || b == '\n') {
            text += static_cast<char16_t>(b);
            ++i;
        } else if (i + 1 == bytes.size() || BreaksPair(bytes[i + 1])) {
            text += kUnmapped;
            ++i;
        } else {
            text += jis50220::DecodePair(static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(bytes[i + 1]));
            i += 2;
        }
    }
    return text;
}

namespace {

// How the encoder at hand writes half-width katakana.
enum class Kana { FullWidth, Escape, ShiftOut };

std::string EncodeJis(std::u16string_view text, Kana kana)
{
    enum class Set { Ascii, DoubleByte, Katakana } set = Set::Ascii; // what the last escape chose
    bool shiftedOut = false;
    std::string bytes;
    const auto designate = [&](Set wanted) {
        if (shiftedOut) {
            bytes += '\x0F';
            shiftedOut = false;
        }
        if (set != wanted)
            bytes += wanted == Set::Ascii ? "\x1B(B" : wanted == Set::DoubleByte ? "\x1B$B" : "\x1B(I";
        set = wanted;
    };
    for (const char16_t unit : text) {
        if (kana != Kana::FullWidth && unit >= 0xFF61 && unit <= 0xFF9F) {
            if (kana == Kana::Escape) {
                designate(Set::Katakana);
            } else if (!shiftedOut) {
                bytes += '\x0E';
                shiftedOut = true;
            }
            bytes += static_cast<char>(unit - 0xFF61 + 0x21);
            continue;
        }
        const std::uint16_t value = jis50220::EncodeUnit(unit);
        designate(value <= 0xFF ? Set::Ascii : Set::DoubleByte);
        if (value > 0xFF)
            bytes += static_cast<char>(value >> 8);
        bytes += static_cast<char>(value & 0xFF);
    }
    designate(Set::Ascii);
    return bytes;
}

} // namespace

std::string EncodeJis50221(std::u16string_view text)
{
    return EncodeJis(text, Kana::Escape);
}

std::string EncodeJis50222(std::u16string_view text)
{
    return EncodeJis(text, Kana::ShiftOut);
}

std::string EncodeJis50220(std::u16string_view text)
{
    std::string bytes;
    bool doubleByte = false;
    for (const char16_t unit : text) {
        const std::uint16_t value = jis50220::EncodeUnit(unit);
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

} // namespace karvo::reference
