#include "engine/dictionary/SortedLines.h"

#include "engine/codec/Cp932.h"
#include "engine/codec/Encoding.h"
#include "engine/dictionary/DictionaryRules.h"
#include "engine/io/ByteBuffer.h"
#include "engine/io/Cores.h"
#include "engine/io/TurnOrder.h"
#include "engine/text/Collation.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace karvo {

namespace {

// Below this many lines the output is written on one thread.
constexpr std::size_t kParallelFrom = 1 << 15;
// The lines of a block written side by side with others, and the most threads that write them.
constexpr std::size_t kBlockLines = 4096;
constexpr std::size_t kMostWriters = 8;

static_assert(kAnsiCodePage == CodePage::ShiftJis, "the stored bytes are read back as code page 932");

// The stored lines as the sort sees them: their text decoded on request, each TAB as the
// separator; most comparisons settled on their bytes.
class StoredLines final : public SortableLines {
public:
    explicit StoredLines(const LineStore& store) : store_(store) {}

    std::size_t Count() const override { return store_.Count(); }

    std::u16string_view Text(std::size_t i, std::u16string& scratch, std::size_t units) const override
    {
        const std::string_view bytes = store_.Line(i);
        if (units <= kQuickUnits)
            return Beginning(bytes, scratch, units);
        Cp932Decoder decoder;
        scratch.clear();
        for (std::size_t at = 0;;) {
            // A character is at most two bytes: twice the units still wanted, and one byte more for
            // a character cut in two there, are enough of the line.
            const std::size_t rest = bytes.size() - at;
            const std::size_t wanted = units - std::min(units, scratch.size());
            const std::string_view reach = bytes.substr(at, wanted >= rest / 2 ? rest : 2 * wanted + 1);
            const std::size_t tab = reach.find('\t');
            const std::string_view part = reach.substr(0, tab);
            const std::size_t size = scratch.size();
            scratch.resize(size + decoder.MaxUnits(part.size()));
            scratch.resize(size + decoder.DecodeTo(part, tab != std::string_view::npos || part.size() == rest,
                                                   scratch.data() + size));
            if (tab == std::string_view::npos)
                return scratch; // the line's end, or enough of it
            scratch += kEntrySeparator;
            at += tab + 1;
        }
    }

    int Compare(std::size_t i, std::size_t j, bool ignoreCase) const override
    {
        const std::string_view a = store_.Line(i);
        const std::string_view b = store_.Line(j);
        std::size_t at = FirstDifference(a, b);
        if (at == a.size() && at == b.size())
            return 0;
        // Most lines are told apart by the characters where they first differ: a few of them
        // decoded, from the start of the character that holds the first byte that differs.
        at = CharacterStart(a, at);
        std::array<char16_t, kGlimpse> glimpseA;
        std::array<char16_t, kGlimpse> glimpseB;
        const int c = CompareJaAtDifference(Glimpse(a.substr(at), glimpseA), Glimpse(b.substr(at), glimpseB));
        if (c != 0)
            return c;
        thread_local std::u16string scratchA;
        thread_local std::u16string scratchB;
        const int result = CompareJa(Text(i, scratchA, SIZE_MAX), Text(j, scratchB, SIZE_MAX), ignoreCase);
        // A line of hundreds of megabytes leaves nothing of its text behind.
        for (std::u16string* scratch : {&scratchA, &scratchB}) {
            if (scratch->capacity() > kKeptScratch)
                std::u16string().swap(*scratch);
        }
        return result;
    }

    std::size_t SharedUnits() const override
    {
        if (store_.Count() == 0)
            return 0;
        std::string_view shared = store_.Line(0);
        for (std::size_t i = 1; i < store_.Count() && !shared.empty(); ++i) {
            const std::string_view line = store_.Line(i);
            const auto end = std::mismatch(shared.begin(), shared.end(), line.begin(), line.end()).first;
            shared = shared.substr(0, static_cast<std::size_t>(end - shared.begin()));
        }
        // Whole characters only, each of them one code unit, and a TAB the separator's units.
        std::size_t units = 0;
        for (std::size_t at = 0;;) {
            const std::size_t size = at < shared.size() && IsLead(shared[at]) ? 2 : 1;
            if (at + size > shared.size())
                return units;
            units += shared[at] == '\t' ? kEntrySeparator.size() : 1;
            at += size;
        }
    }

private:
    static constexpr std::size_t kGlimpse = 8;
    // A request for at most this many units is decoded a character at a time from the tables: a
    // sort asks every line for a few dozen units, and through the decoder a million lines sorted
    // on one core measured 7 to 12 % slower.
    static constexpr std::size_t kQuickUnits = 64;
    static constexpr std::size_t kKeptScratch = std::size_t {1} << 16;

