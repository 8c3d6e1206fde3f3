#include "engine/dictionary/DictionaryRules.h"

#include "engine/codec/AnsiReduction.h"
#include "engine/codec/Cp932.h"
#include "engine/codec/Encoding.h"
#include "engine/io/HeapTuning.h"
#include "engine/kernels/TextKernels.h"

#include <algorithm>
#include <array>
#include <memory>

namespace karvo {

namespace {

// Groups up to this many distinct translations are searched one by one; bigger ones use a table.
constexpr std::size_t kLinearSearchLimit = 16;
// The copies of a group's translations are kept in blocks of this many units.
constexpr std::size_t kBlockUnits = std::size_t {1} << 16;

} // namespace

char16_t* ConvertEntryLine(std::u16string_view line, char16_t* d, LossLog* loss)
{
    const auto& reduced = AnsiReduction().reduced;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char16_t c = line[i];
        if (c == u'\t') {
            d = std::copy(kEntrySeparator.begin(), kEntrySeparator.end(), d);
        } else {
            const char16_t r = reduced[c];
            if (r != c) [[unlikely]]
                NoteReduced(loss, static_cast<std::ptrdiff_t>(i), c, r);
            *d++ = r;
        }
    }
    return d;
}

char* WriteReducedLine(std::u16string_view line, char* d, LossLog* loss)
{
    static_assert(kAnsiCodePage == CodePage::ShiftJis, "a TAB is one byte, never part of another character");
    const AnsiTables& tables = AnsiReduction();
    // The code of each unit that comes back as itself, 0 for the others, in the form the vector loop
    // takes (one entry more, read and not used).
    static const auto faithful = [&tables] {
        auto codes = std::make_unique<std::array<std::uint16_t, 0x10000 + 1>>();
        for (std::size_t unit = 0; unit < 0x10000; ++unit)
            (*codes)[unit] = tables.written[unit] == kLossy ? 0 : tables.written[unit];
        (*codes)[0x10000] = 0;
        return codes;
    }();
    auto* out = reinterpret_cast<std::uint8_t*>(d);
    for (std::size_t i = 0; i < line.size();) {
        const kernels::ReadWritten run =
            kernels::EncodeByTable(line.data() + i, line.size() - i, faithful->data(), /*singles=*/true, out);
        i += run.read;
        out += run.written;
        if (i == line.size())
            break;
        // A unit that the code page does not hold as itself.
        const char16_t c = line[i];
        const char16_t r = tables.reduced[c];
        NoteReduced(loss, static_cast<std::ptrdiff_t>(i), c, r);
        out = reinterpret_cast<std::uint8_t*>(PutCode(reinterpret_cast<char*>(out), tables.code[r]));
        ++i;
    }
    return reinterpret_cast<char*>(out);
}

std::u16string ConvertEntryLine(std::u16string_view line, LossLog* loss)
{
    const std::size_t tabs = static_cast<std::size_t>(std::count(line.begin(), line.end(), u'\t'));
    std::u16string out(line.size() + tabs * (kEntrySeparator.size() - 1), u'\0');
    ConvertEntryLine(line, out.data(), loss);
    return out;
}

namespace {

// The first separator in `line`, or npos. A search of its own: it runs once for every line, and
// looking at the unit under the separator's last place skips five units at a time wherever that
// unit is neither a space nor a slash. In the ANSI code page's bytes the same search finds the
// same place: a space or a slash is never the second byte of a character there.
template <class Char>
std::size_t FindSeparator(std::basic_string_view<Char> line)
{
    static_assert(kEntrySeparator == u" /// ");
    const Char* const s = line.data();
    const std::size_t n = line.size();
    std::size_t i = 0;
    while (i + 5 <= n) {
        const Char last = s[i + 4];
        if (last == ' ') {
            if (s[i] == ' ' && s[i + 1] == '/' && s[i + 2] == '/' && s[i + 3] == '/')
                return i;
            i += 4;
        } else {
            i += last == '/' ? 1 : 5;
        }
    }
    return std::basic_string_view<Char>::npos;
}

} // namespace

