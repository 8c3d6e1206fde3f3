#include "engine/codec/CodePages.h"

#include "engine/codec/Codec.h"
#include "engine/codec/Cp932.h"
#include "engine/codec/Jis50220.h"
#include "engine/codec/Utf.h"
#include "engine/io/Exceptions.h"

namespace karvo {

namespace {

// In the order the command line lists them.
constexpr CodePageRow kCodePages[] = {
    {
        .codePage = CodePage::Utf16Le,
        .name = "UTF-16LE",
        .aliases = {},
        .byteOrderMark = "\xFF\xFE",
        .makeDecoder = []() -> std::unique_ptr<Decoder> { return std::make_unique<Utf16Decoder>(false); },
        .makeEncoder = []() -> std::unique_ptr<Encoder> { return std::make_unique<Utf16Encoder>(false); },
        .lastNeutralCut = [](std::string_view bytes) { return utf16::LastNeutralCut(bytes, false); },
    },
    {
        .codePage = CodePage::Utf16Be,
        .name = "UTF-16BE",
        .aliases = {},
        .byteOrderMark = "\xFE\xFF",
        .makeDecoder = []() -> std::unique_ptr<Decoder> { return std::make_unique<Utf16Decoder>(true); },
        .makeEncoder = []() -> std::unique_ptr<Encoder> { return std::make_unique<Utf16Encoder>(true); },
        .lastNeutralCut = [](std::string_view bytes) { return utf16::LastNeutralCut(bytes, true); },
    },
    {
        .codePage = CodePage::Utf8,
        .name = "UTF-8",
        .aliases = {},
        .byteOrderMark = "\xEF\xBB\xBF",
        .makeDecoder = []() -> std::unique_ptr<Decoder> { return std::make_unique<Utf8Decoder>(); },
        .makeEncoder = []() -> std::unique_ptr<Encoder> { return std::make_unique<Utf8Encoder>(); },
        .lastNeutralCut = &utf8::LastNeutralCut,
    },
    {
        .codePage = CodePage::ShiftJis,
        .name = "Shift-JIS",
        .aliases = {},
        .byteOrderMark = {},
        .makeDecoder = []() -> std::unique_ptr<Decoder> { return std::make_unique<Cp932Decoder>(); },
        .makeEncoder = []() -> std::unique_ptr<Encoder> { return std::make_unique<Cp932Encoder>(); },
        .lastNeutralCut = &cp932::LastNeutralCut,
    },
    {
        .codePage = CodePage::Jis,
        .name = "JIS",
        .aliases = {},
        .byteOrderMark = {},
        .makeDecoder = []() -> std::unique_ptr<Decoder> { return std::make_unique<Jis50220Decoder>(); },
        .makeEncoder = []() -> std::unique_ptr<Encoder> { return std::make_unique<Jis50220Encoder>(); },
        .lastNeutralCut = &jis50220::LastNeutralCut,
    },
};

} // namespace

std::span<const CodePageRow> CodePageTable()
{
    return kCodePages;
}

std::vector<CodePage> AllCodePages()
{
    std::vector<CodePage> codePages;
    for (const CodePageRow& row : kCodePages)
        codePages.push_back(row.codePage);
    return codePages;
}

const CodePageRow* FindCodePage(CodePage codePage)
{
    for (const CodePageRow& row : kCodePages) {
        if (row.codePage == codePage)
            return &row;
    }
    return nullptr;
}

const CodePageRow& CodePageRowOf(CodePage codePage)
{
    const CodePageRow* row = FindCodePage(codePage);
    if (row == nullptr)
        throw EEncodingError();
    return *row;
}

std::string_view CodePageName(CodePage codePage)
{
    const CodePageRow* row = FindCodePage(codePage);
    return row != nullptr ? row->name : std::string_view();
}

} // namespace karvo
