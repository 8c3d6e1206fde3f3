/*
 * Each encoding holds just a code page number; conversions go to the codec functions and the
 * byte-order mark comes from the code page table.
 */
#include "engine/codec/Encoding.h"

#include "engine/codec/CodePages.h"

namespace karvo {

std::unique_ptr<TEncoding> TEncoding::GetEncoding(karvo::CodePage codePage)
{
    // Plain new, because std::make_unique cannot reach the private constructor.
    return std::unique_ptr<TEncoding>(new TEncoding(CodePageRowOf(codePage).codePage));
}

const TEncoding& TEncoding::GetDefault()
{
    return GetANSI();
}

const TEncoding& TEncoding::GetANSI()
{
    // Built once, on the first call, even when threads race to it.
    static const TEncoding ansi(kAnsiCodePage);
    return ansi;
}

const TEncoding& TEncoding::GetUTF8()
{
    static const TEncoding utf8(CodePage::Utf8);
    return utf8;
}

const TEncoding& TEncoding::GetUnicode()
{
    static const TEncoding utf16le(CodePage::Utf16Le);
    return utf16le;
}

const TEncoding& TEncoding::GetBigEndianUnicode()
{
    static const TEncoding utf16be(CodePage::Utf16Be);
    return utf16be;
}

std::string_view TEncoding::GetPreamble() const
{
    return CodePageRowOf(codePage_).byteOrderMark;
}

std::u16string TEncoding::GetString(std::string_view bytes) const
{
    // Nothing is kept between calls, so a character split across two is not rejoined; NewDecoder
    // serves chunked input.
    return DecodeAll(codePage_, bytes);
}

std::string TEncoding::GetBytes(std::u16string_view text) const
{
    return EncodeAll(codePage_, text);
}

} // namespace karvo
