#include "engine/DetectCodePage.h"

#include "engine/ByteOrderMark.h"
#include "engine/Utf.h"

#include <cstdint>

namespace karvo {

namespace {

bool HasJisEscape(std::string_view bytes)
{
    // ESC $ @, ESC $ B, ESC $ ( D (double-byte sets), ESC ( I (katakana), ESC ( J (Roman).
    for (std::size_t at = bytes.find('\x1B'); at != std::string_view::npos; at = bytes.find('\x1B', at + 1)) {
        const std::string_view rest = bytes.substr(at + 1);
        if (rest.starts_with("$@") || rest.starts_with("$B") || rest.starts_with("$(D") || rest.starts_with("(I") ||
            rest.starts_with("(J"))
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

int DetectCodePage(std::string_view bytes, bool complete)
{
    if (const DetectedBom mark = DetectBom(bytes); mark.encoding != nullptr)
        return mark.encoding->CodePage();
    if (HasJisEscape(bytes))
        return 50220;
    // A sample of a longer input may end inside a character.
    if (IsValidUtf8(complete ? bytes : bytes.substr(0, bytes.size() - CutSequenceAtEnd(bytes))))
        return 65001;
    return 932;
}

std::string_view CodePageName(int codePage)
{
    switch (codePage) {
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 65001: return "UTF-8";
    case 932: return "Shift-JIS";
    case 50220: return "JIS";
    default: return "";
    }
}

} // namespace karvo
