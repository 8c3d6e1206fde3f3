// Code page 50220: any bytes decode without fault, the same whole or in pieces, and what they give
// survives a trip through the encoder, half-width katakana coming back full-width; through the
// encoders of 50221 and 50222 it comes back as it was. The same bytes go straight from Shift-JIS
// into JIS and back, and from either into UTF-8, where they may, as the codecs take them.

#include "engine/codec/Cp932.h"
#include "engine/codec/Jis50220.h"
#include "engine/codec/Utf.h"
#include "engine/convert/StraightWays.h"
#include "fuzz/FuzzSupport.h"
#include "tests/reference/ReferenceCodecs.h"

#include <algorithm>
#include <utility>

namespace {

char16_t FullWidth(char16_t c)
{
    static const std::u16string_view half = u"｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝﾞﾟ";
    static const std::u16string_view full = u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテト"
                                            u"ナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
    const auto at = half.find(c);
    return at == std::u16string_view::npos ? c : full[at];
}

// Where `bytes` go straight from one code page into the other, what the two codecs make of them.
void CheckStraight(std::string_view bytes, std::size_t room,
                   std::optional<karvo::Transcoded> (*straight)(std::string_view, std::uint8_t*),
                   std::u16string (*decode)(std::string_view), std::string (*encode)(std::u16string_view))
{
    std::string written(room, '\0');
    if (const auto done = straight(bytes, reinterpret_cast<std::uint8_t*>(written.data()))) {
        written.resize(done->written);
        const std::u16string read = decode(bytes);
        karvo::fuzz::Require(written == encode(read));
        karvo::fuzz::Require(done->units == read.size());
        karvo::fuzz::Require(done->lineFeeds ==
                             static_cast<std::uint64_t>(std::count(read.begin(), read.end(), u'\n')));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace karvo;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::u16string text = fuzz::CheckDecode(CodePage::Jis, bytes, reference::DecodeJis50220);
    // SO, SI and ESC are written as they are and read back as controls; everything else the
    // decoder yields is a 932 character and comes back.
    std::erase_if(text, [](char16_t c) { return c == 0x0E || c == 0x0F || c == 0x1B; });
    const std::string encoded =
        fuzz::CheckEncode(CodePage::Jis, text, fuzz::CutPoint(bytes), reference::EncodeJis50220);
    std::u16string expected = text;
    std::transform(expected.begin(), expected.end(), expected.begin(), FullWidth);
    fuzz::Require(DecodeAll(CodePage::Jis, encoded) == expected);
    fuzz::CheckEncode(CodePage::Jis, fuzz::Units(bytes), fuzz::CutPoint(bytes), reference::EncodeJis50220);
    for (const auto& [codePage, reference] : {std::pair {CodePage::JisKanaByEscape, &reference::EncodeJis50221},
                                              std::pair {CodePage::JisKanaByShift, &reference::EncodeJis50222}}) {
        const std::string sibling = fuzz::CheckEncode(codePage, text, fuzz::CutPoint(bytes), reference);
        fuzz::Require(DecodeAll(codePage, sibling) == text);
        fuzz::CheckEncode(codePage, fuzz::Units(bytes), fuzz::CutPoint(bytes), reference);
    }

    CheckStraight(bytes, straight::MaxBytesShiftJisToJis(size), &straight::ShiftJisToJis, reference::DecodeCp932,
                  reference::EncodeJis50220);
    CheckStraight(bytes, straight::MaxBytesJisToShiftJis(size), &straight::JisToShiftJis, reference::DecodeJis50220,
                  reference::EncodeCp932);
    CheckStraight(bytes, straight::MaxBytesToUtf8(size), &straight::ShiftJisToUtf8, reference::DecodeCp932,
                  reference::EncodeUtf8);
    CheckStraight(bytes, straight::MaxBytesToUtf8(size), &straight::JisToUtf8, reference::DecodeJis50220,
                  reference::EncodeUtf8);
    return 0;
}
