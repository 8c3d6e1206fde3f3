#include "engine/TabConversion.h"

#include "engine/Codec.h"
#include "engine/FileIo.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace karvo {

namespace {

constexpr std::u16string_view kSeparator = u" /// ";
// Groups up to this size look for repeated translations one by one; bigger ones use a hash table.
constexpr int kLinearSearchLimit = 16;
// A group this long is probably one of very many lines (a file without TABs is one group).
constexpr std::size_t kBigGroup = 4096;

// What every UTF-16 code unit becomes on its way to the ANSI code page and back. The code page is
// a character-by-character mapping (a surrogate, paired or not, becomes one "?" per unit), so the
// table, made once with the codec itself, reduces a line exactly as converting it whole would.
const std::array<char16_t, 0x10000>& AnsiRoundTripTable() {
    static const auto table = [] {
        auto result = std::make_unique<std::array<char16_t, 0x10000>>();
        for (std::uint32_t unit = 0; unit < 0x10000; ++unit) {
            const char16_t c = static_cast<char16_t>(unit);
            const std::u16string back = DecodeAll(kAnsiCodePage, EncodeAll(kAnsiCodePage, std::u16string_view(&c, 1)));
            (*result)[unit] = back.size() == 1 ? back[0] : u'?';
        }
        return result;
    }();
    return *table;
}

// The line as the ANSI code page holds it, every TAB written as the separator.
std::u16string ReduceLine(std::u16string_view line, const std::array<char16_t, 0x10000>& table) {
    std::size_t tabs = 0;
    for (char16_t c : line) tabs += c == u'\t';
    std::u16string out(line.size() + tabs * (kSeparator.size() - 1), u'\0');
    char16_t* d = out.data();
    for (char16_t c : line) {
        if (c == u'\t') {
            d = std::copy(kSeparator.begin(), kSeparator.end(), d);
        } else {
            *d++ = table[c];
        }
    }
    return out;
}

void AppendTranslation(std::u16string& line, std::u16string_view translation) {
    if (translation.empty()) return;
    line += translation;
    line += u',';
}

// Reports progress at most once per percent.
class PhaseProgress {
public:
    PhaseProgress(const ProgressFn& progress, std::string_view phase, std::size_t total)
        : progress_(progress), phase_(phase), total_(total) {
        if (progress_) progress_(phase_, 0);
    }
    void Step(std::size_t done) {
        if (!progress_ || total_ == 0 || done < next_) return;
        const int percent = static_cast<int>(done * 100 / total_);
        if (percent > reported_ && percent < 100) {
            reported_ = percent;
            progress_(phase_, percent);
        }
        next_ = (static_cast<std::size_t>(reported_) + 1) * total_ / 100;
    }
    void Done() {
        if (progress_) progress_(phase_, 100);
    }

private:
    const ProgressFn& progress_;
    std::string_view phase_;
    std::size_t total_;
    std::size_t next_ = 0;
    int reported_ = 0;
};

// Which entries are the first of their value: the same answer as comparing each entry with all
// before it, found through a table of entry indexes (open addressing) in time linear in the
// number of entries and in four bytes a slot, however big a group grows.
std::vector<bool> FirstOccurrences(const std::vector<std::u16string>& items) {
    constexpr std::uint32_t kEmpty = UINT32_MAX;
    std::vector<bool> first(items.size());
    const std::size_t mask = std::bit_ceil(items.size() * 2) - 1;
    std::vector<std::uint32_t> slots(mask + 1, kEmpty);
    const std::hash<std::u16string_view> hash;
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::size_t slot = hash(items[i]) & mask;
        while (slots[slot] != kEmpty && items[slots[slot]] != items[i]) slot = (slot + 1) & mask;
        if (slots[slot] == kEmpty) {
            slots[slot] = static_cast<std::uint32_t>(i);
            first[i] = true;
        }
    }
    return first;
}

} // namespace

bool TabConverter::Convert(const std::string& inputName, const std::string& outputName, int sortIndex,
                           int mergeIndex, const ProgressFn& progress) {
    if (!FileExists(inputName)) return false;

    // Whatever an earlier run left is of no use and only adds to the peak.
    StrListTmp2.TakeLines();
    StrListTmp3.TakeLines();

    if (progress) progress("reading", 0);
    StrListTmp1.LoadFromFile(inputName);
    if (progress) progress("reading", 100);

    ConvertLoadedLines(sortIndex == 0, mergeIndex == 0, progress);

    if (progress) progress("writing", 0);
    StrListTmp3.SaveToFile(outputName);
    if (progress) progress("writing", 100);
    return true;
}

