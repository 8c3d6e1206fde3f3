// Code page 932: any bytes decode without fault, the same whole or in pieces, and what they give
// survives a trip through the encoder.

#include "engine/codec/Cp932.h"
#include "fuzz/FuzzSupport.h"
#include "tests/reference/ReferenceCodecs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace karvo;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string text = fuzz::CheckDecode(CodePage::ShiftJis, bytes, reference::DecodeCp932);
    // Everything the decoder yields, U+30FB and the PUA of the single bytes included, is a
    // character that 932 writes and reads back unchanged.
    const std::string encoded =
        fuzz::CheckEncode(CodePage::ShiftJis, text, fuzz::CutPoint(bytes), reference::EncodeCp932);
    fuzz::Require(DecodeAll(CodePage::ShiftJis, encoded) == text);
    fuzz::CheckEncode(CodePage::ShiftJis, fuzz::Units(bytes), fuzz::CutPoint(bytes), reference::EncodeCp932);
    return 0;
}
