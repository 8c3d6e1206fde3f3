#include "engine/TabConversion.h"

#include "engine/ByteOrderMark.h"
#include "engine/Codec.h"
#include "engine/Encoding.h"
#include "engine/Exceptions.h"
#include "engine/FileIo.h"
#include "engine/HeapTuning.h"
#include "engine/InputFile.h"
#include "engine/LineCutter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace karvo {

namespace {

constexpr std::u16string_view kSeparator = u" /// ";
// Groups up to this size look for repeated translations one by one; bigger ones use a hash table.
constexpr int kLinearSearchLimit = 16;
// A group this long is probably one of very many lines (a file without TABs is one group).
constexpr std::size_t kBigGroup = 4096;

// In AnsiTables::written, a unit that the ANSI code page does not hold as itself: neither one byte
// nor two, so that writing it leaves the fast path.
constexpr std::uint16_t kLossy = 0x100;

// What every UTF-16 code unit becomes on its way to the ANSI code page and back, and the bytes it
// is written as. The code page is a character-by-character mapping (a surrogate, paired or not,
// becomes one "?" per unit), so these tables, made once with the codec itself, reduce and write a
// line exactly as converting it whole would.
struct AnsiTables {
    std::array<char16_t, 0x10000> reduced;      // the unit after the round trip
    std::array<std::uint16_t, 0x10000> code;    // the 932 code of a unit: one byte as 0x00XX, two as 0xLLTT
    std::array<std::uint16_t, 0x10000> written; // code, or kLossy when the unit does not come back as itself
};

const AnsiTables& Tables()
{
    static const auto tables = [] {
        auto result = std::make_unique<AnsiTables>();
        for (std::uint32_t unit = 0; unit < 0x10000; ++unit) {
            const char16_t c = static_cast<char16_t>(unit);
            const std::string bytes = EncodeAll(kAnsiCodePage, std::u16string_view(&c, 1));
            const std::u16string back = DecodeAll(kAnsiCodePage, bytes);
            result->reduced[unit] = back.size() == 1 ? back[0] : u'?';
            result->code[unit] = bytes.size() == 1
                                     ? static_cast<std::uint8_t>(bytes[0])
                                     : static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[0]) << 8 |
                                                                  static_cast<std::uint8_t>(bytes[1]));
        }
        for (std::uint32_t unit = 0; unit < 0x10000; ++unit)
            result->written[unit] = result->reduced[unit] == unit ? result->code[unit] : kLossy;
        return result;
    }();
    return *tables;
}

const std::array<char16_t, 0x10000>& AnsiRoundTripTable()
{
    return Tables().reduced;
}

// Notes a unit that the ANSI code page does not hold as itself, `at` units into the text.
void NoteReduced(LossLog* loss, std::ptrdiff_t at, char16_t unit, char16_t reduced)
{
    if (loss)
        loss->Note(reduced == u'?' ? LossKind::Unmappable : LossKind::BestFit, at, unit,
                   std::u16string_view(&reduced, 1));
}

// The line as the ANSI code page holds it, every TAB written as the separator. What is lost is
// noted in `loss`, if any, at its distance from the line's start.
std::u16string ReduceLine(std::u16string_view line, const std::array<char16_t, 0x10000>& table, LossLog* loss = nullptr)
{
    std::size_t tabs = 0;
    for (char16_t c : line)
        tabs += c == u'\t';
    std::u16string out(line.size() + tabs * (kSeparator.size() - 1), u'\0');
    char16_t* d = out.data();
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char16_t c = line[i];
        if (c == u'\t') {
            d = std::copy(kSeparator.begin(), kSeparator.end(), d);
        } else {
            const char16_t r = table[c];
            if (r != c) [[unlikely]]
                NoteReduced(loss, static_cast<std::ptrdiff_t>(i), c, r);
            *d++ = r;
        }
    }
    return out;
}

void AppendTranslation(std::u16string& line, std::u16string_view translation)
{
    if (translation.empty())
        return;
    line += translation;
    line += u',';
}

