#include "engine/dictionary/TabStream.h"

#include "engine/codec/AnsiReduction.h"
#include "engine/codec/ByteOrderMark.h"
#include "engine/codec/Codec.h"
#include "engine/codec/Cp932.h"
#include "engine/codec/Encoding.h"
#include "engine/dictionary/DictionaryRules.h"
#include "engine/io/ByteBuffer.h"
#include "engine/kernels/TextKernels.h"
#include "engine/text/LineCutter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace karvo {

namespace {

// The separator's characters are ASCII, which the ANSI code page writes as they are, a byte each:
// its bytes, in the order they lie in memory, packed into one number, so that writing them is a
// store of constants.
static_assert(std::ranges::all_of(kEntrySeparator, [](char16_t c) { return c < 0x80; }));
static_assert(kEntrySeparator.size() <= sizeof(std::uint64_t));
constexpr std::uint64_t kEntrySeparatorBytes = [] {
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < kEntrySeparator.size(); ++i) {
        const std::size_t shift = std::endian::native == std::endian::little ? 8 * i : 56 - 8 * i;
        bytes |= static_cast<std::uint64_t>(kEntrySeparator[i]) << shift;
    }
    return bytes;
}();

} // namespace

struct TabStreamConverter::State {
    State(bool merging, std::optional<CodePage> source)
        : merge(merging), tables(AnsiReduction()), named(source ? TEncoding::GetEncoding(*source) : nullptr),
          mark(named.get())
    {}

    bool merge;
    const AnsiTables& tables;
    // When set, lines are not written but converted and collected here (for sorting first).
    LineStore* collected = nullptr;

    std::unique_ptr<TEncoding> named; // the input's code page, when given
    BomReader mark;                   // its mark; any of the three, as a load without an encoding
    std::unique_ptr<Decoder> decoder; // none until the mark is decided
    std::u16string text;              // the decoded text of the current piece
    LineCutter cutter;

    // What is lost, positions counted in the decoded text: the decoder's replacements, and the
    // characters that the ANSI code page does not hold.
    LossLog decodeLog;
    LossLog reduceLog;
    std::int64_t decoded = 0; // units decoded before `text`
    std::uint64_t lines = 0;  // lines cut so far
    std::size_t unplaced = 0; // the first decoder event without its line

    std::unique_ptr<char16_t[]> converted; // the current line, converted (merging only)
    std::size_t convertedCapacity = 0;
    bool groupOpen = false;       // a group's headword and separator are written, its line break not yet
    bool joined = false;          // the open group has written a translation
    std::u16string headwordCopy;  // the open group's headword, when its line is not kept
    std::u16string_view headword; // the open group's headword
    DistinctTranslations distinct;

    ByteBuffer out;

    // Code page 932 without a mark, collected: read straight into the bytes the store keeps, for as
    // long as every character needs nothing but the tables (StraightCodes); from the first that
    // needs more, the decoder and the cutter go on from where the straight reading stopped.
    bool straight = false;
    std::uint8_t heldLead = 0; // a lead byte that ended the last piece, read straight
    bool afterCr = false;      // the last piece ended with a CR: an LF opening the next belongs to it
    bool lineOpen = false;     // a line read straight has started and not ended

    void Feed(std::string_view bytes, bool last)
    {
        text.clear();
        std::string_view head; // bytes taken before `bytes`, read first
        if (!decoder && !straight) {
            if (!mark.Take(bytes, last))
                return;
            const TEncoding* encoding = mark.Mark().encoding;
            head = mark.Held();
            // The straight reading is the default code page's, which a code page asked for may be too.
            const bool defaultCodePage = !named || named->CodePage() == TEncoding::GetDefault().CodePage();
            if (encoding == nullptr && defaultCodePage && collected != nullptr && StraightCodes::Get().usable)
                straight = true;
            else
                StartDecoder(encoding != nullptr ? *encoding : named ? *named : TEncoding::GetDefault());
        }
        if (straight) {
            head.remove_prefix(FeedStraight(head, false));
            if (straight)
                bytes.remove_prefix(FeedStraight(bytes, last));
            if (straight)
                return;
        }
        decodeLog.SetBase(decoded);
        decoder->Decode(head, false, text);
        decodeLog.SetBase(decoded + static_cast<std::int64_t>(text.size()));
        decoder->Decode(bytes, last, text);
        const auto line = [this](std::u16string_view l) { Line(l); };
        // Where a line's output needs nothing but its own units (collected lines, lines written
        // as they are), it is made a part at a time as the text arrives: a line of a gigabyte is
        // then never held whole. Merging needs the whole line to find its headword.
        const auto part = [this](std::u16string_view units, std::uint64_t start, bool ends) {
            if (collected)
                CollectPart(units, start, ends);
            else
                WritePart(units, start, ends);
        };
        const bool byParts = collected != nullptr || !merge;
        if (byParts)
            cutter.FeedParts(text, part);
        else
            cutter.Feed(text, line);
        decoded += static_cast<std::int64_t>(text.size());
        if (last) {
            if (byParts)
                cutter.FinishParts(part);
            else
                cutter.Finish(line);
            if (groupOpen)
                EndGroup();
            decodeLog.Finish();
            reduceLog.Finish();
        }
    }

