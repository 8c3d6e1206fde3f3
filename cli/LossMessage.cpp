#include "cli/LossMessage.h"

#include "cli/Words.h"
#include "engine/codec/CodePages.h"

#include <cstdio>

namespace karvo::cli {

namespace {

std::string Utf8(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+301C takes this branch and becomes E3 80 9C.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Whether a terminal can show the character itself.
bool Printable(char32_t c)
{
    // Refusing surrogates and values above U+10FFFF also keeps Utf8 from producing invalid UTF-8,
    // since its callers check here first.
    return c >= 0x20 && !(c >= 0x7F && c < 0xA0) && !(c >= 0xD800 && c <= 0xDFFF) && c != 0xFFFD && c <= 0x10FFFF;
}

std::string CodePoint(char32_t c)
{
    char buffer[16];
    // Four digits are a minimum: a line feed gives U+000A, while U+1F600 keeps all five.
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
    std::string out = buffer;
    if (Printable(c)) {
        out += ' ';
        out += Utf8(c);
    }
    return out;
}

// What chooses a count's plural form.
unsigned long PluralOf(std::uint64_t n)
{
    return static_cast<unsigned long>(n);
}

// The characters of a UTF-16 text (pairs joined).
std::u32string CodePoints(const std::u16string& text)
{
    std::u32string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            out += static_cast<char32_t>(0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else {
            // An unpaired surrogate is kept as it is; Printable later refuses it, so it is
            // reported by number.
            out += u;
        }
    }
    return out;
}

// Shows the replacement bare only if all of it is printable and, for malformed input, it is
// exactly "?". Otherwise each character is spelled out by code point, separated by spaces.
std::string Became(const LossPlace& place)
{
    const std::u32string text = CodePoints(place.became);
    bool plain = place.kind != LossKind::Malformed || place.became == u"?";
    for (const char32_t c : text)
        plain = plain && Printable(c);
    std::string out;
    for (const char32_t c : text) {
        if (!out.empty() && !plain)
            out += ' ';
        out += plain ? Utf8(c) : CodePoint(c);
    }
    return out;
}

} // namespace

std::string LossMessage(const LossReport& report, const std::string& prefix)
{
    std::string out;
    const std::string target(CodePageName(report.targetCodePage));
    if (const std::uint64_t n = report.unmappable; n != 0)
        // TRANSLATORS: %s: how many characters; %s: the code page written, as "Shift-JIS"
        out += prefix +
               Printf(P_("%s character could not be written in %s and became \"?\"",
                         "%s characters could not be written in %s and became \"?\"", PluralOf(n)),
                      std::to_string(n).c_str(), target.c_str()) +
               '\n';
    if (const std::uint64_t n = report.bestFit; n != 0)
        // TRANSLATORS: %s: how many characters; %s: the code page written, as "Shift-JIS"
        out += prefix +
               Printf(P_("%s character was written in %s as a similar character (best fit)",
                         "%s characters were written in %s as a similar character (best fit)", PluralOf(n)),
                      std::to_string(n).c_str(), target.c_str()) +
               '\n';
    if (const std::uint64_t n = report.malformed; n != 0)
        // TRANSLATORS: %s: how many malformed byte sequences
        out += prefix +
               Printf(P_("%s malformed sequence in the input was replaced",
                         "%s malformed sequences in the input were replaced", PluralOf(n)),
                      std::to_string(n).c_str()) +
               '\n';
    for (const LossPlace& place : report.places) {
        // TRANSLATORS: where a character was lost: %s: the line's number
        out += "  " + Printf(_("line %s"), std::to_string(place.line).c_str()) + ": ";
        // TRANSLATORS: in the list of lost characters, what stands for bytes that read as no character
        out += place.character == kNoCharacter ? std::string(_("malformed input")) : CodePoint(place.character);
        out += " -> " + Became(place) + "\n";
    }
    return out;
}

} // namespace karvo::cli
