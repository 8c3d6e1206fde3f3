// Code page 932: any bytes decode without fault, the same whole or in pieces, and what they give
// survives a trip through the encoder. The same bytes read as UTF-16LE go straight into 932, where
// they may, as the encoder writes them.

#include "engine/Cp932.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <vector>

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
    const std::u16string units = fuzz::Units(bytes);
    fuzz::CheckEncode(CodePage::ShiftJis, units, fuzz::CutPoint(bytes), reference::EncodeCp932);

    const std::string_view unitBytes(reinterpret_cast<const char*>(units.data()), units.size() * 2);
    std::vector<std::uint8_t> straight(cp932::MaxShiftJisOfUtf16Le(unitBytes.size()));
    if (const auto done = cp932::Utf16LeToShiftJis(unitBytes, straight.data())) {
        straight.resize(done->written);
        fuzz::Require(std::string(straight.begin(), straight.end()) == reference::EncodeCp932(units));
        fuzz::Require(done->units == units.size());
        fuzz::Require(done->lineFeeds == static_cast<std::uint64_t>(std::count(units.begin(), units.end(), u'\n')));
    }
    return 0;
}