// Reports progress at most once per percent.
class PhaseProgress {
public:
    PhaseProgress(const ProgressFn& progress, std::string_view phase, std::size_t total)
        : progress_(progress), phase_(phase), total_(total)
    {
        ReportProgress(progress_, phase_, 0);
    }
    void Step(std::size_t done)
    {
        if (!progress_ || total_ == 0 || done < next_)
            return;
        const int percent = static_cast<int>(done * 100 / total_);
        if (percent > reported_ && percent < 100) {
            reported_ = percent;
            ReportProgress(progress_, phase_, percent);
        }
        next_ = (static_cast<std::size_t>(reported_) + 1) * total_ / 100;
    }
    void Done() { ReportProgress(progress_, phase_, 100); }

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
std::vector<bool> FirstOccurrences(const std::vector<std::u16string>& items)
{
    constexpr std::uint32_t kEmpty = UINT32_MAX;
    std::vector<bool> first(items.size());
    const std::size_t mask = std::bit_ceil(items.size() * 2) - 1;
    std::vector<std::uint32_t> slots(mask + 1, kEmpty);
    const std::hash<std::u16string_view> hash;
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::size_t slot = hash(items[i]) & mask;
        while (slots[slot] != kEmpty && items[slots[slot]] != items[i])
            slot = (slot + 1) & mask;
        if (slots[slot] == kEmpty) {
            slots[slot] = static_cast<std::uint32_t>(i);
            first[i] = true;
        }
    }
    return first;
}

// A growing byte buffer that is never zero-filled: room is asked for, then what was written kept.
class ByteBuffer {
public:
    char* Room(std::size_t n)
    {
        if (capacity_ - size_ < n) {
            const std::size_t capacity = std::max(2 * capacity_, size_ + n);
            auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
            if (size_ > 0)
                std::memcpy(bigger.get(), data_.get(), size_);
            data_ = std::move(bigger);
            capacity_ = capacity;
        }
        return data_.get() + size_;
    }
    void Keep(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
    std::string_view View() const { return {data_.get(), size_}; }
    void Clear() { size_ = 0; }

private:
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

inline char* PutCode(char* d, std::uint16_t code)
{
    if (code < 0x100) {
        *d++ = static_cast<char>(code);
    } else {
        d[0] = static_cast<char>(code >> 8);
        d[1] = static_cast<char>(code);
        d += 2;
    }
    return d;
}

// The distinct non-empty translations of one group, in one block of text: a plain search while
// they are few, a table of their indexes (open addressing) once they are many.
class DistinctTranslations {
public:
    // True when `translation` was not there yet (it is added then).
    bool Add(std::u16string_view translation)
    {
        if (slots_.empty()) {
            for (const Span& span : spans_)
                if (View(span) == translation)
                    return false;
            Append(translation);
            if (spans_.size() > static_cast<std::size_t>(kLinearSearchLimit))
                Rehash(64);
            return true;
        }
        std::size_t slot = hash_(translation) & (slots_.size() - 1);
        while (slots_[slot] != kEmpty) {
            if (View(spans_[slots_[slot]]) == translation)
                return false;
            slot = (slot + 1) & (slots_.size() - 1);
        }
        slots_[slot] = static_cast<std::uint32_t>(spans_.size());
        Append(translation);
        if (2 * spans_.size() > slots_.size())
            Rehash(2 * slots_.size());
        return true;
    }

    void Clear()
    {
        // A huge group (a file without TABs is one) leaves nothing big behind.
        if (capacity_ > (std::size_t {1} << 20)) {
            text_.reset();
            capacity_ = 0;
        }
        if (spans_.capacity() > 4096)
            std::vector<Span>().swap(spans_);
        size_ = 0;
        spans_.clear();
        std::vector<std::uint32_t>().swap(slots_);
    }

private:
    static constexpr std::uint32_t kEmpty = UINT32_MAX;
    struct Span {
        std::size_t start;
        std::size_t length;
    };

    std::u16string_view View(const Span& span) const { return {text_.get() + span.start, span.length}; }
    void Append(std::u16string_view translation)
    {
        if (capacity_ - size_ < translation.size()) {
            // Grown by hand so that a big block is advised into huge pages before it is first touched.
            const std::size_t capacity = std::max({2 * capacity_, size_ + translation.size(), std::size_t {256}});
            auto bigger = std::make_unique_for_overwrite<char16_t[]>(capacity);
            heap::AdviseHugePages(bigger.get(), capacity * sizeof(char16_t));
            if (size_ > 0)
                std::memcpy(bigger.get(), text_.get(), size_ * sizeof(char16_t));
            text_ = std::move(bigger);
            capacity_ = capacity;
        }
        spans_.push_back({size_, translation.size()});
        std::memcpy(text_.get() + size_, translation.data(), translation.size() * sizeof(char16_t));
        size_ += translation.size();
    }
    void Rehash(std::size_t size)
    {
        slots_.assign(size, kEmpty);
        for (std::size_t i = 0; i < spans_.size(); ++i) {
            std::size_t slot = hash_(View(spans_[i])) & (size - 1);
            while (slots_[slot] != kEmpty)
                slot = (slot + 1) & (size - 1);
            slots_[slot] = static_cast<std::uint32_t>(i);
        }
    }

    std::unique_ptr<char16_t[]> text_; // the translations one after the other
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::vector<Span> spans_;
    std::vector<std::uint32_t> slots_;
    std::hash<std::u16string_view> hash_;
};

} // namespace

struct TabStreamConverter::State {
    explicit State(bool merging) : merge(merging), tables(Tables()) {}

