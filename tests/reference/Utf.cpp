// UTF-8 as WHATWG reads it (one U+FFFD for each maximal subpart of a malformed sequence) and
// writes it (a lone surrogate as U+FFFD), and UTF-16 unit for unit (an odd last byte as U+FFFD).

#include "tests/reference/ReferenceCodecs.h"

#include <cstddef>
#include <cstdint>

namespace karvo::reference {

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

// Expects a code point of at most 10FFFF that is no surrogate, which the decoder's ranges ensure.
// Past FFFF, the twenty bits left after the subtraction are split between two units: 10FFFF leaves
// FFFFF and gives DBFF DFFF.
void AppendCodePoint(std::uint32_t cp, std::u16string& text)
{
    if (cp < 0x10000) {
        text += static_cast<char16_t>(cp);
        return;
    }
    cp -= 0x10000;
    text += static_cast<char16_t>(0xD800 + (cp >> 10));
    text += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
}

} // namespace

std::u16string DecodeUtf8(std::string_view bytes)
{
    std::u16string text;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        if (lead < 0x80) {
            text += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        // The sequence's length, and the range its second byte must lie in.
        std::size_t length = 0;
        std::uint32_t cp = 0;
        std::uint8_t lower = 0x80, upper = 0xBF;
        // C0 and C1 are left out because they could only begin overlong forms of ASCII; they fall
        // to the last branch with stray continuation bytes and F5 to FF.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            cp = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            cp = lead & 0x0Fu;
            lower = lead == 0xE0 ? 0xA0 : 0x80; // no overlong form
            upper = lead == 0xED ? 0x9F : 0xBF; // no surrogate
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            cp = lead & 0x07u;
            lower = lead == 0xF0 ? 0x90 : 0x80; // no overlong form
            upper = lead == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
        } else {
            text += kReplacement;
            ++i;
            continue;
        }
        // Counts the bytes that fit so far, the lead included, so a malformed sequence always
        // moves the position on by at least one.
        std::size_t taken = 1;
        // E3 81 "a" stops at "a" with two taken: one U+FFFD, then "a" is read as itself. ED A0 80
        // stops at A0 with one taken, and A0 and 80 then fail as leads, which makes three.
        for (; taken < length && i + taken < bytes.size(); ++taken) {
            const auto next = static_cast<std::uint8_t>(bytes[i + taken]);
            if (next < lower || next > upper)
                break;
            cp = cp << 6 | (next & 0x3Fu);
            // Only the second byte has a narrowed range; later ones may be any continuation byte.
            lower = 0x80;
            upper = 0xBF;
        }
        if (taken < length) {
            // The bytes so far are one malformed sequence; the byte that ended it starts afresh.
            text += kReplacement;
            i += taken;
            continue;
        }
        AppendCodePoint(cp, text);
        i += length;
    }
    return text;
}

std::string EncodeUtf8(std::u16string_view text)
{
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t cp = text[i];
        const bool high = cp >= 0xD800 && cp <= 0xDBFF;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 10000 + F400 + 200 = 1F600. The low half is used up here, so the
            // index skips it.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // Reached by a high surrogate with no low one after it and by a low one on its own;
            // U+FFFD then takes the three-byte form below.
            cp = kReplacement;
        }
        if (cp < 0x80) {
            bytes += static_cast<char>(cp);
        } else if (cp < 0x800) {
            bytes += static_cast<char>(0xC0 | cp >> 6);
            bytes += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // U+3042 splits into 3, 1 and 2, giving E3 81 82.
            bytes += static_cast<char>(0xE0 | cp >> 12);
            bytes += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            bytes += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | cp >> 18);
            bytes += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
            bytes += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            bytes += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return bytes;
}

std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian)
{
    std::u16string text;
    // Comparing i + 1 with the size, rather than subtracting from it, keeps empty input from
    // wrapping round and leaves an odd last byte for the check below.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<std::uint8_t>(bytes[i]);
        const auto b = static_cast<std::uint8_t>(bytes[i + 1]);
        text += static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    }
    if (bytes.size() % 2 != 0)
        text += kReplacement;
    return text;
}

// Surrogates are not checked, so each unit gives exactly two bytes and unpaired ones survive a
// round trip.
std::string EncodeUtf16(std::u16string_view text, bool bigEndian)
{
    std::string bytes;
    for (const char16_t u : text) {
        const auto high = static_cast<char>(u >> 8);
        const auto low = static_cast<char>(u & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

} // namespace karvo::reference