    void StartDecoder(const TEncoding& encoding)
    {
        decoder = encoding.NewDecoder();
        decoder->SetLossLog(&decodeLog);
    }

    // What code page 932 bytes become in the store where the characters they read as come back
    // as themselves: the bytes WriteReducedLine writes for those characters, as many as were read.
    struct StraightCodes {
        bool usable = true;                      // bytes below 0x80 read and are written as themselves
        std::array<std::int16_t, 256> single;    // a byte read alone, or -1
        std::array<std::uint16_t, 0x10000> pair; // a lead byte << 8 | the next byte, or 0
        std::array<bool, 256> lead;              // the lead bytes

        static const StraightCodes& Get()
        {
            static const auto codes = [] {
                auto c = std::make_unique<StraightCodes>();
                const AnsiTables& t = AnsiReduction();
                for (unsigned b = 0; b < 256; ++b) {
                    const auto byte = static_cast<std::uint8_t>(b);
                    c->single[b] = -1;
                    c->lead[b] = cp932::IsLeadByte(byte);
                    if (!c->lead[b]) {
                        const char16_t unit = cp932::DecodeByte(byte);
                        if (unit != cp932::kUnmapped && t.written[unit] < 0x100)
                            c->single[b] = static_cast<std::int16_t>(t.written[unit]);
                    }
                    if (b < 0x80 && c->single[b] != static_cast<std::int16_t>(b))
                        c->usable = false;
                }
                for (unsigned code = 0; code < 0x10000; ++code) {
                    const auto lead = static_cast<std::uint8_t>(code >> 8);
                    const auto trail = static_cast<std::uint8_t>(code);
                    c->pair[code] = 0;
                    if (!cp932::IsLeadByte(lead))
                        continue;
                    const char16_t unit = cp932::DecodePair(lead, trail);
                    if ((unit != cp932::kUnmapped || code == 0x8145) && t.written[unit] > kLossy)
                        c->pair[code] = t.written[unit];
                }
                return c;
            }();
            return *codes;
        }
    };