    bool merge;
    const AnsiTables& tables;
    // When set, lines are not written but converted and collected here (for sorting first).
    std::vector<std::u16string>* collected = nullptr;

    BomReader mark;                   // any of the three marks, as a load without an encoding
    std::unique_ptr<Decoder> decoder; // none until the mark is decided
    std::u16string text;              // decoded text not yet cut into lines: a line's start at most
    std::size_t scanned = 0;          // leading units of `text` known to hold no line break
    bool skipLf = false;              // the last line ended with a CR at the very end of the text

    // What is lost, positions counted in the decoded text: the decoder's replacements, and the
    // characters that the ANSI code page does not hold.
    LossLog decodeLog;
    LossLog reduceLog;
    std::int64_t dropped = 0; // units of the decoded text before `text`
    std::uint64_t lines = 0;  // lines cut so far
    std::size_t unplaced = 0; // the first decoder event without its line

    std::unique_ptr<char16_t[]> converted; // the current line, converted (merging only)
    std::size_t convertedCapacity = 0;
    bool groupOpen = false;  // a group's headword and separator are written, its line break not yet
    bool joined = false;     // the open group has written a translation
    std::u16string headword; // the open group's headword
    DistinctTranslations distinct;

    ByteBuffer out;

    void Feed(std::string_view bytes, bool last)
    {
        if (!decoder) {
            if (!mark.Take(bytes, last))
                return;
            const TEncoding* encoding = mark.Mark().encoding;
            decoder = (encoding != nullptr ? *encoding : TEncoding::GetDefault()).NewDecoder();
            decoder->SetLossLog(&decodeLog);
            decodeLog.SetBase(dropped + static_cast<std::int64_t>(text.size()));
            decoder->Decode(mark.Held(), false, text);
        }
        decodeLog.SetBase(dropped + static_cast<std::int64_t>(text.size()));
        decoder->Decode(bytes, last, text);
        CutLines(last);
        if (last) {
            decodeLog.Finish();
            reduceLog.Finish();
        }
    }

    // Gives the decoder's events up to `end` (a position in `text`) the line now being cut.
    void PlaceDecoded(std::size_t end)
    {
        const std::int64_t limit = dropped + static_cast<std::int64_t>(end);
        for (; unplaced < decodeLog.events.size() && decodeLog.events[unplaced].position <= limit; ++unplaced)
            decodeLog.events[unplaced].line = lines;
    }

