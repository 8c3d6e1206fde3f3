#include "app/FileRoute.h"

#include "engine/codec/DetectCodePage.h"
#include "engine/io/Exceptions.h"
#include "engine/io/InputFile.h"
#include "settings/ConversionChoices.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace karvo {

namespace {

// The window's six conversions, items 0 to 5.
constexpr int kCodeItems = 6;
// Enough lines to tell a word list from a text that happens to hold a TAB or two.
constexpr int kSampleLines = 8;

// Whether each sampled line holds a TAB. `unitBytes` 2 reads UTF-16 (`bigEndian` or not) after its
// mark, 1 reads bytes: in every other code page here a TAB byte is a TAB.
bool FirstLinesHoldTabs(std::string_view text, bool complete, int unitBytes, bool bigEndian)
{
    const auto unitAt = [&](std::size_t at) -> std::uint16_t {
        const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
        if (unitBytes == 1)
            return byte(at);
        return bigEndian ? std::uint16_t(byte(at) << 8 | byte(at + 1)) : std::uint16_t(byte(at + 1) << 8 | byte(at));
    };
    int lines = 0;
    bool lineHasTab = false;
    bool lineHasText = false;
    const std::size_t end = text.size() - text.size() % unitBytes;
    for (std::size_t at = 0; at < end && lines < kSampleLines; at += unitBytes) {
        const std::uint16_t unit = unitAt(at);
        if (unit == '\r' || unit == '\n') {
            if (lineHasText) {
                if (!lineHasTab)
                    return false;
                ++lines;
            }
            lineHasTab = lineHasText = false;
            continue;
        }
        lineHasText = true;
        lineHasTab = lineHasTab || unit == '\t';
    }
    // A last line counts when the file ends there, or when it is all the sample holds.
    if (lineHasText && (complete || lines == 0)) {
        if (!lineHasTab)
            return false;
        ++lines;
    }
    return lines > 0;
}

// The one source code page of the items that can read the file, if there is one: a sure guess
// (a byte-order mark, an escape sequence that selects a JIS character set, bytes that read only
// one way) that one of the items reads, unless zero bytes say UTF-16 without a mark.
std::optional<CodePage> SureSource(const CodePageGuess& detected, std::string_view head)
{
    if (!detected.certain)
        return std::nullopt;
    const auto readByAnItem = [&](const ConversionItem& item) { return item.codePages.source == detected.codePage; };
    if (std::none_of(std::begin(kConversionItems), std::end(kConversionItems), readByAnItem))
        return std::nullopt;
    if (detected.codePage != CodePage::Utf16Le && head.find('\0') != std::string_view::npos)
        return std::nullopt;
    return detected.codePage;
}

int ItemFor(CodePage source, int currentItem)
{
    const bool current = currentItem >= 0 && currentItem < kCodeItems;
    if (current && CodePagesForItem(currentItem).source == source)
        return currentItem;
    int first = -1;
    for (int item = 0; item < kCodeItems; ++item) {
        const CodePagePair pair = CodePagesForItem(item);
        if (pair.source != source)
            continue;
        if (current && pair.target == CodePagesForItem(currentItem).target)
            return item;
        if (first < 0)
            first = item;
    }
    return first;
}

} // namespace

FileRoute RouteFile(std::string_view head, bool complete, int currentItem)
{
    const CodePageGuess guess = GuessCodePage(head, complete);
    const CodePage detected = guess.codePage;
    const bool utf16 = detected == CodePage::Utf16Le || detected == CodePage::Utf16Be;
    // Only UTF-16 needs its mark skipped: elsewhere a mark holds no TAB and no line end.
    if (FirstLinesHoldTabs(utf16 ? head.substr(2) : head, complete, utf16 ? 2 : 1, detected == CodePage::Utf16Be))
        return {Tool::Dictionary, std::nullopt};
    FileRoute route {Tool::Code, std::nullopt};
    if (const std::optional<CodePage> source = SureSource(guess, head); source.has_value()) {
        if (const int item = ItemFor(*source, currentItem); item >= 0)
            route.codeItem = item;
    }
    return route;
}

FileRoute RouteFile(const std::string& fileName, int currentItem)
{
    try {
        InputFile file = InputFile::OpenRegular(fileName);
        const std::string head = file.ReadAll(kDetectBytes);
        return RouteFile(std::string_view(head), head.size() < kDetectBytes, currentItem);
    } catch (const EFOpenError&) {
        // Converting it shows the same failure, in the window's own words.
        return {};
    }
}

} // namespace karvo
