#include "engine/dictionary/DictionaryRules.h"

#include "engine/codec/AnsiReduction.h"
#include "engine/codec/Cp932.h"
#include "engine/codec/Encoding.h"
#include "engine/io/HeapTuning.h"

#include <algorithm>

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

char* WriteEntryLine(std::u16string_view line, char* d, LossLog* loss)
{
    static_assert(kAnsiCodePage == CodePage::ShiftJis, "a TAB is one byte, the separator's five bytes ASCII");
    const AnsiTables& tables = AnsiReduction();
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char16_t c = line[i];
        if (c == u'\t') {
            d = std::copy(kEntrySeparator.begin(), kEntrySeparator.end(), d);
            continue;
        }
        const std::uint16_t code = tables.written[c];
        if (code < kLossy) {
            *d++ = static_cast<char>(code);
        } else if (code > kLossy) {
            d[0] = static_cast<char>(code >> 8);
            d[1] = static_cast<char>(code);
            d += 2;
        } else {
            const char16_t r = tables.reduced[c];
            NoteReduced(loss, static_cast<std::ptrdiff_t>(i), c, r);
            d = PutCode(d, tables.code[r]);
        }
    }
    return d;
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

BasicEntry<char> SplitEntry(std::string_view writtenLine)
{
    const std::size_t found = FindSeparator(writtenLine);
    if (found != std::string_view::npos)
        return {writtenLine.substr(0, found), writtenLine.substr(found + kEntrySeparator.size())};
    // From the fifth character: a lead byte and the byte after it are one.
    std::size_t at = 0;
    for (std::size_t skipped = 0; skipped < kEntrySeparator.size() - 1 && at < writtenLine.size(); ++skipped)
        at += cp932::IsLeadByte(static_cast<std::uint8_t>(writtenLine[at])) ? 2 : 1;
    return {{}, writtenLine.substr(std::min(at, writtenLine.size()))};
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