    // Cuts the text into lines at CR, LF and CR LF as a load does, keeping an unended last line
    // until its end arrives.
    void CutLines(bool last)
    {
        const char16_t* const s = text.data();
        const std::size_t n = text.size();
        std::size_t start = 0;
        if (skipLf && n > 0) {
            if (s[0] == u'\n')
                start = 1;
            skipLf = false;
        }
        std::size_t from = std::max(start, scanned);
        for (;;) {
            std::size_t end = FindLineBreak(s, n, from);
            if (end == n)
                break;
            ++lines;
            if (unplaced < decodeLog.events.size())
                PlaceDecoded(end);
            Line(std::u16string_view(s + start, end - start));
            if (s[end] == u'\r') {
                if (end + 1 < n) {
                    if (s[end + 1] == u'\n')
                        ++end;
                } else if (!last) {
                    skipLf = true;
                }
            }
            start = from = end + 1;
        }
        if (last) {
            // A text that ends with a break has no further, empty line.
            if (start < n) {
                ++lines;
                if (unplaced < decodeLog.events.size())
                    PlaceDecoded(n);
                Line(std::u16string_view(s + start, n - start));
            }
            dropped += static_cast<std::int64_t>(n);
            text.clear();
            scanned = 0;
            skipLf = false;
            if (groupOpen)
                EndGroup();
        } else {
            dropped += static_cast<std::int64_t>(start);
            text.erase(0, start);
            scanned = text.size();
        }
    }

    void Line(std::u16string_view line)
    {
        reduceLog.SetLine(lines);
        reduceLog.SetBase(dropped + (line.data() - text.data()));
        if (collected) {
            collected->push_back(ReduceLine(line, tables.reduced, &reduceLog));
            return;
        }
        if (merge) {
            MergeLine(line);
            return;
        }
        // Reduced, TABs written as the separator, encoded, CR LF: all in one pass.
        char* d = out.Room(kSeparator.size() * line.size() + 2);
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char16_t c = line[i];
            if (c == u'\t') {
                std::memcpy(d, " /// ", kSeparator.size());
                d += kSeparator.size();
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
                NoteReduced(&reduceLog, static_cast<std::ptrdiff_t>(i), c, r);
                d = PutCode(d, tables.code[r]);
            }
        }
        *d++ = '\r';
        *d++ = '\n';
        out.Keep(d);
    }

    void Put(std::u16string_view text)
    {
        char* d = out.Room(2 * text.size());
        for (const char16_t c : text)
            d = PutCode(d, tables.code[c]);
        out.Keep(d);
    }
    void PutAscii(std::string_view bytes)
    {
        char* d = out.Room(bytes.size());
        std::memcpy(d, bytes.data(), bytes.size());
        out.Keep(d + bytes.size());
    }

    void MergeLine(std::u16string_view line)
    {
        // The converted line: reduced, every TAB made the separator.
        const std::size_t longest = kSeparator.size() * line.size();
        if (longest > convertedCapacity) {
            convertedCapacity = std::max(longest, 2 * convertedCapacity);
            converted = std::make_unique_for_overwrite<char16_t[]>(convertedCapacity);
        }
        char16_t* d = converted.get();
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char16_t c = line[i];
            if (c == u'\t') {
                d = std::copy(kSeparator.begin(), kSeparator.end(), d);
            } else {
                const char16_t r = tables.reduced[c];
                if (r != c) [[unlikely]]
                    NoteReduced(&reduceLog, static_cast<std::ptrdiff_t>(i), c, r);
                *d++ = r;
            }
        }
        MergeConverted(std::u16string_view(converted.get(), static_cast<std::size_t>(d - converted.get())));
    }

    // A line already converted (sorted lines): merged, or written as it is.
    void Converted(std::u16string_view convertedLine)
    {
        if (merge) {
            MergeConverted(convertedLine);
        } else {
            Put(convertedLine);
            PutAscii("\r\n");
        }
    }

    void MergeConverted(std::u16string_view convertedLine)
    {

        // Headword: the text before the first separator (none: empty). Translation: the text after
        // it; without a separator the line from its fifth character, as if it stood at position 0.
        const std::size_t found = convertedLine.find(kSeparator);
        const std::u16string_view word = convertedLine.substr(0, found == std::u16string_view::npos ? 0 : found);
        const std::size_t translationStart =
            found == std::u16string_view::npos ? kSeparator.size() - 1 : found + kSeparator.size();
        const std::u16string_view translation = convertedLine.substr(std::min(translationStart, convertedLine.size()));

        if (!groupOpen || word != headword) {
            if (groupOpen)
                EndGroup();
            headword.assign(word);
            Put(word);
            PutAscii(" /// ");
            groupOpen = true;
        }
        // The group's line is its headword, the separator and its distinct non-empty translations
        // in order of first occurrence joined by ",": each is written as soon as it is known new.
        if (!translation.empty() && distinct.Add(translation)) {
            if (joined)
                PutAscii(",");
            Put(translation);
            joined = true;
        }
    }

    void EndGroup()
    {
        PutAscii("\r\n");
        groupOpen = false;
        joined = false;
        distinct.Clear();
    }
};