    // Code page 932 read a character at a time, from tables of its own: a comparison reads a few
    // characters, and the codec's functions are each a call away.
    struct Reading {
        std::array<bool, 256> lead;
        std::array<char16_t, 256> single;
        std::array<char16_t, 0x10000> pair; // lead byte << 8 | the byte after it

        static const Reading& Get()
        {
            static const auto reading = [] {
                auto r = std::make_unique<Reading>();
                for (unsigned b = 0; b < 256; ++b) {
                    r->lead[b] = cp932::IsLeadByte(static_cast<std::uint8_t>(b));
                    r->single[b] = cp932::DecodeByte(static_cast<std::uint8_t>(b));
                }
                for (unsigned code = 0; code < 0x10000; ++code)
                    r->pair[code] = r->lead[code >> 8] ? cp932::DecodePair(static_cast<std::uint8_t>(code >> 8),
                                                                           static_cast<std::uint8_t>(code))
                                                       : u'\0';
                return r;
            }();
            return *reading;
        }
    };

    static bool IsLead(char byte) { return Reading::Get().lead[static_cast<std::uint8_t>(byte)]; }

    // Where `a` and `b` first differ (the shorter one's size if nowhere), eight bytes at a time:
    // lines that the windows left undecided often begin alike for dozens of bytes.
    static std::size_t FirstDifference(std::string_view a, std::string_view b)
    {
        const std::size_t n = std::min(a.size(), b.size());
        std::size_t at = 0;
        for (; at + 8 <= n; at += 8) {
            std::uint64_t x;
            std::uint64_t y;
            std::memcpy(&x, a.data() + at, 8);
            std::memcpy(&y, b.data() + at, 8);
            if (x != y) {
                const int bit =
                    std::endian::native == std::endian::little ? std::countr_zero(x ^ y) : std::countl_zero(x ^ y);
                return at + static_cast<std::size_t>(bit / 8);
            }
        }
        while (at < n && a[at] == b[at])
            ++at;
        return at;
    }

    // The start of the character that holds byte `at` of `line` (or `at` itself at the end). Only
    // the bytes just before it are looked at: a run of bytes that may all be lead bytes pairs up from
    // the byte before it, which ends a character whatever it is.
    static std::size_t CharacterStart(std::string_view line, std::size_t at)
    {
        const Reading& reading = Reading::Get();
        std::size_t run = 0;
        while (run < at && reading.lead[static_cast<std::uint8_t>(line[at - run - 1])])
            ++run;
        return run % 2 == 1 ? at - 1 : at;
    }

    // The first characters of `bytes` (which starts a character), decoded at `out` until `units`
    // units are there or `bytes` ends, a TAB as the separator, of which no more than `room` units
    // in all are written.
    static std::size_t DecodeStart(std::string_view bytes, char16_t* out, std::size_t units, std::size_t room)
    {
        const Reading& reading = Reading::Get();
        std::size_t n = 0;
        for (std::size_t at = 0; n < units && at < bytes.size(); ++at) {
            const auto byte = static_cast<std::uint8_t>(bytes[at]);
            if (byte == '\t') {
                for (std::size_t k = 0; k < kEntrySeparator.size() && n < room; ++k)
                    out[n++] = kEntrySeparator[k];
            } else if (!reading.lead[byte]) {
                out[n++] = reading.single[byte];
            } else {
                out[n++] = reading.pair[byte << 8 | static_cast<std::uint8_t>(bytes[++at])];
            }
        }
        return n;
    }

    // A few characters where two lines differ, for a comparison.
    static std::u16string_view Glimpse(std::string_view bytes, std::array<char16_t, kGlimpse>& units)
    {
        return {units.data(), DecodeStart(bytes, units.data(), units.size(), units.size())};
    }

    // At least `units` units of the line (all of them if fewer), in `scratch`, which keeps its size
    // from one line to the next: a sort asks for the beginnings of a million lines.
    static std::u16string_view Beginning(std::string_view bytes, std::u16string& scratch, std::size_t units)
    {
        const std::size_t room = kQuickUnits + kEntrySeparator.size();
        if (scratch.size() < room)
            scratch.resize(room);
        return {scratch.data(), DecodeStart(bytes, scratch.data(), units, room)};
    }

