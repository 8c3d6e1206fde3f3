#include "engine/LineCutter.h"

#include <cstdint>

namespace karvo {

std::size_t FindLineBreak(const char16_t* s, std::size_t n, std::size_t i)
{
    // Blocks without a break are passed over with a test the compiler turns into vector code.
    constexpr std::size_t kBlock = 32;
    while (i + kBlock <= n) {
        std::uint16_t maybe = 0;
        for (std::size_t k = 0; k < kBlock; ++k)
            maybe |= static_cast<std::uint16_t>(static_cast<std::uint16_t>(s[i + k] - u'\n') <= u'\r' - u'\n');
        if (maybe != 0)
            break;
        i += kBlock;
    }
    while (i < n && s[i] != u'\r' && s[i] != u'\n')
        ++i;
    return i;
}

std::size_t CountLines(std::u16string_view text)
{
    std::size_t lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')))
            ++lines;
    }
    if (!text.empty() && text.back() != u'\r' && text.back() != u'\n')
        ++lines;
    return lines;
}

} // namespace karvo