TabStreamConverter::TabStreamConverter(bool merge) : state_(std::make_unique<State>(merge)) {}

TabStreamConverter::~TabStreamConverter() = default;

void TabStreamConverter::Feed(std::string_view bytes, bool last, const std::function<void(std::string_view)>& sink)
{
    state_->Feed(bytes, last);
    Flush(false, sink);
}

LossReport TabStreamConverter::Losses() const
{
    LossReport report;
    report.targetCodePage = kAnsiCodePage;
    MergeLosses(report, {&state_->decodeLog, &state_->reduceLog});
    return report;
}

void TabStreamConverter::SettleLosses(LossReport* loss) const
{
    karvo::SettleLosses(Losses(), loss);
}

void TabStreamConverter::CollectLines(std::vector<std::u16string>* lines)
{
    state_->collected = lines;
}

void TabStreamConverter::FeedConverted(std::u16string_view line)
{
    state_->Converted(line);
}

void TabStreamConverter::Flush(bool last, const std::function<void(std::string_view)>& sink)
{
    if (last && state_->groupOpen)
        state_->EndGroup();
    if (!state_->out.View().empty())
        sink(state_->out.View());
    state_->out.Clear();
}

namespace {

// The input's size where it is known, else 0 (progress then shows only the phases).
std::size_t KnownSize(const InputFile& input)
{
    return input.Size() > 0 ? static_cast<std::size_t>(input.Size()) : 0;
}

// Feeds the whole input to `stream` a piece at a time.
void ReadInto(TabStreamConverter& stream, InputFile& input, std::size_t chunkSize, PhaseProgress& phase,
              const std::function<void(std::string_view)>& sink)
{
    const auto buffer = std::make_unique_for_overwrite<char[]>(chunkSize);
    std::uint64_t done = 0;
    for (;;) {
        const std::size_t n = input.Read(buffer.get(), chunkSize);
        stream.Feed(std::string_view(buffer.get(), n), n == 0, sink);
        if (n == 0)
            break;
        done += n;
        phase.Step(static_cast<std::size_t>(done));
    }
    phase.Done();
}

// The conversion without sorting, from file to file a piece at a time. False, having done nothing,
// when the output would rewrite the input in place before it is read: the caller loads it whole.
bool StreamConvert(const std::string& inputName, const std::string& outputName, bool merge, std::size_t chunkSize,
                   const ProgressFn& progress, LossReport* loss)
{
    InputFile input = InputFile::Open(inputName);
    if (SaveWouldRewriteInput(input.Descriptor(), outputName))
        return false;

    AtomicFile file(outputName);
    TabStreamConverter stream(merge);
    PhaseProgress phase(progress, "converting", KnownSize(input));
    ReadInto(stream, input, chunkSize, phase, [&file](std::string_view bytes) { file.Write(bytes); });
    stream.SettleLosses(loss);
    ReportProgress(progress, "writing", 0);
    file.Commit();
    ReportFinished(progress, "writing");
    return true;
}

} // namespace

