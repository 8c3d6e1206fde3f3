// Code page 51932 one character at a time, written from the rules in Cp51932.h and the
// per-character lookups alone: what the fast codec is held to.

#include "engine/codec/Cp51932.h"
#include "tests/reference/ReferenceCodecs.h"

#include <cstddef>
#include <cstdint>

namespace karvo::reference {

std::u16string DecodeCp51932(std::string_view bytes)
{
    std::u16string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if (!cp51932::IsLeadByte(b)) {
            text += cp51932::DecodeByte(b);
        } else if (i + 1 == bytes.size()) {
            text += cp51932::kUnmapped;
        } else {
            const auto trail = static_cast<std::uint8_t>(bytes[i + 1]);
            if (trail == '\r' || trail == '\n') {
                text += cp51932::kUnmapped; // the line break is read next, on its own
            } else {
                text += cp51932::DecodePair(b, trail);
                ++i;
            }
        }
    }
    return text;
}

std::string EncodeCp51932(std::u16string_view text)
{
    std::string bytes;
    for (const char16_t unit : text) {
        const std::uint16_t code = cp51932::EncodeUnit(unit);
        if (code > 0xFF)
            bytes += static_cast<char>(code >> 8);
        bytes += static_cast<char>(code & 0xFF);
    }
    return bytes;
}

} // namespace karvo::reference
