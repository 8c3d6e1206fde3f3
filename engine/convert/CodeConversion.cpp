#include "engine/convert/CodeConversion.h"

#include "engine/codec/ByteOrderMark.h"
#include "engine/codec/Codec.h"
#include "engine/codec/Cp932.h"
#include "engine/codec/Encoding.h"
#include "engine/codec/Jis50220.h"
#include "engine/convert/TurnOrder.h"
#include "engine/io/ByteBuffer.h"
#include "engine/io/Cores.h"
#include "engine/io/Exceptions.h"
#include "engine/io/FileIo.h"
#include "engine/io/Handoff.h"
#include "engine/io/InputFile.h"
#include "engine/kernels/TextKernels.h"
#include "engine/text/LineCutter.h"
#include "engine/text/StringList.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace karvo {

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
    LineEndMender::Buffer decoded;
    LineEndMender::Buffer mended; // the decoded text with its line breaks mended, when they needed it
    std::u16string_view text;     // what to encode: in `decoded` or in `mended`
    bool last = false;
    std::int64_t base = 0;         // units of text before this piece
    std::uint64_t linesBefore = 0; // line feeds of text before this piece
};

} // namespace

struct CodeStreamConverter::State {
    State(CodePage sourceCodePage, CodePage targetCodePage)
    {
        source = TEncoding::GetEncoding(sourceCodePage);
        mark = BomReader(source.get());
        target = TEncoding::GetEncoding(targetCodePage);
        decoder = source->NewDecoder();
        encoder = target->NewEncoder();
        decoder->SetLossLog(&decodeLog);
        encoder->SetLossLog(&encodeLog);
    }

    // For a part of the text after its start: no mark is looked for or written.
    void Continue()
    {
        continuing = true;
        started = true;
    }

    std::unique_ptr<TEncoding> source;
    std::unique_ptr<TEncoding> target;
    std::unique_ptr<Decoder> decoder;
    std::unique_ptr<Encoder> encoder;
    std::size_t chunkSize = kCodeChunkSize;
    bool lightOutput = false;
    std::size_t blockWorkers = 0; // 0: as the cores and the output call for (see BlockWorkers)

    // The decoding half.
    BomReader mark; // the source's own mark, skipped when the input opens with it
    bool continuing = false;
    bool begun = false; // some input has been taken
    LineEndMender mender;
    LossLog decodeLog; // positions: in the text with its line breaks mended
    // The encoding half.
    bool started = false; // the target's mark is written
    LossLog encodeLog;

    TextPiece piece; // for Convert(), which runs both halves in turn