    // Reads `bytes` straight into the store; returns how many it took: all of them, or those before
    // the first character that needs the codecs, where the decoder and the cutter take over.
    std::size_t FeedStraight(std::string_view bytes, bool last)
    {
        const StraightCodes& codes = StraightCodes::Get();
        const auto* const s = reinterpret_cast<const std::uint8_t*>(bytes.data());
        const std::size_t n = bytes.size();
        // A byte read gives at most a byte, and the held lead byte one more.
        char* d = collected->Room(n + 1);
        std::size_t i = 0;
        const auto leave = [&](std::size_t at) {
            collected->Keep(d);
            LeaveStraight();
            return at;
        };
        if (heldLead != 0 && n > 0) {
            const std::uint16_t code = codes.pair[heldLead << 8 | s[0]];
            if (code == 0)
                return leave(0);
            d = PutCode(d, code);
            heldLead = 0;
            ++decoded;
            i = 1;
            lineOpen = true;
        }
        if (afterCr && i < n) {
            afterCr = false;
            if (s[i] == '\n') {
                ++i;
                ++decoded;
            }
        }
        const auto next = [&](std::size_t at, char b) {
            const void* found = at < n ? std::memchr(s + at, b, n - at) : nullptr;
            return found == nullptr ? n : static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - s);
        };
        // The next CR and the next LF at or after i (n: none), each looked for again once passed.
        std::size_t nextCr = next(i, '\r');
        std::size_t nextLf = next(i, '\n');
        while (i < n) {
            if (nextCr < i)
                nextCr = next(i, '\r');
            if (nextLf < i)
                nextLf = next(i, '\n');
            const std::size_t stop = std::min(nextCr, nextLf);
            while (i < stop) {
                if (s[i] < 0x80) {
                    const std::size_t ascii = kernels::AsciiPrefix(s + i, stop - i);
                    std::memcpy(d, s + i, ascii);
                    d += ascii;
                    decoded += static_cast<std::int64_t>(ascii);
                    i += ascii;
                    lineOpen = true;
                    continue;
                }
                if (codes.lead[s[i]]) {
                    if (i + 1 == n) {
                        heldLead = s[i++];
                        break;
                    }
                    const std::uint16_t code = codes.pair[s[i] << 8 | s[i + 1]];
                    if (code == 0)
                        return leave(i);
                    d = PutCode(d, code);
                    i += 2;
                } else {
                    const std::int16_t code = codes.single[s[i]];
                    if (code < 0)
                        return leave(i);
                    *d++ = static_cast<char>(code);
                    ++i;
                }
                ++decoded;
                lineOpen = true;
            }
            if (i >= n)
                break;
            // A line break: CR, LF or CR LF.
            collected->Keep(d);
            collected->EndLine();
            ++lines;
            lineOpen = false;
            const bool cr = s[i] == '\r';
            ++i;
            ++decoded;
            if (cr) {
                if (i == n) {
                    afterCr = true;
                } else if (s[i] == '\n') {
                    ++i;
                    ++decoded;
                }
            }
        }
        collected->Keep(d);
        if (last) {
            if (heldLead != 0)
                return leave(n); // the decoder reads the lead byte alone, as it must
            if (lineOpen) {
                collected->EndLine();
                ++lines;
                lineOpen = false;
            }
            afterCr = false;
            decodeLog.Finish();
            reduceLog.Finish();
        }
        return n;
    }

    // The decoder and the cutter go on from where the straight reading stopped.
    void LeaveStraight()
    {
        straight = false;
        StartDecoder(TEncoding::GetDefault());
        cutter.ContinueParts(static_cast<std::uint64_t>(decoded), lineOpen, afterCr);
        if (heldLead != 0) {
            const char lead = static_cast<char>(heldLead);
            decoder->Decode(std::string_view(&lead, 1), false, text);
            heldLead = 0;
        }
    }

    // A line has ended at `end` (in the decoded text): the decoder's events up to there are on it.
    void EndLine(std::int64_t end)
    {
        ++lines;
        for (; unplaced < decodeLog.events.size() && decodeLog.events[unplaced].position <= end; ++unplaced)
            decodeLog.events[unplaced].line = lines;
    }

    void CollectPart(std::u16string_view units, std::uint64_t start, bool ends)
    {
        reduceLog.SetLine(lines + 1);
        reduceLog.SetBase(static_cast<std::int64_t>(start));
        char* d = collected->Room(2 * units.size());
        collected->Keep(WriteReducedLine(units, d, &reduceLog));
        if (ends) {
            EndLine(static_cast<std::int64_t>(start + units.size()));
            collected->EndLine();
        }
    }

    // A line to merge, whole.
    void Line(std::u16string_view line)
    {
        const auto start = static_cast<std::int64_t>(cutter.LineStart());
        EndLine(start + static_cast<std::int64_t>(line.size()));
        reduceLog.SetLine(lines);
        reduceLog.SetBase(start);
        MergeLine(line);
    }

    // A part of a line written as it is: reduced, TABs written as the separator, encoded, and
    // CR LF after the line's last part, all in one pass.
    void WritePart(std::u16string_view units, std::uint64_t start, bool ends)
    {
        reduceLog.SetLine(lines + 1);
        reduceLog.SetBase(static_cast<std::int64_t>(start));
        char* d = out.Room(kEntrySeparator.size() * units.size() + 2);
        for (std::size_t i = 0; i < units.size(); ++i) {
            const char16_t c = units[i];
            if (c == u'\t') {
                std::memcpy(d, &kEntrySeparatorBytes, kEntrySeparator.size());
                d += kEntrySeparator.size();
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
        if (ends) {
            EndLine(static_cast<std::int64_t>(start + units.size()));
            *d++ = '\r';
            *d++ = '\n';
        }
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
        const std::size_t longest = kEntrySeparator.size() * line.size();
        if (longest > convertedCapacity) {
            convertedCapacity = std::max(longest, 2 * convertedCapacity);
            converted = std::make_unique_for_overwrite<char16_t[]>(convertedCapacity);
        }
        const char16_t* end = ConvertEntryLine(line, converted.get(), &reduceLog);
        MergeConverted(std::u16string_view(converted.get(), static_cast<std::size_t>(end - converted.get())), false);
    }

    // `lasting`: the line's text stays where it is until the output ends, so the group may keep
    // views of it instead of copies.
    void MergeConverted(std::u16string_view convertedLine, bool lasting)
    {
        const Entry entry = SplitEntry(convertedLine);
        if (!groupOpen || entry.headword != headword) {
            if (groupOpen)
                EndGroup();
            if (lasting) {
                headword = entry.headword;
            } else {
                headwordCopy.assign(entry.headword);
                headword = headwordCopy;
            }
            Put(entry.headword);
            PutAscii(" /// ");
            groupOpen = true;
        }
        // The group's line is its headword, the separator and its distinct non-empty translations
        // in order of first occurrence joined by ",": each is written as soon as it is known new.
        if (!entry.translation.empty() && distinct.Add(entry.translation, lasting)) {
            if (joined)
                PutAscii(",");
            Put(entry.translation);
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

TabStreamConverter::TabStreamConverter(bool merge, std::optional<CodePage> source)
    : state_(std::make_unique<State>(merge, source))
{}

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
    report.units = static_cast<std::uint64_t>(state_->decoded);
    return report;
}

void TabStreamConverter::SettleLosses(LossReport* loss) const
{
    karvo::SettleLosses(Losses(), loss);
}

void TabStreamConverter::CollectLines(LineStore* lines)
{
    state_->collected = lines;
}

void TabStreamConverter::Flush(bool last, const std::function<void(std::string_view)>& sink)
{
    if (last && state_->groupOpen)
        state_->EndGroup();
    if (!state_->out.View().empty())
        sink(state_->out.View());
    state_->out.Clear();
}

} // namespace karvo
