/*
 * Pairs each code page with its whole-buffer decoder and encoder, so that a test can pick the
 * reference by code page alone. The two UTF-16 entries fix the byte order through small lambdas,
 * and the three JIS entries share one decoder and differ only in how they encode.
 */
#include "tests/reference/ReferenceCodecs.h"

namespace karvo::reference {

const ReferenceCodec* ReferenceFor(CodePage codePage)
{
    static const ReferenceCodec references[] = {
        {CodePage::Utf16Le, [](std::string_view bytes) { return DecodeUtf16(bytes, false); },
         [](std::u16string_view text) { return EncodeUtf16(text, false); }},
        {CodePage::Utf16Be, [](std::string_view bytes) { return DecodeUtf16(bytes, true); },
         [](std::u16string_view text) { return EncodeUtf16(text, true); }},
        {CodePage::Utf8, &DecodeUtf8, &EncodeUtf8},
        {CodePage::ShiftJis, &DecodeCp932, &EncodeCp932},
        {CodePage::Jis, &DecodeJis50220, &EncodeJis50220},
        {CodePage::JisKanaByEscape, &DecodeJis50220, &EncodeJis50221},
        {CodePage::JisKanaByShift, &DecodeJis50220, &EncodeJis50222},
        {CodePage::EucJp, &DecodeCp51932, &EncodeCp51932},
    };
    for (const ReferenceCodec& reference : references) {
        if (reference.codePage == codePage)
            return &reference;
    }
    // The table is static, so a pointer returned above stays valid.
    return nullptr;
}

} // namespace karvo::reference