void TabConverter::ConvertLoadedLines(bool sort, bool merge, const ProgressFn& progress) {
    // StrListTmp2 takes the converted lines in input order and must not be in sorted mode for that.
    StrListTmp2.SetSorted(false);
    StrListTmp2.Clear();
    {
        // Each input line is replaced by its converted line where it stands, and the whole array
        // then becomes StrListTmp2's: the input and the converted lines are never both held whole.
        std::vector<std::u16string> lines = StrListTmp1.TakeLines();
        const auto& table = AnsiRoundTripTable();
        PhaseProgress phase(progress, "converting", lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            lines[i] = ReduceLine(lines[i], table);
            phase.Step(i + 1);
        }
        StrListTmp2.SetLines(std::move(lines));
        phase.Done();
    }

    if (sort) {
        PhaseProgress phase(progress, "sorting", 1);
        StrListTmp2.SetSorted(true);
        // Leave sorted mode at once: the copy below must not inherit it, nor may a later run add to it.
        StrListTmp2.SetSorted(false);
        phase.Done();
    }

    StrListTmp3.SetSorted(false);
    if (!merge) {
        // A copy of StrListTmp2 that takes its lines over; StrListTmp2 is scratch and not read again.
        StrListTmp3.AssignTaking(StrListTmp2);
        return;
    }

    StrListTmp3.Clear();
    StrListYomi.Clear();
    StrListYaku.Clear();
    StrListYakuAll.Clear();

    // Writes the pending group: its first headword, the separator, and its distinct non-empty
    // translations in order of first occurrence joined by ",". The join ends every non-empty
    // result with ","; exactly that one goes.
    const auto writeGroup = [&] {
        const std::u16string& headword = StrListYomi.Strings(0);
        std::u16string line;
        const int count = StrListYaku.Count();
        if (count <= kLinearSearchLimit) {
            // A handful of translations: a plain search is the quickest way to the same result.
            for (int i = 0; i < count; ++i) {
                const std::u16string& translation = StrListYaku.Strings(i);
                bool known = false;
                for (int j = 0; j < StrListYakuAll.Count() && !known; ++j) known = StrListYakuAll.Strings(j) == translation;
                if (!known) StrListYakuAll.Add(translation);
            }
            std::size_t length = headword.size() + kSeparator.size();
            for (int i = 0; i < StrListYakuAll.Count(); ++i) length += StrListYakuAll.Strings(i).size() + 1;
            line.reserve(length);
            line += headword;
            line += kSeparator;
            for (int i = 0; i < StrListYakuAll.Count(); ++i) AppendTranslation(line, StrListYakuAll.Strings(i));
        } else {
            // A big group (a file without TABs is one group of every line) must not turn quadratic,
            // nor be held twice: its translations move into StrListYakuAll and are let go one by
            // one as they are joined.
            std::vector<std::u16string> translations = StrListYaku.TakeLines();
            const std::vector<bool> first = FirstOccurrences(translations);
            StrListYakuAll.Reserve(static_cast<int>(std::count(first.begin(), first.end(), true)));
            for (std::size_t i = 0; i < translations.size(); ++i) {
                if (first[i]) StrListYakuAll.Add(std::move(translations[i]));
                std::u16string().swap(translations[i]);
            }
            std::vector<std::u16string>().swap(translations);
            std::vector<std::u16string> distinct = StrListYakuAll.TakeLines();
            std::size_t length = headword.size() + kSeparator.size();
            for (const auto& translation : distinct) length += translation.size() + 1;
            line.reserve(length);
            AdviseHugePages(line.data(), line.capacity() * sizeof(char16_t));
            line += headword;
            line += kSeparator;
            for (auto& translation : distinct) {
                AppendTranslation(line, translation);
                std::u16string().swap(translation);
            }
        }
        if (line.size() > headword.size() + kSeparator.size() && line.back() == u',') line.pop_back();
        StrListTmp3.Add(std::move(line));

        StrListYomi.Clear();
        StrListYaku.Clear();
        StrListYakuAll.Clear();
    };

    std::vector<std::u16string> lines = StrListTmp2.TakeLines();
    StrListTmp3.Reserve(static_cast<int>(lines.size()));
    PhaseProgress phase(progress, "merging", lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::u16string& line = lines[i];
        // Headword: the text before the first separator (none: empty). Translation: the text after
        // it; without a separator the line from its fifth character, as if it stood at position 0.
        const std::size_t found = line.find(kSeparator);
        const std::u16string_view headword =
            std::u16string_view(line).substr(0, found == std::u16string::npos ? 0 : found);
        const std::size_t translationStart =
            found == std::u16string::npos ? kSeparator.size() - 1 : found + kSeparator.size();

        // All headwords of a group are equal, so the group's first one stands for the previous
        // headword, and it is the only one a group's output needs.
        if (StrListYomi.Count() > 0 && headword != StrListYomi.Strings(0)) writeGroup();
        if (StrListYomi.Count() == 0) StrListYomi.Add(std::u16string(headword));

        // The line's own storage becomes the translation: no copy of the bulk of the text.
        line.erase(0, std::min(translationStart, line.size()));
        // A group that grows big may take every line left: room for them all at once spares the
        // copies of growing step by step.
        if (StrListYaku.Count() == kBigGroup) StrListYaku.Reserve(static_cast<int>(kBigGroup + lines.size() - i));
        StrListYaku.Add(std::move(line));
        phase.Step(i + 1);
    }
    std::vector<std::u16string>().swap(lines);
    if (StrListYomi.Count() > 0) writeGroup();
    phase.Done();
}

} // namespace karvo
