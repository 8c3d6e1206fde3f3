// Code page 51932: any bytes decode without fault, the same whole or in pieces, on either path and
// by the plain reference loop; what they give survives a trip through the encoder; and a text cut
// after a byte that is no lead byte decodes in two parts as it does whole.

#include "engine/codec/Cp51932.h"
#include "fuzz/FuzzSupport.h"
#include "tests/reference/ReferenceCodecs.h"

namespace {

using namespace karvo;

std::u16string Decode(std::string_view bytes, std::size_t cut)
{
    Cp51932Decoder decoder;
    std::u16string text;
    decoder.Decode(bytes.substr(0, cut), false, text);
    decoder.Decode(bytes.substr(cut), true, text);
    return text;
}

std::string Encode(std::u16string_view text, std::size_t cut)
{
    Cp51932Encoder encoder;
    std::string bytes;
    encoder.Encode(text.substr(0, cut), false, bytes);
    encoder.Encode(text.substr(cut), true, bytes);
    return bytes;
}

std::u16string CheckDecode(std::string_view bytes)
{
    std::u16string whole = Decode(bytes, bytes.size());
    const std::size_t cut = fuzz::CutPoint(bytes);
    fuzz::Require(Decode(bytes, cut) == whole);
    fuzz::Require(reference::DecodeCp51932(bytes) == whole);
    fuzz::Require(fuzz::OnScalarPath([&] { return Decode(bytes, bytes.size()); }) == whole);
    fuzz::Require(fuzz::OnScalarPath([&] { return Decode(bytes, cut); }) == whole);
    if (cut > 0 && cp51932::NeutralAfter(static_cast<std::uint8_t>(bytes[cut - 1])))
        fuzz::Require(Decode(bytes.substr(0, cut), cut) + Decode(bytes.substr(cut), 0) == whole);
    return whole;
}

std::string CheckEncode(std::u16string_view text, std::size_t cut)
{
    std::string whole = Encode(text, text.size());
    cut %= text.size() + 1;
    fuzz::Require(Encode(text, cut) == whole);
    fuzz::Require(reference::EncodeCp51932(text) == whole);
    fuzz::Require(fuzz::OnScalarPath([&] { return Encode(text, text.size()); }) == whole);
    fuzz::Require(fuzz::OnScalarPath([&] { return Encode(text, cut); }) == whole);
    return whole;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string text = CheckDecode(bytes);
    // Everything the decoder yields, U+30FB and the PUA of the single bytes included, is a
    // character that 51932 writes and reads back unchanged.
    const std::string encoded = CheckEncode(text, fuzz::CutPoint(bytes));
    fuzz::Require(Decode(encoded, encoded.size()) == text);
    CheckEncode(fuzz::Units(bytes), fuzz::CutPoint(bytes));
    return 0;
}
