#include "engine/codec/Codec.h"

#include "engine/codec/Cp932.h"
#include "engine/codec/Jis50220.h"
#include "engine/codec/Utf.h"
#include "engine/io/Exceptions.h"

namespace karvo {

namespace {

[[noreturn]] void ThrowInvalidCodePage()
{
    throw EEncodingError("コード ページが無効です");
}

} // namespace

bool IsSupportedCodePage(CodePage codePage)
{
    switch (codePage) {
    case CodePage::Utf16Le:
    case CodePage::Utf16Be:
    case CodePage::Utf8:
    case CodePage::ShiftJis:
    case CodePage::Jis: return true;
    default: return false;
    }
}

CodePage CodePageFromNumber(int number)
{
    const auto codePage = static_cast<CodePage>(number);
    if (!IsSupportedCodePage(codePage))
        ThrowInvalidCodePage();
    return codePage;
}

std::unique_ptr<Decoder> MakeDecoder(CodePage codePage)
{
    switch (codePage) {
    case CodePage::Utf16Le: return std::make_unique<Utf16Decoder>(false);
    case CodePage::Utf16Be: return std::make_unique<Utf16Decoder>(true);
    case CodePage::Utf8: return std::make_unique<Utf8Decoder>();
    case CodePage::ShiftJis: return std::make_unique<Cp932Decoder>();
    case CodePage::Jis: return std::make_unique<Jis50220Decoder>();
    default: ThrowInvalidCodePage();
    }
}

std::unique_ptr<Encoder> MakeEncoder(CodePage codePage)
{
    switch (codePage) {
    case CodePage::Utf16Le: return std::make_unique<Utf16Encoder>(false);
    case CodePage::Utf16Be: return std::make_unique<Utf16Encoder>(true);
    case CodePage::Utf8: return std::make_unique<Utf8Encoder>();
    case CodePage::ShiftJis: return std::make_unique<Cp932Encoder>();
    case CodePage::Jis: return std::make_unique<Jis50220Encoder>();
    default: ThrowInvalidCodePage();
    }
}

std::u16string DecodeAll(CodePage codePage, std::string_view bytes)
{
    std::u16string text;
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
