// Code page 50220: any bytes decode without fault, the same whole or in pieces, and what they give
// survives a trip through the encoder, half-width katakana coming back full-width. The same bytes
// read as Shift-JIS go straight into JIS, where they may, as the two codecs take them.

#include "engine/Cp932.h"
#include "engine/Jis50220.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>

namespace {

char16_t FullWidth(char16_t c)
{
    static const std::u16string_view half = u"｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝﾞﾟ";
    static const std::u16string_view full = u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテト"
                                            u"ナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
    const auto at = half.find(c);
    return at == std::u16string_view::npos ? c : full[at];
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

    std::string straight(jis50220::MaxJisOfShiftJis(size), '\0');
    if (const auto done = jis50220::ShiftJisToJis(bytes, reinterpret_cast<std::uint8_t*>(straight.data()))) {
        straight.resize(done->written);
        const std::u16string read = reference::DecodeCp932(bytes);
        fuzz::Require(straight == reference::EncodeJis50220(read));
        fuzz::Require(done->units == read.size());
        fuzz::Require(done->lineFeeds == static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), '\n')));
    }
    return 0;
}
