// UTF-8: any bytes decode without fault, the same whole or in pieces; what they give encodes to
// valid UTF-8 that decodes back to it.

#include "engine/codec/Utf.h"
#include "fuzz/FuzzSupport.h"
#include "tests/reference/ReferenceCodecs.h"

namespace {

// Its own check rather than karvo::IsValidUtf8, so that the encoder is not judged by the same code.
bool IsWellFormedUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 1;
        unsigned char lower = 0x80, upper = 0xBF;
        if (b < 0x80) {
            ++i;
            continue;
        }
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
        if (bytes.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            if (c < (k == 1 ? lower : 0x80) || c > (k == 1 ? upper : 0xBF))
                return false;
        }
        i += length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace karvo;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string text = fuzz::CheckDecode(CodePage::Utf8, bytes, reference::DecodeUtf8);
    const std::string encoded = fuzz::CheckEncode(CodePage::Utf8, text, fuzz::CutPoint(bytes), reference::EncodeUtf8);
    fuzz::Require(IsWellFormedUtf8(encoded));
    fuzz::Require(DecodeAll(CodePage::Utf8, encoded) == text);
    if (IsWellFormedUtf8(bytes))
        fuzz::Require(encoded == bytes);
    // Any UTF-16, lone surrogates included, encodes to valid UTF-8.
    fuzz::Require(IsWellFormedUtf8(
        fuzz::CheckEncode(CodePage::Utf8, fuzz::Units(bytes), fuzz::CutPoint(bytes), reference::EncodeUtf8)));
    return 0;
}