void TabConverter::ConvertSorted(InputFile& input, bool merge, const std::string* outputName, const Sink* outputSink,
                                 const ProgressFn& progress, LossReport* loss)
{
    // The lines are converted as they are read and go straight into convertedLines; after sorting
    // they are merged and encoded straight into the output's bytes, each let go once written.
    std::vector<std::u16string> lines;
    TabStreamConverter stream(merge);
    std::optional<heap::Room> room;
    {
        // About what the lines of a dictionary take: two bytes a character and a block each.
        const std::size_t size = std::min(KnownSize(input), std::size_t {1} << 36);
        room.emplace(size * 3);
        stream.CollectLines(&lines);
        PhaseProgress phase(progress, "reading", KnownSize(input));
        ReadInto(stream, input, streamChunkSize_, phase, [](std::string_view) {});
        stream.CollectLines(nullptr);
    }
    // Everything that can be lost is lost in reading.
    stream.SettleLosses(loss);
    ReportProgress(progress, "converting", 0);
    convertedLines.SetSorted(false);
    convertedLines.SetLines(std::move(lines));
    ReportProgress(progress, "converting", 100);

    ReportProgress(progress, "sorting", 0);
    convertedLines.SetSorted(true, progress);
    convertedLines.SetSorted(false);
    ReportProgress(progress, "sorting", 100);
    lines = convertedLines.TakeLines();

    std::optional<AtomicFile> file;
    if (outputName != nullptr)
        file.emplace(*outputName);
    const auto sink = [&file, outputSink](std::string_view bytes) {
        if (file)
            file->Write(bytes);
        else
            (*outputSink)(bytes);
    };
    {
        PhaseProgress phase(progress, merge ? "merging" : "writing", lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            stream.FeedConverted(lines[i]);
            std::u16string().swap(lines[i]);
            if (i % 4096 == 4095) {
                stream.Flush(false, sink);
                phase.Step(i + 1);
            }
        }
        std::vector<std::u16string>().swap(lines);
        stream.Flush(true, sink);
        phase.Done();
    }
    if (merge)
        ReportProgress(progress, "writing", 0);
    if (file)
        file->Commit();
    if (merge)
        ReportFinished(progress, "writing");
}

void TabConverter::ConvertStream(int inputFd, const std::string& inputName, bool sort, bool merge, const Sink& sink,
                                 const ProgressFn& progress, LossReport* loss)
{
    InputFile input = InputFile::Borrow(inputFd, inputName);
    inputLines.TakeLines();
    convertedLines.TakeLines();
    outputLines.TakeLines();
    if (sort) {
        ConvertSorted(input, merge, nullptr, &sink, progress, loss);
        return;
    }
    TabStreamConverter stream(merge);
    PhaseProgress phase(progress, "converting", KnownSize(input));
    ReadInto(stream, input, streamChunkSize_, phase, sink);
    stream.SettleLosses(loss);
}

bool TabConverter::Convert(const std::string& inputName, const std::string& outputName, int sortIndex, int mergeIndex,
                           const ProgressFn& progress, LossReport* loss)
{
    if (!FileExists(inputName))
        return false;

    // Whatever an earlier run left is of no use and only adds to the peak.
    inputLines.TakeLines();
    convertedLines.TakeLines();
    outputLines.TakeLines();

    if (sortIndex == 0) {
        InputFile input = InputFile::Open(inputName);
        ConvertSorted(input, mergeIndex == 0, &outputName, nullptr, progress, loss);
        return true;
    }
    // Without sorting nothing needs the whole file at once.
    if (StreamConvert(inputName, outputName, mergeIndex == 0, streamChunkSize_, progress, loss))
        return true;

    // The output is the input, rewritten in place: it is read whole before anything is written.
    ReportProgress(progress, "reading", 0);
    const std::string whole = ReadWholeFile(inputName);
    ReportProgress(progress, "reading", 100);

    ReportProgress(progress, "converting", 0);
    TabStreamConverter stream(mergeIndex == 0);
    std::string converted;
    stream.Feed(whole, true, [&converted](std::string_view bytes) { converted.append(bytes); });
    stream.Flush(true, [&converted](std::string_view bytes) { converted.append(bytes); });
    stream.SettleLosses(loss);
    ReportProgress(progress, "converting", 100);

    ReportProgress(progress, "writing", 0);
    AtomicFile file(outputName);
    file.Write(converted);
    file.Commit();
    ReportFinished(progress, "writing");
    return true;
}