Entry SplitEntry(std::u16string_view convertedLine)
{
    const std::size_t found = FindSeparator(convertedLine);
    if (found == std::u16string_view::npos)
        return {{}, convertedLine.substr(std::min(kEntrySeparator.size() - 1, convertedLine.size()))};
    return {convertedLine.substr(0, found), convertedLine.substr(found + kEntrySeparator.size())};
}

ReducedEntry SplitEntry(std::string_view reducedLine)
{
    const std::size_t tab = reducedLine.find('\t');
    const std::string_view beforeTab = reducedLine.substr(0, tab);
    const std::size_t found = FindSeparator(beforeTab);
    if (found != std::string_view::npos)
        return {reducedLine.substr(0, found), {}, reducedLine.substr(found + kEntrySeparator.size())};
    if (tab != std::string_view::npos) {
        constexpr std::string_view kOpening = " ///";
        if (beforeTab.ends_with(kOpening))
            return {beforeTab.substr(0, tab - kOpening.size()), "/// ", reducedLine.substr(tab + 1)};
        return {beforeTab, {}, reducedLine.substr(tab + 1)};
    }
    // From the fifth character: a lead byte and the byte after it are one.
    std::size_t at = 0;
    for (std::size_t skipped = 0; skipped < kEntrySeparator.size() - 1 && at < reducedLine.size(); ++skipped)
        at += cp932::IsLeadByte(static_cast<std::uint8_t>(reducedLine[at])) ? 2 : 1;
    return {{}, {}, reducedLine.substr(std::min(at, reducedLine.size()))};
}

template <class Char>
bool BasicDistinctTranslations<Char>::Add(View translation, bool lasting)
{
    if (slots_.empty()) {
        for (const View item : items_)
            if (item == translation)
                return false;
        items_.push_back(Keep(translation, lasting));
        if (items_.size() > kLinearSearchLimit)
            Rehash(64);
        return true;
    }
    std::size_t slot = hash_(translation) & (slots_.size() - 1);
    while (slots_[slot] != kEmpty) {
        if (items_[slots_[slot]] == translation)
            return false;
        slot = (slot + 1) & (slots_.size() - 1);
    }
    slots_[slot] = static_cast<std::uint32_t>(items_.size());
    items_.push_back(Keep(translation, lasting));
    if (2 * items_.size() > slots_.size())
        Rehash(2 * slots_.size());
    return true;
}

template <class Char>
void BasicDistinctTranslations<Char>::Clear()
{
    if (items_.capacity() > 4096)
        std::vector<View>().swap(items_);
    items_.clear();
    std::vector<std::uint32_t>().swap(slots_);
    // One ordinary block stays for the next group; anything bigger goes.
    if (blocks_.size() > 1 || blockSize_ > kBlockUnits) {
        blocks_.clear();
        blockSize_ = 0;
    }
    blockUsed_ = 0;
}

template <class Char>
auto BasicDistinctTranslations<Char>::Keep(View translation, bool lasting) -> View
{
    if (lasting || translation.empty())
        return translation;
    if (blocks_.empty() || blockSize_ - blockUsed_ < translation.size()) {
        blockSize_ = std::max(kBlockUnits, translation.size());
        blocks_.push_back(std::make_unique_for_overwrite<Char[]>(blockSize_));
        heap::AdviseHugePages(blocks_.back().get(), blockSize_ * sizeof(Char));
        blockUsed_ = 0;
    }
    Char* const copy = blocks_.back().get() + blockUsed_;
    std::copy(translation.begin(), translation.end(), copy);
    blockUsed_ += translation.size();
    return {copy, translation.size()};
}

template <class Char>
void BasicDistinctTranslations<Char>::Rehash(std::size_t size)
{
    slots_.assign(size, kEmpty);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        std::size_t slot = hash_(items_[i]) & (size - 1);
        while (slots_[slot] != kEmpty)
            slot = (slot + 1) & (size - 1);
        slots_[slot] = static_cast<std::uint32_t>(i);
    }
}

template class BasicDistinctTranslations<char16_t>;
template class BasicDistinctTranslations<char>;

} // namespace karvo
