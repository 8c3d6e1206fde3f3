#include "engine/DetectCodePage.h"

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

bool IsValidUtf8(std::string_view text, bool complete)
{
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const std::uint8_t b = s[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint8_t lower = 0x80, upper = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            lower = b == 0xE0 ? 0xA0 : 0x80;
            upper = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            lower = b == 0xF0 ? 0x90 : 0x80;
            upper = b == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if (i + k == n)
                return !complete;
            const std::uint8_t c = s[i + k];
            if (c < (k == 1 ? lower : 0x80) || c > (k == 1 ? upper : 0xBF))
                return false;
        }
        i += length;
    }
    return true;
}

} // namespace

int DetectCodePage(std::string_view bytes, bool complete)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        return 65001;
    if (bytes.starts_with("\xFF\xFE"))
        return 1200;
    if (bytes.starts_with("\xFE\xFF"))
        return 1201;
    if (HasJisEscape(bytes))
        return 50220;
    if (IsValidUtf8(bytes, complete))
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
