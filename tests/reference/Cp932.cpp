// Code page 932 through the codec's table one character at a time: a lead byte takes the byte
// after it whatever it is, and a lead byte at the very end gives U+30FB.

#include "engine/codec/Cp932.h"
#include "tests/reference/ReferenceCodecs.h"

#include <cstddef>
#include <cstdint>

namespace karvo::reference {

std::u16string DecodeCp932(std::string_view bytes)
{
    std::u16string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if (!cp932::IsLeadByte(b)) {
            text += cp932::DecodeByte(b);
        } else if (i + 1 == bytes.size()) {
            text += cp932::kUnmapped;
        } else {
            text += cp932::DecodePair(b, static_cast<std::uint8_t>(bytes[i + 1]));
            ++i;
        }
    }
    return text;
}

std::string EncodeCp932(std::u16string_view text)
{
    std::string bytes;
    for (const char16_t unit : text) {
        const std::uint16_t code = cp932::EncodeUnit(unit);
        if (code > 0xFF)
            bytes += static_cast<char>(code >> 8);
        bytes += static_cast<char>(code & 0xFF);
    }
    return bytes;
}

} // namespace karvo::reference
