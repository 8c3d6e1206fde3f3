#include "engine/codec/DetectCodePage.h"

#include "engine/codec/ByteOrderMark.h"
#include "engine/codec/JisEscapes.h"
#include "engine/codec/Utf.h"

#include <cstdint>

namespace karvo {

namespace {

// An escape that designates one of JIS's own character sets.
bool HasJisEscape(std::string_view bytes)
{
    const char esc = static_cast<char>(iso2022jp::kEsc);
    for (std::size_t at = bytes.find(esc); at != std::string_view::npos; at = bytes.find(esc, at + 1)) {
        const iso2022jp::Escape* escape = iso2022jp::EscapeAt(bytes.substr(at));
        if (escape != nullptr && iso2022jp::IsJisCharset(escape->charset))
            return true;
    }
    return false;
}

// How many bytes at the end of `bytes` are a UTF-8 sequence that the end cuts short.
std::size_t CutSequenceAtEnd(std::string_view bytes)
{
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto b = static_cast<std::uint8_t>(bytes[bytes.size() - back]);
        if (b < 0x80 || b >= 0xC0) {
            const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            return length > back ? back : 0;
        }
    }
    return 0;
}

} // namespace

CodePage DetectCodePage(std::string_view bytes, bool complete)
{
    if (const DetectedBom mark = DetectBom(bytes); mark.encoding != nullptr)
        return mark.encoding->CodePage();
    if (HasJisEscape(bytes))
        return CodePage::Jis;
    // A sample of a longer input may end inside a character.
    if (IsValidUtf8(complete ? bytes : bytes.substr(0, bytes.size() - CutSequenceAtEnd(bytes))))
        return CodePage::Utf8;
    return CodePage::ShiftJis;
}

} // namespace karvo
