#include "engine/CodeConversion.h"

#include "engine/ByteOrderMark.h"
#include "engine/Codec.h"
#include "engine/Encoding.h"
#include "engine/Exceptions.h"
#include "engine/FileIo.h"
#include "engine/Handoff.h"
#include "engine/InputFile.h"
#include "engine/LineCutter.h"
#include "engine/StringList.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace karvo {

namespace {

constexpr char16_t kCR = u'\r';
constexpr char16_t kLF = u'\n';

} // namespace

CodePagePair CodePagesForItem(int itemIndex)
{
    switch (itemIndex) {
    case 1: return {CodePage::Utf16Le, CodePage::Jis};       // "UTF16 to Jis"
    case 2: return {CodePage::Jis, CodePage::ShiftJis};      // "Jis to Shift-Jis"
    case 3: return {CodePage::Jis, CodePage::Utf16Le};       // "Jis to UTF16"
    case 4: return {CodePage::ShiftJis, CodePage::Jis};      // "Shift-Jis to Jis"
    case 5: return {CodePage::ShiftJis, CodePage::Utf16Le};  // "Shift-Jis to UTF16"
    default: return {CodePage::Utf16Le, CodePage::ShiftJis}; // "UTF16 to Shift-Jis", and no item selected
    }
}

namespace {

// One piece of the text on its way from the decoding half of a conversion to the encoding half.
struct TextPiece {
    std::u16string decoded;
    std::unique_ptr<char16_t[]> normalised; // the decoded text with its line breaks mended
    std::size_t normalisedCapacity = 0;
    std::u16string_view text; // what to encode: in `decoded` or in `normalised`
    bool last = false;
    std::int64_t base = 0;         // units of text before this piece
    std::uint64_t linesBefore = 0; // line feeds of text before this piece
};

} // namespace

struct CodeStreamConverter::State {
    std::unique_ptr<TEncoding> source;
    std::unique_ptr<TEncoding> target;
    std::unique_ptr<Decoder> decoder;
    std::unique_ptr<Encoder> encoder;
    std::size_t chunkSize = kCodeChunkSize;

    // The decoding half.
    BomReader mark;             // the source's own mark, skipped when the input opens with it
    bool owedLF = false;        // the text so far ends with a CR whose LF is not in it yet
    bool lineOpen = false;      // characters came since the last line break
    LossLog decodeLog;          // positions: in the text with its line breaks mended
    std::int64_t textUnits = 0; // the text's units so far
    std::uint64_t lineFeeds = 0;
    // The encoding half.
    bool started = false; // the target's mark is written
    LossLog encodeLog;

    TextPiece piece; // for Convert(), which runs both halves in turn

    // Takes the next input bytes into `piece`, their source mark skipped.
    void Take(std::string_view in, bool last, TextPiece& out)
    {
        out.last = last;
        out.text = {};
        if (!mark.Decided()) {
            if (!mark.Take(in, last))
                return;
            if (!mark.Held().empty()) {
                // The mark's question came across pieces: what was held goes first.
                std::string bytes(mark.Held());
                bytes.append(in);
                Prepare(bytes, last, out);
                return;
            }
        }
        Prepare(in, last, out);
    }

    // Encodes a piece, after the target's mark.
    void Put(const TextPiece& in, std::string& out)
    {
        if (!started) {
            out.append(target->GetPreamble());
            started = true;
        }
        encodeLog.SetBase(in.base);
        encoder->Encode(in.text, in.last, out);
        encodeLog.EndPiece(static_cast<std::int64_t>(in.text.size()));
        if (in.last)
            encodeLog.Finish();
        AssignLines(encodeLog.events, in.text, in.base, in.linesBefore);
    }

    // Decodes a piece and ends every line with CR LF as a load and a save would.
    //
    // A load splits at CR, LF and CR LF and a save ends every line with CR LF; so the output is the
    // text with every lone CR and lone LF made CR LF, and CR LF after an unended last line. Text
    // that is so already (the usual case) is encoded as it was decoded; only a piece with a lone
    // break is copied.
    void Prepare(std::string_view bytes, bool last, TextPiece& out)
    {
        std::u16string& decoded = out.decoded;
        decoded.clear();
        const std::size_t noted = decodeLog.events.size();
        decoder->Decode(bytes, last, decoded);

        std::size_t i = 0;
        const bool owedAtStart = owedLF;
        bool inserted = false;
        if (owedLF && (!decoded.empty() || last)) {
            // The LF of a CR LF cut between two pieces, or the LF that the CR before them lacks.
            owedLF = false;
            if (decoded.empty() || decoded[0] != kLF) {
                decoded.insert(decoded.begin(), kLF); // at most once a piece
                inserted = true;
            }
            i = 1;
        }
        if (decodeLog.events.size() > noted)
            PlaceDecoded(noted, std::u16string_view(decoded).substr(inserted ? 1 : 0), owedAtStart, inserted);
        // From here on, every line break that the piece will hold is counted where the scan for
        // lone breaks passes it: the LF that ends it is in this piece.
        out.base = textUnits;
        out.linesBefore = lineFeeds;
        if (i == 1)
            ++lineFeeds; // the owed LF
        const std::size_t n = decoded.size();
        if (n > 0)
            lineOpen = decoded[n - 1] != kCR && decoded[n - 1] != kLF;
        if (last && lineOpen)
            decoded += u"\r\n";
        if (last)
            lineOpen = false;

        const std::u16string_view text(decoded);
        // Step over CR LF pairs until a lone break, if any.
        for (i = FindBreak(text, SkipPairedBreaks(text, i, lineFeeds)); i < text.size(); i = FindBreak(text, i + 2)) {
            if (text[i] != kCR || i + 1 >= text.size() || text[i + 1] != kLF)
                break;
            ++lineFeeds;
        }
        if (i == text.size()) {
            out.text = text;
        } else if (i + 1 == text.size() && text[i] == kCR && !last) {
            out.text = text; // its LF may start the next piece
            owedLF = true;
        } else {
            out.text = Normalise(text, i, last, out);
        }
        textUnits += static_cast<std::int64_t>(out.text.size());
    }

