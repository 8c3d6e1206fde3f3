/*
 * Converts file names between their bytes, a UTF-16 text that loses none of them, and a form with
 * escapes for display. Decoding walks the bytes with one strict UTF-8 recogniser, and a byte it
 * rejects becomes a single unit that FileNameBytes turns back. FileNameFromShown undoes
 * ShownFileName, and checks its result by going through the bytes and showing the name again.
 * ReadableText uses the same recogniser but has no way back.
 */
#include "settings/FileNameText.h"

#include <cstdint>

namespace karvo {

namespace {

// Bytes below 80 need no such unit: Utf8Sequence accepts each of them as a sequence of its own.
constexpr char16_t kRawBase = 0xDC00; // + the byte, for bytes 80..FF
constexpr char16_t kHex[] = u"0123456789abcdef";

bool IsRawByte(char16_t unit)
{
    return unit >= 0xDC80 && unit <= 0xDCFF;
}

// The length of the well-formed UTF-8 sequence at the start of `s` (its code point in `cp`), or 0.
std::size_t Utf8Sequence(std::string_view s, char32_t& cp)
{
    const auto byte = [&s](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    // `s` must not be empty, as its first byte is read before any length check. When the result is
    // 0, `cp` may hold a partial value that callers must not use.
    const std::uint8_t b0 = byte(0);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t length = 0;
    // These bounds are for the second byte only; later ones may be anything in 80..BF.
    std::uint8_t lower = 0x80;
    std::uint8_t upper = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        cp = b0 & 0x0F;
        lower = b0 == 0xE0 ? 0xA0 : 0x80; // no overlong form
        upper = b0 == 0xED ? 0x9F : 0xBF; // no surrogate
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        cp = b0 & 0x07;
        lower = b0 == 0xF0 ? 0x90 : 0x80;
        upper = b0 == 0xF4 ? 0x8F : 0xBF; // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    if (s.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t b = byte(i);
        if (b < (i == 1 ? lower : 0x80) || b > (i == 1 ? upper : 0xBF))
            return 0;
        // Each further byte adds six bits: E3 81 82 goes 3, C1, 3042.
        cp = (cp << 6) | (b & 0x3F);
    }
    return length;
}

// A value below 10000 passes without a surrogate check, which lets FileNameText store its raw-byte
// units through here. U+1F600 leaves F600 after the subtraction and gives D83D DE00.
void AppendCodePoint(std::u16string& out, char32_t cp)
{
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
        return;
    }
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
}

// Does not check for surrogates, which would come out as ill-formed UTF-8; FileNameBytes sorts
// them out before it calls.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void AppendEscape(std::u16string& out, std::uint8_t byte)
{
    out += u"\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 0xF];
}

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    // Upper-case digits are refused too, since AppendEscape writes only lower-case ones.
    return -1;
}

} // namespace

std::u16string FileNameText(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t cp = 0;
        std::size_t length = Utf8Sequence(bytes, cp);
        if (length == 0) {
            // Only one byte is used up, so the next may start a sequence: 83 5C gives U+DC83 and a
            // plain backslash.
            cp = kRawBase + static_cast<std::uint8_t>(bytes[0]);
            length = 1;
        }
        AppendCodePoint(text, cp);
        bytes.remove_prefix(length);
    }
    return text;
}

std::string FileNameBytes(std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // Pairs must be tested before raw bytes, because a low half can lie in the same range:
        // D83D DC80 is U+1F480, not the byte 80.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            AppendUtf8(bytes, 0x10000 + ((char32_t {unit} - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (IsRawByte(unit)) {
            bytes += static_cast<char>(unit - kRawBase);
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(bytes, 0xFFFD);
        } else {
            AppendUtf8(bytes, unit);
        }
    }
    return bytes;
}

bool HasRawBytes(std::u16string_view text)
{
    // A raw byte never follows a high surrogate: the text of a name holds whole pairs only.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF)
            ++i;
        else if (IsRawByte(text[i]))
            return true;
    }
    return false;
}

std::u16string ShownFileName(std::u16string_view text)
{
    if (!HasRawBytes(text))
        return std::u16string(text);
    std::u16string shown;
    shown.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size()) {
            shown += unit;
            shown += text[++i];
        } else if (IsRawByte(unit)) {
            AppendEscape(shown, static_cast<std::uint8_t>(unit - kRawBase));
        } else if (unit == u'\\') {
            // Without the doubling, a name that holds the four characters \x83 would look the same
            // as one with the byte 83.
            shown += u"\\\\";
        } else {
            shown += unit;
        }
    }
    return shown;
}

std::u16string FileNameFromShown(std::u16string_view shown)
{
    if (shown.find(u'\\') == std::u16string_view::npos)
        return std::u16string(shown);
    std::u16string name;
    name.reserve(shown.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == u'\\' && i + 1 < shown.size() && shown[i + 1] == u'\\') {
            name += u'\\';
            ++i;
        } else if (shown[i] == u'\\' && i + 3 < shown.size() && shown[i + 1] == u'x' && HexDigit(shown[i + 2]) >= 0 &&
                   HexDigit(shown[i + 3]) >= 0) {
            const int byte = HexDigit(shown[i + 2]) * 16 + HexDigit(shown[i + 3]);
            name += byte >= 0x80 ? static_cast<char16_t>(kRawBase + byte) : static_cast<char16_t>(byte);
            i += 3;
        } else {
            name += shown[i];
        }
    }
    // Read as escapes only what ShownFileName shows for such a name; "C:\x41" stays as typed.
    // Escaped bytes that make well-formed UTF-8 together are that text, not raw bytes.
    const std::u16string exact = FileNameText(FileNameBytes(name));
    // For example, \x83\x41 yields the byte 83 and "A", which would be shown as \x83A, so the
    // typed text is kept.
    if (!HasRawBytes(exact) || ShownFileName(exact) != shown)
        return std::u16string(shown);
    return exact;
}

std::u16string ReadableText(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t cp = 0;
        std::size_t length = Utf8Sequence(bytes, cp);
        if (length == 0) {
            // Backslashes of the input are not doubled here, so an escape cannot be told from the
            // same characters in the message.
            AppendEscape(text, static_cast<std::uint8_t>(bytes[0]));
            length = 1;
        } else {
            AppendCodePoint(text, cp);
        }
        bytes.remove_prefix(length);
    }
    return text;
}

} // namespace karvo