    const LineStore& store_;
};

// A block's output on its way to the sink: the blocks of a sort's output are written in their
// turns, and until its turn has come a block gathers what it writes; from then on small pieces
// are still gathered, and big ones handed on as they are. Without turns the block's turn is now.
class Output {
public:
    // Thrown where the turns have ended (another block failed, or the work was stopped).
    struct TurnsEnded {};

    // `buffer`: where the output is gathered, empty; a thread's blocks share one, so that a few
    // buffers serve the whole output.
    Output(const std::function<void(std::string_view)>& sink, ByteBuffer& buffer, TurnOrder* turns = nullptr,
           std::size_t turn = 0)
        : sink_(sink), out_(buffer), turns_(turns), turn_(turn), held_(turns == nullptr)
    {}

    void Put(std::string_view bytes)
    {
        if (bytes.size() >= kDirect) {
            Hold();
            Flush();
            sink_(bytes);
            return;
        }
        if (bytes.empty())
            return;
        char* const d = out_.Room(bytes.size());
        std::memcpy(d, bytes.data(), bytes.size());
        out_.Keep(d + bytes.size());
        // A block that outgrows what a block mostly is (a group of a great many lines) waits for its
        // turn and goes on writing as it goes: what waits stays small.
        if (out_.View().size() >= (held_ ? kDirect : kMostGathered)) {
            Hold();
            Flush();
        }
    }
    // `bytes` of a stored line, each TAB written as the separator.
    void PutLine(std::string_view bytes)
    {
        for (std::size_t tab = bytes.find('\t'); tab != std::string_view::npos; tab = bytes.find('\t')) {
            Put(bytes.substr(0, tab));
            Put(kSeparator);
            bytes.remove_prefix(tab + 1);
        }
        Put(bytes);
    }
    // Writes what is gathered once the turn has come, and gives the turn on.
    void Finish()
    {
        Hold();
        Flush();
        if (turns_ != nullptr)
            turns_->Next();
    }

private:
    static constexpr std::size_t kDirect = std::size_t {1} << 18;
    static constexpr std::size_t kMostGathered = std::size_t {1} << 21;
    static constexpr std::string_view kSeparator = " /// ";

    void Hold()
    {
        if (held_)
            return;
        if (!turns_->Wait(turn_))
            throw TurnsEnded {};
        held_ = true;
    }
    void Flush()
    {
        if (!out_.View().empty())
            sink_(out_.View());
        out_.Clear();
    }

    const std::function<void(std::string_view)>& sink_;
    ByteBuffer& out_;
    TurnOrder* turns_;
    std::size_t turn_;
    bool held_;
};

// Writes the lines `from` to `to` (not included) of `order`, merged or as they are; with merging,
// no group runs on past them. `step(k)` is told now and then that lines up to k are through.
template <class Step>
void WriteLines(const LineStore& store, const SortedOrder& order, std::size_t from, std::size_t to, bool merge,
                Output& out, Step step)
{
    BasicDistinctTranslations<char> distinct;
    std::string_view headword;
    bool groupOpen = false; // a group's headword and separator are written, its line break not yet
    bool joined = false;    // the open group has written a translation
    const std::string_view separator = " /// ";
    std::string expanded; // a translation with TABs, as the converted line holds it
    // Sorted, the lines are visited all over the store: where each lies is asked for well ahead,
    // its text a little later.
    constexpr std::size_t kEndsAhead = 32;
    constexpr std::size_t kTextAhead = 16;
    for (std::size_t k = from; k < to; ++k) {
        if (k + kEndsAhead < to)
            store.PrefetchEnds(order.Line(k + kEndsAhead));
        if (k + kTextAhead < to) {
            const std::string_view ahead = store.Line(order.Line(k + kTextAhead));
            __builtin_prefetch(ahead.data());
            __builtin_prefetch(ahead.data() + std::min<std::size_t>(ahead.size(), 64));
        }
        const std::string_view line = store.Line(order.Line(k));
        if (!merge) {
            out.PutLine(line);
            out.Put("\r\n");
        } else {
            // The group's line is its headword, the separator and its distinct non-empty
            // translations in order of first occurrence joined by ",": each is written as soon as it
            // is known new. The lines stay in the store, so the group keeps views of them, but of a
            // translation with a TAB it keeps the converted text (the same text may come as " /// ").
            // A headword ends before the first TAB.
            const ReducedEntry entry = SplitEntry(line);
            std::string_view translation = entry.rest;
            bool lasting = true;
            if (!entry.lead.empty() || translation.find('\t') != std::string_view::npos) {
                expanded.assign(entry.lead);
                for (const char c : entry.rest) {
                    if (c == '\t')
                        expanded += separator;
                    else
                        expanded += c;
                }
                translation = expanded;
                lasting = false;
            }
            if (!groupOpen || entry.headword != headword) {
                if (groupOpen) {
                    out.Put("\r\n");
                    distinct.Clear();
                }
                headword = entry.headword;
                out.Put(headword);
                out.Put(separator);
                groupOpen = true;
                joined = false;
            }
            if (!translation.empty() && distinct.Add(translation, lasting)) {
                if (joined)
                    out.Put(",");
                out.Put(translation);
                joined = true;
            }
        }
        step(k + 1);
    }
    if (groupOpen)
        out.Put("\r\n");
}

// Where the blocks of `lines` lines each begin, and the end: with merging, each block moved on to
// the start of a group.
std::vector<std::size_t> BlockStarts(const LineStore& store, const SortedOrder& order, bool merge, std::size_t lines)
{
    const std::size_t n = order.Size();
    const auto headword = [&](std::size_t k) { return SplitEntry(store.Line(order.Line(k))).headword; };
    std::vector<std::size_t> starts {0};
    for (std::size_t at = lines; at < n; at += lines) {
        if (at <= starts.back())
            continue; // inside a group that the block before runs to the end of
        std::size_t start = at;
        if (merge) {
            const std::string_view before = headword(at - 1);
            while (start < n && headword(start) == before)
                ++start;
        }
        if (start == n)
            break; // the last group runs to the end
        starts.push_back(start);
    }
    starts.push_back(n);
    return starts;
}

} // namespace

