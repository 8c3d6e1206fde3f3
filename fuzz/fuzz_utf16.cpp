// UTF-16 in both byte orders: any bytes decode without fault, the same whole or in pieces, and
// encode back to themselves (an odd last byte to the replacement character's two bytes).

#include "engine/codec/Utf.h"
#include "fuzz/FuzzSupport.h"
#include "tests/reference/ReferenceCodecs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace karvo;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const bool bigEndian : {false, true}) {
        const CodePage codePage = bigEndian ? CodePage::Utf16Be : CodePage::Utf16Le;
        const std::u16string text = fuzz::CheckDecode(
            codePage, bytes, [bigEndian](std::string_view b) { return reference::DecodeUtf16(b, bigEndian); });
        const std::string encoded =
            fuzz::CheckEncode(codePage, text, fuzz::CutPoint(bytes),
                              [bigEndian](std::u16string_view t) { return reference::EncodeUtf16(t, bigEndian); });
        std::string expected(bytes.substr(0, size - size % 2));
        if (size % 2 != 0)
            expected += bigEndian ? "\xFF\xFD" : "\xFD\xFF";
        fuzz::Require(encoded == expected);
    }
    return 0;
}
