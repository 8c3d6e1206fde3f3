/*
 * Picks a decoder or encoder by code page number and hands the caller a new object. The
 * whole-string functions build on these factories, so an unsupported number makes them throw too.
 */
#include "engine/Codec.h"

#include "engine/Cp932.h"
#include "engine/Exceptions.h"
#include "engine/Jis50220.h"
#include "engine/Utf.h"

namespace karvo {

namespace {

// Being noreturn lets the factories' default branches end without a return value.
[[noreturn]] void ThrowInvalidCodePage()
{
    throw EEncodingError("コード ページが無効です");
}

} // namespace

// Keep these cases in step with both factories: a number accepted only here would still make them
// throw.
bool IsSupportedCodePage(int codePage)
{
    switch (codePage) {
    case 1200:
    case 1201:
    case 65001:
    case 932:
    case 50220: return true;
    default: return false;
    }
}

std::unique_ptr<Decoder> MakeDecoder(int codePage)
{
    switch (codePage) {
    case 1200: return std::make_unique<Utf16Decoder>(false);
    // True selects big-endian byte order, false little-endian.
    case 1201: return std::make_unique<Utf16Decoder>(true);
    case 65001: return std::make_unique<Utf8Decoder>();
    case 932: return std::make_unique<Cp932Decoder>();
    case 50220: return std::make_unique<Jis50220Decoder>();
    default: ThrowInvalidCodePage();
    }
}

std::unique_ptr<Encoder> MakeEncoder(int codePage)
{
    switch (codePage) {
    case 1200: return std::make_unique<Utf16Encoder>(false);
    case 1201: return std::make_unique<Utf16Encoder>(true);
    case 65001: return std::make_unique<Utf8Encoder>();
    case 932: return std::make_unique<Cp932Encoder>();
    case 50220: return std::make_unique<Jis50220Encoder>();
    default: ThrowInvalidCodePage();
    }
}

std::u16string DecodeAll(int codePage, std::string_view bytes)
{
    std::u16string text;
    // Passing true marks the end of input, so a trailing 932 lead byte such as 81 becomes the
    // unmapped character instead of being held for more bytes.
    MakeDecoder(codePage)->Decode(bytes, true, text);
    return text;
}

std::string EncodeAll(int codePage, std::u16string_view text)
{
    std::string bytes;
    MakeEncoder(codePage)->Encode(text, true, bytes);
    return bytes;
}

} // namespace karvo
