/*
 * Builds encodings for a code page and passes conversions on to DecodeAll and EncodeAll with that
 * page. GetEncoding checks the page and gives the caller an object of its own, while the other
 * getters hand out shared ones.
 */
#include "engine/Encoding.h"

#include "engine/Exceptions.h"

namespace karvo {

std::unique_ptr<TEncoding> TEncoding::GetEncoding(int codePage)
{
    if (!IsSupportedCodePage(codePage))
        throw EEncodingError("コード ページが無効です");
    return std::unique_ptr<TEncoding>(new TEncoding(codePage));
}

const TEncoding& TEncoding::GetDefault()
{
    return GetANSI();
}

const TEncoding& TEncoding::GetANSI()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference
    // but must not free it.
    static const TEncoding ansi(kAnsiCodePage);
    return ansi;
}

const TEncoding& TEncoding::GetUTF8()
{
    static const TEncoding utf8(65001);
    return utf8;
}

const TEncoding& TEncoding::GetUnicode()
{
    static const TEncoding utf16le(1200);
    return utf16le;
}

const TEncoding& TEncoding::GetBigEndianUnicode()
{
    static const TEncoding utf16be(1201);
    return utf16be;
}

std::string_view TEncoding::GetPreamble() const
{
    switch (codePage_) {
    case 1200: return "\xFF\xFE";
    case 1201: return "\xFE\xFF";
    case 65001: return "\xEF\xBB\xBF";
    default: return {};
    }
}

std::u16string TEncoding::GetString(std::string_view bytes) const
{
    return DecodeAll(codePage_, bytes);
}

std::string TEncoding::GetBytes(std::u16string_view text) const
{
    return EncodeAll(codePage_, text);
}

} // namespace karvo
