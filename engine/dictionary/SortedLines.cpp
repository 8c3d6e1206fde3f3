#include "engine/dictionary/SortedLines.h"

#include "engine/codec/Cp932.h"
#include "engine/codec/Encoding.h"
#include "engine/dictionary/DictionaryRules.h"
#include "engine/io/ByteBuffer.h"
#include "engine/text/Collation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace karvo {

namespace {

static_assert(kAnsiCodePage == CodePage::ShiftJis, "the stored bytes are read back as code page 932");

// The stored lines as the sort sees them: their text decoded on request, their bytes compared
// where only sameness is asked.
class StoredLines final : public SortableLines {
public:
    explicit StoredLines(const LineStore& store) : store_(store) {}

    std::size_t Count() const override { return store_.Count(); }

    std::u16string_view Text(std::size_t i, std::u16string& scratch) const override
    {
        const std::string_view bytes = store_.Line(i);
        Cp932Decoder decoder;
        scratch.resize(decoder.MaxUnits(bytes.size()));
        scratch.resize(decoder.DecodeTo(bytes, true, scratch.data()));
        return scratch;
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
        return CompareJa(Text(i, scratchA), Text(j, scratchB), ignoreCase);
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
        // Whole characters only, each of them one code unit.
        std::size_t units = 0;
        for (std::size_t at = 0;; ++units) {
            const std::size_t size =
                at < shared.size() && cp932::IsLeadByte(static_cast<std::uint8_t>(shared[at])) ? 2 : 1;
            if (at + size > shared.size())
                return units;
            at += size;
        }
    }

private:
    static constexpr std::size_t kGlimpse = 8;

    static bool IsLead(char byte) { return cp932::IsLeadByte(static_cast<std::uint8_t>(byte)); }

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
        std::size_t run = 0;
        while (run < at && IsLead(line[at - run - 1]))
            ++run;
        return run % 2 == 1 ? at - 1 : at;
    }

    // The first characters of `bytes` (which starts a character), decoded into `units`.
    static std::u16string_view Glimpse(std::string_view bytes, std::array<char16_t, kGlimpse>& units)
    {
        std::size_t n = 0;
        for (std::size_t at = 0; n < units.size() && at < bytes.size(); ++n) {
            const auto byte = static_cast<std::uint8_t>(bytes[at]);
            if (!IsLead(bytes[at])) {
                units[n] = cp932::DecodeByte(byte);
                ++at;
            } else {
                units[n] = cp932::DecodePair(byte, static_cast<std::uint8_t>(bytes[at + 1]));
                at += 2;
            }
        }
        return {units.data(), n};
    }

    const LineStore& store_;
};

// The output on its way to the sink: small pieces gathered, big ones handed on as they are.
class Output {
public:
    explicit Output(const std::function<void(std::string_view)>& sink) : sink_(sink) {}

    void Put(std::string_view bytes)
    {
        if (bytes.size() >= kDirect) {
            Flush();
            sink_(bytes);
            return;
        }
        char* const d = out_.Room(bytes.size());
        std::memcpy(d, bytes.data(), bytes.size());
        out_.Keep(d + bytes.size());
    }
    void Flush()
    {
        if (!out_.View().empty())
            sink_(out_.View());
        out_.Clear();
    }
    bool Full() const { return out_.View().size() >= kDirect; }

private:
    static constexpr std::size_t kDirect = std::size_t {1} << 18;

    const std::function<void(std::string_view)>& sink_;
    ByteBuffer out_;
};

} // namespace

SortedOrder SortStoredLines(const LineStore& store, const ProgressFn& progress, int workers)
{
    return SortJaOrder(StoredLines(store), /*ignoreCase=*/true, progress, workers);
}

void WriteSortedLines(const LineStore& store, const SortedOrder& order, bool merge,
                      const std::function<void(std::string_view)>& sink, const std::function<void(std::size_t)>& done)
{
    Output out(sink);
    BasicDistinctTranslations<char> distinct;
    std::string_view headword;
    bool groupOpen = false; // a group's headword and separator are written, its line break not yet
    bool joined = false;    // the open group has written a translation
    const std::string_view separator = " /// ";
    constexpr std::size_t kStep = 4096;
    // Sorted, the lines are visited all over the store: each is asked for a few lines ahead.
    constexpr std::size_t kAhead = 16;
    for (std::size_t k = 0; k < order.Size(); ++k) {
        if (k + kAhead < order.Size())
            __builtin_prefetch(store.Line(order.Line(k + kAhead)).data());
        const std::string_view line = store.Line(order.Line(k));
        if (!merge) {
            out.Put(line);
            out.Put("\r\n");
        } else {
            // The group's line is its headword, the separator and its distinct non-empty
            // translations in order of first occurrence joined by ",": each is written as soon as it
            // is known new. The lines stay in the store, so the group keeps views of them.
            const BasicEntry<char> entry = SplitEntry(line);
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
            if (!entry.translation.empty() && distinct.Add(entry.translation, /*lasting=*/true)) {
                if (joined)
                    out.Put(",");
                out.Put(entry.translation);
                joined = true;
            }
        }
        if (k % kStep == kStep - 1 || out.Full()) {
            out.Flush();
            if (k % kStep == kStep - 1)
                done(kStep);
        }
    }
    if (groupOpen)
        out.Put("\r\n");
    out.Flush();
    done(order.Size() % kStep);
}

} // namespace karvo
