#include "engine/dictionary/DictionaryRules.h"

#include "engine/codec/AnsiReduction.h"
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
// unit is neither a space nor a slash.
std::size_t FindSeparator(std::u16string_view line)
{
    static_assert(kEntrySeparator == u" /// ");
    const char16_t* const s = line.data();
    const std::size_t n = line.size();
    std::size_t i = 0;
    while (i + 5 <= n) {
        const char16_t last = s[i + 4];
        if (last == u' ') {
            if (s[i] == u' ' && s[i + 1] == u'/' && s[i + 2] == u'/' && s[i + 3] == u'/')
                return i;
            i += 4;
        } else {
            i += last == u'/' ? 1 : 5;
        }
    }
    return std::u16string_view::npos;
}

} // namespace

Entry SplitEntry(std::u16string_view convertedLine)
{
    const std::size_t found = FindSeparator(convertedLine);
    if (found == std::u16string_view::npos)
        return {{}, convertedLine.substr(std::min(kEntrySeparator.size() - 1, convertedLine.size()))};
    return {convertedLine.substr(0, found), convertedLine.substr(found + kEntrySeparator.size())};
}

bool DistinctTranslations::Add(std::u16string_view translation, bool lasting)
{
    if (slots_.empty()) {
        for (const std::u16string_view item : items_)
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

void DistinctTranslations::Clear()
{
    if (items_.capacity() > 4096)
        std::vector<std::u16string_view>().swap(items_);
    items_.clear();
    std::vector<std::uint32_t>().swap(slots_);
    // One ordinary block stays for the next group; anything bigger goes.
    if (blocks_.size() > 1 || blockSize_ > kBlockUnits) {
        blocks_.clear();
        blockSize_ = 0;
    }
    blockUsed_ = 0;
}

std::u16string_view DistinctTranslations::Keep(std::u16string_view translation, bool lasting)
{
    if (lasting || translation.empty())
        return translation;
    if (blocks_.empty() || blockSize_ - blockUsed_ < translation.size()) {
        blockSize_ = std::max(kBlockUnits, translation.size());
        blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(blockSize_));
        heap::AdviseHugePages(blocks_.back().get(), blockSize_ * sizeof(char16_t));
        blockUsed_ = 0;
    }
    char16_t* const copy = blocks_.back().get() + blockUsed_;
    std::copy(translation.begin(), translation.end(), copy);
    blockUsed_ += translation.size();
    return {copy, translation.size()};
}

void DistinctTranslations::Rehash(std::size_t size)
{
    slots_.assign(size, kEmpty);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        std::size_t slot = hash_(items_[i]) & (size - 1);
        while (slots_[slot] != kEmpty)
            slot = (slot + 1) & (size - 1);
        slots_[slot] = static_cast<std::uint32_t>(i);
    }
}

} // namespace karvo