    // The decoder noted its replacements at their place in `decoded` (before an owed LF was put
    // in front of it): they move to their place in the mended text, and get their lines. Each
    // lone CR and lone LF will gain a unit, and every break ends one line.
    void PlaceDecoded(std::size_t from, std::u16string_view decoded, bool owedAtStart, bool inserted)
    {
        std::size_t j = 0;
        std::int64_t gained = inserted ? 1 : 0;
        std::uint64_t breaks = inserted ? 1 : 0;
        for (std::size_t k = from; k < decodeLog.events.size(); ++k) {
            LossEvent& e = decodeLog.events[k];
            const auto at = static_cast<std::size_t>(e.position);
            for (; j < at && j < decoded.size(); ++j) {
                if (decoded[j] == kLF) {
                    ++breaks;
                    if (j > 0 ? decoded[j - 1] != kCR : !owedAtStart)
                        ++gained;
                } else if (decoded[j] == kCR && (j + 1 >= decoded.size() || decoded[j + 1] != kLF)) {
                    ++breaks;
                    ++gained;
                }
            }
            e.position = textUnits + e.position + gained;
            e.line = lineFeeds + breaks + 1;
        }
    }

    // The text with its lone breaks made CR LF, from `i`, the first lone break, on.
    std::u16string_view Normalise(std::u16string_view text, std::size_t i, bool last, TextPiece& out)
    {
        const std::size_t n = text.size();
        // Every character can become at most two (a lone LF).
        if (2 * n > out.normalisedCapacity) {
            out.normalised = std::make_unique_for_overwrite<char16_t[]>(2 * n);
            out.normalisedCapacity = 2 * n;
        }
        char16_t* const begin = out.normalised.get();
        char16_t* o = std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(i), begin);
        while (i < n) {
            const std::size_t next = FindBreak(text, i);
            o = std::copy(text.begin() + static_cast<std::ptrdiff_t>(i),
                          text.begin() + static_cast<std::ptrdiff_t>(next), o);
            i = next;
            if (i == n)
                break;
            if (text[i] == kCR && i + 1 == n && !last) {
                *o++ = kCR;
                owedLF = true;
                break;
            }
            const bool pair = text[i] == kCR && i + 1 < n && text[i + 1] == kLF;
            *o++ = kCR;
            *o++ = kLF;
            ++lineFeeds;
            i += pair ? 2 : 1;
        }
        return {begin, static_cast<std::size_t>(o - begin)};
    }

    // The position of the first CR or LF at or after `i`, or the end.
    static std::size_t FindBreak(std::u16string_view text, std::size_t i)
    {
        return FindLineBreak(text.data(), text.size(), i);
    }

    // A position at or before the first lone break at or after `i` (the end when every break
    // there is a CR LF pair). Text whose lines all end with CR LF is passed over a block at a
    // time: a block is all pairs when its LFs are exactly its CRs moved on by one. Adds the LFs of
    // the blocks passed over to `lineFeeds`.
    static std::size_t SkipPairedBreaks(std::u16string_view text, std::size_t i, std::uint64_t& lineFeeds)
    {
        const char16_t* const s = text.data();
        const std::size_t n = text.size();
        unsigned carry = 0; // the last block ended with a CR, so the next must start with its LF
        std::uint64_t pairs = 0;
        for (; i + kBlock <= n; i += kBlock) {
            const Breaks b = BreaksIn(s + i);
            if (b.lf != ((b.cr << 1 | carry) & 0xFFu))
                break;
            carry = b.cr >> (kBlock - 1);
            pairs += kBitsSet[b.lf];
        }
        lineFeeds += pairs;
        return i - carry;
    }

    // The number of bits set in each byte value.
    static constexpr auto kBitsSet = [] {
        std::array<std::uint8_t, 256> bits {};
        for (unsigned v = 0; v < 256; ++v)
            bits[v] = static_cast<std::uint8_t>(std::popcount(v));
        return bits;
    }();

    static constexpr std::size_t kBlock = 8;
    struct Breaks {
        unsigned cr; // bit k: unit k of the block is CR
        unsigned lf;
    };
    static Breaks BreaksIn(const char16_t* block)
    {
#if defined(__SSE2__)
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
        const __m128i cr = _mm_cmpeq_epi16(units, _mm_set1_epi16(kCR));
        const __m128i lf = _mm_cmpeq_epi16(units, _mm_set1_epi16(kLF));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(cr, lf)));
        return {mask & 0xFFu, mask >> 8};
