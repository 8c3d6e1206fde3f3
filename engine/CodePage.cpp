/*
 * Turns a plain integer into a CodePage, throwing EEncodingError unless IsSupportedCodePage
 * accepts the cast value.
 */
#include "engine/CodePage.h"

#include "engine/Codec.h"
#include "engine/Exceptions.h"

namespace karvo {

CodePage CodePageFromNumber(int number)
{
    const auto codePage = static_cast<CodePage>(number);
    if (!IsSupportedCodePage(codePage))
        throw EEncodingError("コード ページが無効です");
    return codePage;
}

} // namespace karvo