SortedOrder SortStoredLines(const LineStore& store, const ProgressFn& progress, int workers)
{
    return SortJaOrder(StoredLines(store), /*ignoreCase=*/true, progress, workers);
}

void WriteSortedLines(const LineStore& store, const SortedOrder& order, bool merge,
                      const std::function<void(std::string_view)>& sink, const std::function<void(std::size_t)>& done,
                      int workers)
{
    const std::size_t n = order.Size();
    if (workers <= 0)
        workers = static_cast<int>(std::min(UsableCores(), kMostWriters));
    if (n < kParallelFrom)
        workers = 1;
    std::size_t reported = 0;
    const auto report = [&](std::size_t through) {
        if (through - reported >= kBlockLines || through == n) {
            done(through - reported);
            reported = through;
        }
    };
    if (workers == 1) {
        ByteBuffer buffer;
        Output out(sink, buffer);
        WriteLines(store, order, 0, n, merge, out, report);
        out.Finish();
        report(n);
        return;
    }

    // The blocks are written side by side, each by whichever thread takes it next, and handed to
    // the sink in their order: the lines are read all over the store, and most of the time goes
    // to waiting for memory, which threads do side by side.
    const std::vector<std::size_t> starts = BlockStarts(store, order, merge, kBlockLines);
    const std::size_t blocks = starts.size() - 1;
    TurnOrder turns;
    std::atomic<std::size_t> next {0};
    std::atomic<std::size_t> through {0};
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto work = [&](auto&& onBlock) {
        ByteBuffer buffer;
        for (std::size_t b = next.fetch_add(1); b < blocks; b = next.fetch_add(1)) {
            Output out(sink, buffer, &turns, b);
            WriteLines(store, order, starts[b], starts[b + 1], merge, out, [](std::size_t) {});
            out.Finish();
            through.fetch_add(starts[b + 1] - starts[b], std::memory_order_relaxed);
            onBlock();
        }
    };
    {
        std::vector<std::jthread> helpers;
        for (int w = 1; w < workers; ++w)
            helpers.emplace_back([&] {
                try {
                    work([] {});
                } catch (const Output::TurnsEnded&) {
                } catch (...) {
                    const std::lock_guard lock(failureMutex);
                    if (!failure)
                        failure = std::current_exception();
                    turns.End();
                }
            });
        try {
            work([&] { report(through.load(std::memory_order_relaxed)); });
        } catch (const Output::TurnsEnded&) {
            // A helper failed: its failure is thrown below, once every helper is done.
        } catch (...) {
            turns.End();
            throw;
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    report(n);
}

} // namespace karvo
