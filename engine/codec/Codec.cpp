/*
 * Looks code pages up in the shared table and builds their codecs; the whole-buffer helpers run a
 * fresh codec once.
 */
#include "engine/codec/Codec.h"

#include "engine/codec/CodePages.h"

namespace karvo {

bool IsSupportedCodePage(CodePage codePage)
{
    return FindCodePage(codePage) != nullptr;
}

CodePage CodePageFromNumber(int number)
{
    // The cast checks nothing; the row lookup rejects unknown numbers.
    return CodePageRowOf(static_cast<CodePage>(number)).codePage;
}

std::unique_ptr<Decoder> MakeDecoder(CodePage codePage)
{
    return CodePageRowOf(codePage).makeDecoder();
}

std::unique_ptr<Encoder> MakeEncoder(CodePage codePage)
{
    return CodePageRowOf(codePage).makeEncoder();
}

std::u16string DecodeAll(CodePage codePage, std::string_view bytes)
{
    std::u16string text;
    // With `last` true, a trailing 932 lead byte becomes U+30FB instead of vanishing with the
    // temporary decoder.
    MakeDecoder(codePage)->Decode(bytes, true, text);
    return text;
}

std::string EncodeAll(CodePage codePage, std::u16string_view text)
{
    std::string bytes;
    MakeEncoder(codePage)->Encode(text, true, bytes);
    return bytes;
}

} // namespace karvo