#else
        Breaks b {0, 0};
        for (std::size_t k = 0; k < kBlock; ++k) {
            b.cr |= static_cast<unsigned>(block[k] == kCR) << k;
            b.lf |= static_cast<unsigned>(block[k] == kLF) << k;
        }
        return b;
#endif
    }
};

CodeStreamConverter::CodeStreamConverter(CodePage sourceCodePage, CodePage targetCodePage)
    : state_(std::make_unique<State>())
{
    state_->source = TEncoding::GetEncoding(sourceCodePage);
    state_->mark = BomReader(state_->source.get());
    state_->target = TEncoding::GetEncoding(targetCodePage);
    state_->decoder = state_->source->NewDecoder();
    state_->encoder = state_->target->NewEncoder();
    state_->decoder->SetLossLog(&state_->decodeLog);
    state_->encoder->SetLossLog(&state_->encodeLog);
}

LossReport CodeStreamConverter::Losses() const
{
    LossReport report;
    report.targetCodePage = state_->target->CodePage();
    MergeLosses(report, {&state_->decodeLog, &state_->encodeLog});
    return report;
}

void CodeStreamConverter::SettleLosses(LossReport* loss) const
{
    karvo::SettleLosses(Losses(), loss);
}

CodeStreamConverter::~CodeStreamConverter() = default;

void CodeStreamConverter::SetChunkSize(std::size_t bytes)
{
    state_->chunkSize = std::max<std::size_t>(bytes, 1);
}

void CodeStreamConverter::Convert(std::string_view in, bool last, std::string& out)
{
    state_->Take(in, last, state_->piece);
    state_->Put(state_->piece, out);
}

void CodeStreamConverter::Run(int inputFd, const std::string& inputName, std::int64_t inputSize,
                              const std::function<void(std::string_view)>& sink, const ProgressFn& progress)
{
    std::vector<char> buffer(state_->chunkSize);
    std::int64_t done = 0;
    int shown = -1;
    const auto report = [&](int percent) {
        if (percent != shown) {
            shown = percent;
            ReportProgress(progress, "converting", percent);
        }
    };
    report(0);
    // Reading and decoding here; encoding and writing on a second thread.
    std::string out;
    Handoff<TextPiece> encoding([this, &out, &sink](TextPiece& piece) {
        out.clear();
        state_->Put(piece, out);
        if (!out.empty())
            sink(out);
    });
    InputFile input = InputFile::Borrow(inputFd, inputName);
    for (;;) {
        const std::size_t n = input.Read(buffer.data(), buffer.size());
        std::unique_ptr<TextPiece> piece = encoding.Take();
        state_->Take(std::string_view(buffer.data(), n), n == 0, *piece);
        encoding.Push(std::move(piece));
        if (n == 0)
            break;
        done += static_cast<std::int64_t>(n);
        if (inputSize > 0)
            report(static_cast<int>(std::min<std::int64_t>(done * 100 / inputSize, 99)));
    }
    encoding.Finish();
    report(100);
}

bool CodeConvert(const std::string& inputName, const std::string& outputName, int itemIndex, const ProgressFn& progress,
                 LossReport* loss)
{
    const CodePagePair pair = CodePagesForItem(itemIndex);
    return CodeConvert(inputName, outputName, pair.source, pair.target, progress, loss);
}

bool CodeConvert(const std::string& inputName, const std::string& outputName, CodePage sourceCodePage,
                 CodePage targetCodePage, const ProgressFn& progress, LossReport* loss)
{
    if (!FileExists(inputName))
        return false;
    CodeStreamConverter converter(sourceCodePage, targetCodePage);
    InputFile input = InputFile::Open(inputName);

    if (SaveWouldRewriteInput(input.Descriptor(), outputName)) {
        const std::string whole = input.ReadAll();
        std::string out;
        converter.Convert(whole, true, out);
        converter.SettleLosses(loss);
        AtomicFile file(outputName);
        file.Write(out);
        file.Commit();
        ReportFinished(progress, "converting");
        return true;
    }

    AtomicFile file(outputName);
    converter.Run(
        input.Descriptor(), inputName, input.Size(), [&file](std::string_view bytes) { file.Write(bytes); }, progress);
    converter.SettleLosses(loss);
    file.Commit();
    return true;
}

} // namespace karvo
