/*
 * Holds the table of code pages and the lookups over it. Each row ties a code page to its names,
 * its byte-order mark, the makers of its codecs and its rule for cutting a text into blocks. The
 * lookups scan the rows in order, and those for a number or a typed name return a pointer into the
 * table, or null when nothing matches. The table is constant and lives as long as the program, so
 * rows, names and spans taken from it stay valid.
 */
#include "engine/codec/CodePages.h"

#include "engine/codec/Codec.h"
#include "engine/codec/Cp51932.h"
#include "engine/codec/Cp932.h"
#include "engine/codec/Jis50220.h"
#include "engine/codec/Utf.h"
#include "engine/io/Exceptions.h"

#include <algorithm>
#include <charconv>

namespace karvo {

namespace {

// The other names people type, beside each code page's own name and number: Windows' "cp" names,
// the names of the IANA registry and of iconv that mean the same code page, and the usual
// shortenings.
constexpr std::string_view kUtf16LeAliases[] = {"utf-16", "utf16le", "utf16", "cp1200"};
// "utf-16be" needs no entry, since it equals the row's name once case is ignored.
constexpr std::string_view kUtf16BeAliases[] = {"utf16be", "cp1201"};
constexpr std::string_view kUtf8Aliases[] = {"utf8", "cp65001"};
// "shift_jis" has to be listed because only letter case is folded: an underscore does not match
// the hyphen in "Shift-JIS".
constexpr std::string_view kShiftJisAliases[] = {"shift_jis", "sjis", "cp932", "windows-31j", "ms932"};
constexpr std::string_view kJisAliases[] = {"iso-2022-jp", "cp50220"};
constexpr std::string_view kJisKanaByEscapeAliases[] = {"csiso2022jp", "cp50221"};
constexpr std::string_view kJisKanaByShiftAliases[] = {"cp50222"};
constexpr std::string_view kEucJpAliases[] = {"eucjp", "cp51932"};

// In the order the command line lists them.
constexpr CodePageRow kCodePages[] = {
    {
        .codePage = CodePage::Utf16Le,
        .name = "UTF-16LE",
        .aliases = kUtf16LeAliases,
        .byteOrderMark = "\xFF\xFE",
        .makeDecoder = []() -> std::unique_ptr<Decoder> { return std::make_unique<Utf16Decoder>(false); },
        .makeEncoder = []() -> std::unique_ptr<Encoder> { return std::make_unique<Utf16Encoder>(false); },
        .lastNeutralCut = [](std::string_view bytes) { return utf16::LastNeutralCut(bytes, false); },
    },
    {
        .codePage = CodePage::Utf16Be,
        .name = "UTF-16BE",
        .aliases = kUtf16BeAliases,
        .byteOrderMark = "\xFE\xFF",
        .makeDecoder = []() -> std::unique_ptr<Decoder> { return std::make_unique<Utf16Decoder>(true); },
        .makeEncoder = []() -> std::unique_ptr<Encoder> { return std::make_unique<Utf16Encoder>(true); },
        .lastNeutralCut = [](std::string_view bytes) { return utf16::LastNeutralCut(bytes, true); },
    },
    {
        .codePage = CodePage::Utf8,
        .name = "UTF-8",
        .aliases = kUtf8Aliases,
        .byteOrderMark = "\xEF\xBB\xBF",
        .makeDecoder = []() -> std::unique_ptr<Decoder> { return std::make_unique<Utf8Decoder>(); },
        .makeEncoder = []() -> std::unique_ptr<Encoder> { return std::make_unique<Utf8Encoder>(); },
        .lastNeutralCut = &utf8::LastNeutralCut,
    },
    {
        .codePage = CodePage::ShiftJis,
        .name = "Shift-JIS",
        .aliases = kShiftJisAliases,
        .byteOrderMark = {},
        .makeDecoder = []() -> std::unique_ptr<Decoder> { return std::make_unique<Cp932Decoder>(); },
        .makeEncoder = []() -> std::unique_ptr<Encoder> { return std::make_unique<Cp932Encoder>(); },
        .lastNeutralCut = &cp932::LastNeutralCut,
    },
    {
        .codePage = CodePage::Jis,
        .name = "JIS",
        .aliases = kJisAliases,
        .byteOrderMark = {},
        .makeDecoder = []() -> std::unique_ptr<Decoder> { return std::make_unique<Jis50220Decoder>(); },
        .makeEncoder = []() -> std::unique_ptr<Encoder> { return std::make_unique<Jis50220Encoder>(); },
        .lastNeutralCut = &jis50220::LastNeutralCut,
    },
    {
        .codePage = CodePage::JisKanaByEscape,
        .name = "JIS-kana-ESC",
        .aliases = kJisKanaByEscapeAliases,
        .byteOrderMark = {},
        .makeDecoder = []() -> std::unique_ptr<Decoder> { return std::make_unique<Jis50220Decoder>(); },
        .makeEncoder = []() -> std::unique_ptr<Encoder> {
            // The three JIS rows share one decoder and one cutting rule, and differ only in how
            // their encoder writes half-width katakana.
            return std::make_unique<Jis50220Encoder>(JisHalfWidthKana::ByEscape);
        },
        .lastNeutralCut = &jis50220::LastNeutralCut,
    },
    {
        .codePage = CodePage::JisKanaByShift,
        .name = "JIS-kana-SO",
        .aliases = kJisKanaByShiftAliases,
        .byteOrderMark = {},
        .makeDecoder = []() -> std::unique_ptr<Decoder> { return std::make_unique<Jis50220Decoder>(); },
        .makeEncoder = []() -> std::unique_ptr<Encoder> {
            return std::make_unique<Jis50220Encoder>(JisHalfWidthKana::ByShift);
        },
        .lastNeutralCut = &jis50220::LastNeutralCut,
    },
    {
        .codePage = CodePage::EucJp,
        .name = "EUC-JP",
        .aliases = kEucJpAliases,
        .byteOrderMark = {},
        .makeDecoder = []() -> std::unique_ptr<Decoder> { return std::make_unique<Cp51932Decoder>(); },
        .makeEncoder = []() -> std::unique_ptr<Encoder> { return std::make_unique<Cp51932Encoder>(); },
        .lastNeutralCut = &cp51932::LastNeutralCut,
    },
};

// ASCII letters compared without their case; names are ASCII.
bool SameName(std::string_view a, std::string_view b)
{
    // Independent of the locale: "S" becomes "s", and any byte outside A to Z stays as it is.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    // The sizes must be compared first, because std::equal reads as many characters from b as a
    // has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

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

// A linear scan is enough for so short a table. Any integer cast to CodePage may be passed, since
// a value without a row simply ends the loop.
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
    // Callers use the reference unchecked, so a missing row has to end in an exception here.
    if (row == nullptr)
        throw EEncodingError();
    return *row;
}

std::string_view CodePageName(CodePage codePage)
{
    const CodePageRow* row = FindCodePage(codePage);
    return row != nullptr ? row->name : std::string_view();
}

// Tries the text as a number first, then as a name or alias. A text that is wholly a number never
// reaches the names, so "1234" gives null straight away.
const CodePageRow* FindCodePageNamed(std::string_view text)
{
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole text must be digits, with at most a leading minus: "932" stops at its end and
    // finds Shift-JIS, while "932x" stops at the "x" and goes on to the names. A number too large
    // for int also falls through, and matches no name there. Leading spaces or a plus sign are not
    // accepted.
    if (!text.empty() && error == std::errc() && end == text.data() + text.size())
        return FindCodePage(static_cast<CodePage>(number));
    // No name or alias occurs in two rows, so the order of the rows does not affect the result. A
    // new alias has to keep it so, or the earlier row would win.
    for (const CodePageRow& row : kCodePages) {
        if (SameName(text, row.name) ||
            std::ranges::any_of(row.aliases, [&](std::string_view alias) { return SameName(text, alias); }))
            return &row;
    }
    return nullptr;
}

} // namespace karvo