void TabConverter::ConvertLoadedLines(bool sort, bool merge, const ProgressFn& progress)
{
    // convertedLines takes the converted lines in input order and must not be in sorted mode for that.
    convertedLines.SetSorted(false);
    convertedLines.Clear();
    {
        // Each input line is replaced by its converted line where it stands, and the whole array
        // then becomes convertedLines's: the input and the converted lines are never both held whole.
        std::vector<std::u16string> lines = inputLines.TakeLines();
        const auto& table = AnsiRoundTripTable();
        PhaseProgress phase(progress, "converting", lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            lines[i] = ReduceLine(lines[i], table);
            phase.Step(i + 1);
        }
        convertedLines.SetLines(std::move(lines));
        phase.Done();
    }

    if (sort) {
        PhaseProgress phase(progress, "sorting", 1);
        convertedLines.SetSorted(true, progress);
        // Leave sorted mode at once: the copy below must not inherit it, nor may a later run add to it.
        convertedLines.SetSorted(false);
        phase.Done();
    }

    outputLines.SetSorted(false);
    if (!merge) {
        // A copy of convertedLines that takes its lines over; convertedLines is scratch and not read again.
        outputLines.AssignTaking(convertedLines);
        return;
    }

    outputLines.Clear();
    groupHeadwords.Clear();
    groupTranslations.Clear();
    distinctTranslations.Clear();

    // Writes the pending group: its first headword, the separator, and its distinct non-empty
    // translations in order of first occurrence joined by ",". The join ends every non-empty
    // result with ","; exactly that one goes.
    const auto writeGroup = [&] {
        const std::u16string& headword = groupHeadwords.Strings(0);
        std::u16string line;
        const int count = groupTranslations.Count();
        if (count <= kLinearSearchLimit) {
            // A handful of translations: a plain search is the quickest way to the same result.
            for (int i = 0; i < count; ++i) {
                const std::u16string& translation = groupTranslations.Strings(i);
                bool known = false;
                for (int j = 0; j < distinctTranslations.Count() && !known; ++j)
                    known = distinctTranslations.Strings(j) == translation;
                if (!known)
                    distinctTranslations.Add(translation);
            }
            std::size_t length = headword.size() + kSeparator.size();
            for (int i = 0; i < distinctTranslations.Count(); ++i)
                length += distinctTranslations.Strings(i).size() + 1;
            line.reserve(length);
            line += headword;
            line += kSeparator;
            for (int i = 0; i < distinctTranslations.Count(); ++i)
                AppendTranslation(line, distinctTranslations.Strings(i));
        } else {
            // A big group (a file without TABs is one group of every line) must not turn quadratic,
            // nor be held twice: its translations move into distinctTranslations and are let go one by
            // one as they are joined.
            std::vector<std::u16string> translations = groupTranslations.TakeLines();
            const std::vector<bool> first = FirstOccurrences(translations);
            distinctTranslations.Reserve(static_cast<int>(std::count(first.begin(), first.end(), true)));
            for (std::size_t i = 0; i < translations.size(); ++i) {
                if (first[i])
                    distinctTranslations.Add(std::move(translations[i]));
                std::u16string().swap(translations[i]);
            }
            std::vector<std::u16string>().swap(translations);
            std::vector<std::u16string> distinct = distinctTranslations.TakeLines();
            std::size_t length = headword.size() + kSeparator.size();
            for (const auto& translation : distinct)
                length += translation.size() + 1;
            line.reserve(length);
            heap::AdviseHugePages(line.data(), line.capacity() * sizeof(char16_t));
            line += headword;
            line += kSeparator;
            for (auto& translation : distinct) {
                AppendTranslation(line, translation);
                std::u16string().swap(translation);
            }
        }
        if (line.size() > headword.size() + kSeparator.size() && line.back() == u',')
            line.pop_back();
        outputLines.Add(std::move(line));

        groupHeadwords.Clear();
        groupTranslations.Clear();
        distinctTranslations.Clear();
    };

    std::vector<std::u16string> lines = convertedLines.TakeLines();
    outputLines.Reserve(static_cast<int>(lines.size()));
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
        if (groupHeadwords.Count() > 0 && headword != groupHeadwords.Strings(0))
            writeGroup();
        if (groupHeadwords.Count() == 0)
            groupHeadwords.Add(std::u16string(headword));

        // The line's own storage becomes the translation: no copy of the bulk of the text.
        line.erase(0, std::min(translationStart, line.size()));
        // A group that grows big may take every line left: room for them all at once spares the
        // copies of growing step by step.
        if (groupTranslations.Count() == kBigGroup)
            groupTranslations.Reserve(static_cast<int>(kBigGroup + lines.size() - i));
        groupTranslations.Add(std::move(line));
        phase.Step(i + 1);
    }
    std::vector<std::u16string>().swap(lines);
    if (groupHeadwords.Count() > 0)
        writeGroup();
    phase.Done();
}

} // namespace karvo