    // Takes the next input bytes into `piece`, their source mark skipped.
    void Take(std::string_view in, bool last, TextPiece& out)
    {
        begun = true;
        out.last = last;
        out.text = {};
        if (!continuing && !mark.Decided()) {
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

    // UTF-16LE read on a little-endian machine is its own text: where none of its line ends needs
    // mending (every break a CR LF, the last unit an LF), `out` holds the units of `bytes` as they
    // are, with no decoding and no copy. `textStart`: the bytes open the text, and its mark, if
    // any, is skipped. False, with nothing taken, for any other text or source.
    bool TakeAsRead(std::string_view bytes, bool textStart, bool last, TextPiece& out)
    {
        if (std::endian::native != std::endian::little || source->CodePage() != CodePage::Utf16Le || begun)
            return false;
        if (textStart)
            bytes.remove_prefix(OwnBomLength(bytes, *source));
        if (bytes.size() % 2 != 0 || reinterpret_cast<std::uintptr_t>(bytes.data()) % alignof(char16_t) != 0)
            return false;
        const auto* const units = reinterpret_cast<const char16_t*>(bytes.data());
        const std::size_t n = bytes.size() / 2;
        if (n != 0 && units[n - 1] != u'\n')
            return false;
        const kernels::LoneBreak lone = kernels::FindLoneBreak(units, n, 0);
        if (lone.at != n)
            return false;
        begun = true;
        out.last = last;
        out.text = {units, n};
        out.base = mender.Units();
        out.linesBefore = mender.LineFeeds();
        mender.Pass(n, lone.lineFeeds);
        return true;
    }

    // Encodes a piece, after the target's mark.
    void Put(const TextPiece& in, std::string& out)
    {
        out.append(Mark());
        encodeLog.SetBase(in.base);
        encoder->Encode(in.text, in.last, out);
        Encoded(in);
    }
    void Put(const TextPiece& in, ByteBuffer& out)
    {
        out.Append(Mark());
        encodeLog.SetBase(in.base);
        char* const room = out.Room(encoder->MaxBytes(in.text.size()));
        out.Keep(room + encoder->EncodeTo(in.text, in.last, reinterpret_cast<std::uint8_t*>(room)));
        Encoded(in);
    }

    // Put's bookkeeping without its copy, for an encoder that writes the units as they are: the
    // piece's own units are its output, after the mark this returns.
    std::string_view PutInPlace(const TextPiece& in)
    {
        const std::string_view mark = Mark();
        encodeLog.SetBase(in.base);
        Encoded(in);
        return mark;
    }

    // The target's mark, the first time.
    std::string_view Mark()
    {
        if (started)
            return {};
        started = true;
        return target->GetPreamble();
    }

    // The losses noted while `in` was encoded get their lines.
    void Encoded(const TextPiece& in)
    {
        encodeLog.EndPiece(static_cast<std::int64_t>(in.text.size()));
        if (in.last)
            encodeLog.Finish();
        AssignLines(encodeLog.events, in.text, in.base, in.linesBefore);
    }

    // Decodes a piece and ends every line with CR LF as a load and a save would.
    void Prepare(std::string_view bytes, bool last, TextPiece& out)
    {
        const std::size_t noted = decodeLog.events.size();
        char16_t* const units =
            out.decoded.Room(LineEndMender::kRoomBefore + decoder->MaxUnits(bytes.size()) + LineEndMender::kRoomAfter) +
            LineEndMender::kRoomBefore;
        const std::size_t size = decoder->DecodeTo(bytes, last, units);
        const LineEndMender::Mended mended =
            mender.Mend({units, size}, last, out.mended, std::span<LossEvent>(decodeLog.events).subspan(noted));
        out.text = mended.text;
        out.base = mended.base;
        out.linesBefore = mended.linesBefore;
    }
};

CodeStreamConverter::CodeStreamConverter(CodePage sourceCodePage, CodePage targetCodePage)
    : state_(std::make_unique<State>(sourceCodePage, targetCodePage))
{}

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

void CodeStreamConverter::SetLightOutput(bool light)
{
    state_->lightOutput = light;
}

void CodeStreamConverter::SetBlockWorkers(std::size_t threads)
{
    state_->blockWorkers = std::clamp<std::size_t>(threads, 1, kMaxBlockWorkers);
}

void CodeStreamConverter::Convert(std::string_view in, bool last, std::string& out)
{
    state_->Take(in, last, state_->piece);
    state_->Put(state_->piece, out);
}

namespace {

// How many threads convert blocks side by side (see RunInBlocks); below 2, the conversion runs in
// halves instead. Into a light output, one a core: measured faster than the halves for every pair.
// Into a file or a pipe a thread writes, and the reading process of a pipe wants a core too: on
// two cores the halves measured faster, from four cores on blocks did (0.35 to 0.95 of the halves'
// time), and more than four threads converting measured no faster than four: the writing is what
// they wait for.
std::size_t BlockWorkers(bool lightOutput)
{
    const std::size_t cores = UsableCores();
    if (lightOutput)
        return std::min(cores, kMaxBlockWorkers);
    return cores >= 4 ? std::min<std::size_t>(cores - 1, 4) : 1;
}

// The end of the last line feed in `bytes` after which the text converts on its own exactly as
// within the whole: no decoder can take that line feed as part of another character, and there
// the decoder, the mending of line ends and an encoder into UTF-16 are back as they started, with
// nothing held. 0 if there is none. `bytes` starts at such a place or at the text's start.
std::size_t LastCleanCut(std::string_view bytes, CodePage source)
{
    switch (source) {
    case CodePage::Utf16Le:
    case CodePage::Utf16Be: {
        const char first = source == CodePage::Utf16Le ? '\n' : '\0';
        const char second = source == CodePage::Utf16Le ? '\0' : '\n';
        for (std::size_t end = bytes.size() & ~std::size_t {1}; end >= 2; end -= 2) {
            if (bytes[end - 2] == first && bytes[end - 1] == second)
                return end;
        }
        return 0;
    }
    case CodePage::Utf8: {
        const std::size_t at = bytes.rfind('\n');
        return at == std::string_view::npos ? 0 : at + 1;
    }
    case CodePage::ShiftJis:
        // After a lead byte, a line feed may be its (malformed) trail byte.
        for (std::size_t at = bytes.rfind('\n'); at != std::string_view::npos;
             at = at == 0 ? std::string_view::npos : bytes.rfind('\n', at - 1)) {
            if (at == 0 || !cp932::IsLeadByte(static_cast<std::uint8_t>(bytes[at - 1])))
                return at + 1;
        }
        return 0;
    case CodePage::Jis: {
        // The shift state lasts across lines: a line feed is clean where the state is as a fresh
        // decoder starts, which is so at the block's start, and after an escape back to ASCII,
        // until the next escape or SO. An ESC always begins an escape (it ends a pair or an
        // unknown escape before it), and nothing in ASCII mode is held.
        constexpr char kEsc = '\x1B';
        constexpr char kSo = '\x0E';
        for (std::size_t at = bytes.rfind('\n'); at != std::string_view::npos;) {
            const std::size_t esc = bytes.rfind(kEsc, at);
            const std::string_view since =
                esc == std::string_view::npos ? bytes.substr(0, at) : bytes.substr(esc, at - esc);
            const bool ascii =
                esc == std::string_view::npos ||
                (since.size() >= 3 && since[1] == '(' && (since[2] == 'B' || since[2] == 'J' || since[2] == 'H'));
            if (ascii && since.find(kSo) == std::string_view::npos)
                return at + 1;
            if (esc == std::string_view::npos || esc == 0)
                return 0;
            at = bytes.rfind('\n', esc - 1);
        }
        return 0;
    }
    }
    return 0;
}

// Hands `bytes` to `sink`, which is never called with nothing.
void Write(const std::function<void(std::string_view)>& sink, std::string_view bytes)
{
    if (!bytes.empty())
        sink(bytes);
}

// The bytes of `text` as this machine holds them.
std::string_view BytesOf(std::u16string_view text)
{
    return {reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)};
}

// A conversion straight from bytes to bytes (see Transcoded), for the pairs that have one.
struct StraightWay {
    std::size_t (*room)(std::size_t bytes) = nullptr;
    std::optional<Transcoded> (*convert)(std::string_view text, std::uint8_t* out) = nullptr;
};

StraightWay StraightWayFor(CodePage source, CodePage target)
{
    if (source == CodePage::ShiftJis && target == CodePage::Jis)
        return {&jis50220::MaxJisOfShiftJis, &jis50220::ShiftJisToJis};
    if (source == CodePage::Jis && target == CodePage::ShiftJis)
        return {&jis50220::MaxShiftJisOfJis, &jis50220::JisToShiftJis};
    if (source == CodePage::ShiftJis && target == CodePage::Utf8)
        return {&jis50220::MaxUtf8OfShiftJisOrJis, &jis50220::ShiftJisToUtf8};
    if (source == CodePage::Jis && target == CodePage::Utf8)
        return {&jis50220::MaxUtf8OfShiftJisOrJis, &jis50220::JisToUtf8};
    return {};
}

// A block of the input, cut at a clean place, and its output.
struct Block {
    // `capacity` bytes, of which the `size` from `data` on are the block's; as unsigned char, so
    // that UTF-16LE may be read as the code units it holds (see TakeAsRead).
    std::unique_ptr<unsigned char[]> bytes;
    char* Bytes() const { return reinterpret_cast<char*>(bytes.get()); }
    std::size_t capacity = 0;
    const char* data = nullptr;
    std::size_t size = 0;
    std::size_t index = 0;
    bool last = false;
    ByteBuffer out;
};

} // namespace

void CodeStreamConverter::Run(int inputFd, const std::string& inputName, std::int64_t inputSize,
                              const std::function<void(std::string_view)>& sink, const ProgressFn& progress,
                              std::string_view head)
{
    std::int64_t done = 0;
    int shown = -1;
    const auto report = [&](int percent) {
        if (percent != shown) {
            shown = percent;
            ReportProgress(progress, "converting", percent);
        }
    };
    const std::function<void(std::size_t)> counted = [&](std::size_t n) {
        done += static_cast<std::int64_t>(n);
        if (inputSize > 0)
            report(static_cast<int>(std::min<std::int64_t>(done * 100 / inputSize, 99)));
    };
    report(0);
    InputFile input = InputFile::Borrow(inputFd, inputName);
    // Blocks start afresh: not after text already converted.
    const std::size_t workers = state_->blockWorkers != 0 ? state_->blockWorkers : BlockWorkers(state_->lightOutput);
    if (!state_->begun && workers >= 2)
        RunInBlocks(input, head, workers, sink, counted);
    else
        RunInPieces(*state_, input, head, sink, counted);
    report(100);
}

void CodeStreamConverter::RunInPieces(State& state, InputFile& input, std::string_view head,
                                      const std::function<void(std::string_view)>& sink,
                                      const std::function<void(std::size_t)>& counted)
{
    const std::size_t chunk = state_->chunkSize;
    // Reading and decoding here; encoding and writing on a second thread.
    ByteBuffer out;
    Handoff<TextPiece> encoding([&state, &out, &sink](TextPiece& piece) {
        if (state.encoder->WritesUnitsAsTheyAre()) {
            Write(sink, state.PutInPlace(piece));
            Write(sink, BytesOf(piece.text));
            return;
        }
        out.Clear();
        state.Put(piece, out);
        Write(sink, out.View());
    });
    while (!head.empty()) {
        const std::string_view next = head.substr(0, chunk);
        head.remove_prefix(next.size());
        std::unique_ptr<TextPiece> piece = encoding.Take();
        state.Take(next, false, *piece);
        encoding.Push(std::move(piece));
    }
    std::vector<char> buffer(chunk);
    for (;;) {
        const std::size_t n = input.Read(buffer.data(), buffer.size());
        std::unique_ptr<TextPiece> piece = encoding.Take();
        state.Take(std::string_view(buffer.data(), n), n == 0, *piece);
        encoding.Push(std::move(piece));
        if (n == 0)
            break;
        counted(n);
    }
    encoding.Finish();
}

// The input is cut into blocks at clean places, and the blocks are converted on `workers` threads
// (see BlockWorkers) by converters of their own, each block from its own start, and written in
// their order: every thread decodes, where a conversion in halves leaves the encoding one with
// little to do. Each thread reads its next block itself, so that no thread of its own takes a core
// to read for them.
void CodeStreamConverter::RunInBlocks(InputFile& input, std::string_view head, std::size_t workers,
                                      const std::function<void(std::string_view)>& sink,
                                      const std::function<void(std::size_t)>& counted)
{
    const CodePage source = state_->source->CodePage();
    const CodePage target = state_->target->CodePage();
    const std::size_t chunk = state_->chunkSize;
    const std::size_t blockSize = chunk; // more measured slower: more memory touched for the first time

    TurnOrder order;             // of the writes
    std::int64_t units = 0;      // of the text in the blocks written so far
    std::uint64_t lineFeeds = 0; // the same
    // What a part's converter found joins the whole's, once the parts before it are through.
    const auto takeIn = [&](const State& part) {
        state_->decodeLog.Append(part.decodeLog, units, lineFeeds);
        state_->encodeLog.Append(part.encodeLog, units, lineFeeds);
        units += part.mender.Units();
        lineFeeds += part.mender.LineFeeds();
    };
    // Into a file or a pipe a thread of its own writes, in the blocks' order, while the workers
    // convert the next blocks: a write takes long enough to keep them waiting for their turns.
    std::optional<Handoff<std::string>> writing;
    if (!state_->lightOutput)
        writing.emplace([&sink](std::string& bytes) { sink(bytes); }, workers + 1);
    // Hands bytes on to be written, in the turn of their block.
    const auto put = [&](std::string_view bytes) {
        if (!writing || bytes.empty()) {
            Write(sink, bytes);
            return;
        }
        std::unique_ptr<std::string> copy = writing->Take();
        copy->assign(bytes);
        writing->Push(std::move(copy));
    };
    // Blocks that need nothing but the tables go straight from the source's bytes to the target's,
    // until one needs more: the text likely holds more such, and the codecs take the rest.
    const StraightWay straight = StraightWayFor(source, target);
    std::atomic<bool> straightFits {straight.convert != nullptr};
    const auto convertStraight = [&](Block& block) {
        if (!straightFits.load(std::memory_order_relaxed))
            return false;
        block.out.Clear();
        if (block.index == 0)
            block.out.Append(state_->target->GetPreamble()); // as the codecs open the text
        const std::string_view bytes(block.data, block.size);
        char* const room = block.out.Room(straight.room(bytes.size()));
        const std::optional<Transcoded> done = straight.convert(bytes, reinterpret_cast<std::uint8_t*>(room));
        if (!done) {
            straightFits.store(false, std::memory_order_relaxed);
            return false;
        }
        block.out.Keep(room + done->written);
        if (!order.Wait(block.index))
            return true;
        units += static_cast<std::int64_t>(done->units);
        lineFeeds += done->lineFeeds;
        put(block.out.View());
        order.Next();
        return true;
    };
    const auto convert = [&](Block& block, TextPiece& piece) {
        try {
            if (convertStraight(block))
                return;
            State part(source, target);
            if (block.index > 0)
                part.Continue();
            block.out.Clear();
            std::string_view bytes(block.data, block.size);
            std::string_view mark; // before the last piece's own units, when they are its output
            bool inPlace = false;
            if (part.TakeAsRead(bytes, block.index == 0, block.last, piece)) {
                inPlace = part.encoder->WritesUnitsAsTheyAre();
                if (inPlace)
                    mark = part.PutInPlace(piece);
                else
                    part.Put(piece, block.out);
            } else {
                do {
                    const std::string_view next = bytes.substr(0, chunk);
                    bytes.remove_prefix(next.size());
                    part.Take(next, block.last && bytes.empty(), piece);
                    inPlace = bytes.empty() && block.out.View().empty() && part.encoder->WritesUnitsAsTheyAre();
                    if (inPlace)
                        mark = part.PutInPlace(piece);
                    else
                        part.Put(piece, block.out);
                } while (!bytes.empty());
            }
            if (!order.Wait(block.index))
                return;
            takeIn(part);
            if (inPlace) {
                put(mark);
                put(BytesOf(piece.text));
            } else {
                put(block.out.View());
            }
            order.Next();
        } catch (...) {
            order.End();
            throw;
        }
    };

    // A regular file is read at known places: each worker reads the window of the input its block
    // ends in side by side with the others, and takes its turn in the blocks' order only to put what
    // the block before left over in front of it and to find its cut. Any other input (a pipe) is
    // read in the turn itself.
    const std::int64_t start = input.Size() >= 0 ? input.Position() : -1; // where window 0 begins
    const bool positional = start >= 0;
    std::atomic<std::size_t> claimed {0}; // windows handed out
    TurnOrder turns;
    // Held by the turn: what the last cut left over, and whether the blocks are through (the input's
    // end, a failure, or a rest).
    std::string carry(head);
    std::atomic<bool> finished {false};
    // A block's worth of text without a clean place (a very long line): it and all after it go in
    // pieces, after the blocks before it.
    std::string rest;
    std::size_t restIndex = 0;
    bool hasRest = false;
    std::atomic<std::size_t> unreported {0}; // bytes read, for the progress on this thread
    // Fills `block` with the next block; false when there is none. A block's buffer holds room for
    // the carry, then its window.
    const auto read = [&](Block& block) {
        const std::size_t index = claimed.fetch_add(1, std::memory_order_relaxed);
        struct Pass {
            TurnOrder& turns;
            bool held = false;
            ~Pass()
            {
                if (held)
                    turns.Next();
            }
        } pass {turns};
        try {
            if (block.capacity < 2 * blockSize) {
                block.bytes = std::make_unique_for_overwrite<unsigned char[]>(2 * blockSize);
                block.capacity = 2 * blockSize;
            }
            char* const window = block.Bytes() + blockSize;
            std::size_t size = 0;
            if (positional && !finished.load(std::memory_order_relaxed))
                size = input.ReadAt(window, blockSize, start + static_cast<std::int64_t>(index * blockSize));
            pass.held = turns.Wait(index);
            if (!pass.held || finished.load(std::memory_order_relaxed))
                return false;
            if (!positional) {
                for (std::size_t n = 1; size < blockSize && n != 0; size += n)
                    n = input.Read(window + size, blockSize - size);
            }
            const bool end = size < blockSize;
            unreported += size;
            char* from = window - carry.size();
            if (carry.size() > blockSize) {
                // A carry longer than its room (a long first head): the block gets a buffer of its size.
                auto bytes = std::make_unique_for_overwrite<unsigned char[]>(carry.size() + size);
                std::copy_n(window, size, bytes.get() + carry.size());
                block.bytes = std::move(bytes);
                block.capacity = carry.size() + size;
                from = block.Bytes();
            }
            carry.copy(from, carry.size());
            const std::string_view bytes(from, carry.size() + size);
            const std::size_t cut = end ? bytes.size() : LastCleanCut(bytes, source);
            if (cut == 0 && !end) {
                rest.assign(bytes);
                restIndex = index;
                hasRest = true;
                if (positional)
                    input.Seek(start + static_cast<std::int64_t>((index + 1) * blockSize));
                finished = true;
                return false;
            }
            carry.assign(bytes.substr(cut));
            block.data = from;
            block.size = cut;
            block.index = index;
            block.last = end;
            finished = end;
            return true;
        } catch (...) {
            finished = true;
            turns.End();
            throw;
        }
    };
    const auto stop = [&] {
        finished = true;
        turns.End();
        order.End();
    };

    // Each worker reads its next block, converts it and waits for its turn to write it; this thread
    // is one of them, and the one that reports the progress.
    std::vector<Block> blocks(workers);
    std::vector<TextPiece> pieces(workers);
    std::mutex failed;
    std::exception_ptr otherFailure; // the first of the other workers' failures
    std::vector<std::thread> others;
    // Should this thread fail, the others must not wait for it, and must end before this does.
    struct JoinAll {
        std::vector<std::thread>& threads;
        ~JoinAll()
        {
            for (std::thread& thread : threads) {
                if (thread.joinable())
                    thread.join();
            }
        }
    } join {others};
    try {
        others.reserve(workers - 1);
        for (std::size_t i = 1; i < workers; ++i) {
            others.emplace_back([&, i] {
                try {
                    while (read(blocks[i]))
                        convert(blocks[i], pieces[i]);
                } catch (...) {
                    {
                        const std::lock_guard lock(failed);
                        if (!otherFailure)
                            otherFailure = std::current_exception();
                    }
                    stop();
                }
            });
        }
        const auto report = [&] { counted(unreported.exchange(0)); };
        while (read(blocks[0])) {
            report();
            convert(blocks[0], pieces[0]);
        }
        for (std::thread& thread : others)
            thread.join();
        report();
    } catch (...) {
        stop();
        throw;
    }
    if (otherFailure)
        std::rethrow_exception(otherFailure);
    if (writing)
        writing->Finish();
    if (hasRest) {
        // Every block before it is written: both threads are through.
        State part(source, target);
        if (restIndex > 0)
            part.Continue();
        RunInPieces(part, input, rest, sink, counted);
        takeIn(part);
    }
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
