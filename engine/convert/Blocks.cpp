#include "engine/convert/Blocks.h"

#include "engine/codec/CodePages.h"
#include "engine/io/Handoff.h"
#include "engine/io/InputFile.h"
#include "engine/io/TurnOrder.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace karvo {

namespace {

// The end of the last line feed in `bytes` after which the text converts on its own exactly as
// within the whole: no decoder can take that line feed as part of another character, and there
// the decoder, the mending of line ends and an encoder into UTF-16 are back as they started, with
// nothing held. 0 if there is none. `bytes` starts at such a place or at the text's start.
std::size_t LastCleanCut(std::string_view bytes, CodePage source)
{
    return CodePageRowOf(source).lastNeutralCut(bytes);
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

// The reader of blocks, which every converting thread calls for its next block. A regular file is
// read at known places: each thread reads the window of the input its block ends in side by side
// with the others, and takes its turn in the blocks' order only to put what the block before left
// over in front of it and to find its cut. Any other input (a pipe) is read in the turn itself.
class BlockReader {
public:
    // What is left when a block's worth of text has no clean place: it and all after it.
    struct Rest {
        std::string bytes;
        std::size_t index = 0; // the block it would have been
    };

    BlockReader(InputFile& input, std::string_view head, CodePage source, const BlockWay& way)
        : input_(input), source_(source), blockSize_(way.blockSize), positional_(way.start >= 0), start_(way.start),
          carry_(head)
    {}

    // Fills `block` with the next block; false when there is none (the input's end, a failure, or
    // a rest). A block's buffer holds room for the carry, then its window.
    bool Read(Block& block)
    {
        const std::size_t index = claimed_.fetch_add(1, std::memory_order_relaxed);
        Pass pass {turns_};
        try {
            char* const window = Window(block);
            std::size_t size = 0;
            if (positional_ && !finished_.load(std::memory_order_relaxed))
                size = input_.ReadAt(window, blockSize_, WindowStart(index));
            pass.held = turns_.Wait(index);
            if (!pass.held || finished_.load(std::memory_order_relaxed))
                return false;
            if (!positional_) {
                for (std::size_t n = 1; size < blockSize_ && n != 0; size += n)
                    n = input_.Read(window + size, blockSize_ - size);
            }
            return Cut(block, index, window, size);
        } catch (...) {
            finished_ = true;
            turns_.End();
            throw;
        }
    }

    // From any thread: no block is read any more.
    void Stop()
    {
        finished_ = true;
        turns_.End();
    }

    // The bytes read since the last call, for the progress.
    std::size_t Unreported() { return unreported_.exchange(0); }

    // Once every thread is through: the rest, if the blocks ended at one.
    const std::optional<Rest>& TheRest() const { return rest_; }

private:
    // Gives the turn on when it was held, however the reading ends.
    struct Pass {
        TurnOrder& turns;
        bool held = false;
        ~Pass()
        {
            if (held)
                turns.Next();
        }
    };

    std::int64_t WindowStart(std::size_t index) const { return start_ + static_cast<std::int64_t>(index * blockSize_); }

    char* Window(Block& block) const
    {
        if (block.capacity < 2 * blockSize_) {
            block.bytes = std::make_unique_for_overwrite<unsigned char[]>(2 * blockSize_);
            block.capacity = 2 * blockSize_;
        }
        return block.Bytes() + blockSize_;
    }

    // In the turn: puts the carry in front of the `size` bytes read at `window` and cuts the
    // block at the last clean place, the rest carried to the next.
    bool Cut(Block& block, std::size_t index, char* window, std::size_t size)
    {
        const bool end = size < blockSize_;
        unreported_ += size;
        char* from = window - carry_.size();
        if (carry_.size() > blockSize_) {
            // A carry longer than its room (a long first head): the block gets a buffer of its size.
            auto bytes = std::make_unique_for_overwrite<unsigned char[]>(carry_.size() + size);
            std::copy_n(window, size, bytes.get() + carry_.size());
            block.bytes = std::move(bytes);
            block.capacity = carry_.size() + size;
            from = block.Bytes();
        }
        carry_.copy(from, carry_.size());
        const std::string_view bytes(from, carry_.size() + size);
        const std::size_t cut = end ? bytes.size() : LastCleanCut(bytes, source_);
        if (cut == 0 && !end) {
            rest_ = Rest {std::string(bytes), index};
            if (positional_)
                input_.Seek(WindowStart(index + 1));
            finished_ = true;
            return false;
        }
        carry_.assign(bytes.substr(cut));
        block.data = from;
        block.size = cut;
        block.index = index;
        block.last = end;
        finished_ = end;
        return true;
    }

    InputFile& input_;
    const CodePage source_;
    const std::size_t blockSize_;
    const bool positional_;
    const std::int64_t start_;             // where window 0 begins, when read at known places
    std::atomic<std::size_t> claimed_ {0}; // windows handed out
    TurnOrder turns_;                      // of the cuts
    std::string carry_;                    // held by the turn: what the last cut left over
    std::atomic<bool> finished_ {false};   // the blocks are through: the input's end, a failure or a rest
    std::optional<Rest> rest_;             // written in the turn
    std::atomic<std::size_t> unreported_ {0};
};

// Writes what the blocks give in the blocks' order, and places what each lost within the whole.
// Into a file or a pipe a thread of its own writes while the converters go on with the next
// blocks: a write takes long enough to keep them waiting for their turns. Into a light output the
// converter writes in its turn.
class OrderedWriter {
public:
    OrderedWriter(PiecePipeline& whole, const Sink& sink, const BlockWay& way) : whole_(whole), sink_(sink)
    {
        if (way.writer)
            writing_.emplace([&sink](std::string& bytes) { sink(bytes); }, way.workers + 1);
    }

    // Waits for block `index`'s turn; false once the turns have ended.
    bool Wait(std::size_t index) { return order_.Wait(index); }
    // In the turn: hands bytes on to be written.
    void Put(std::string_view bytes)
    {
        if (!writing_ || bytes.empty()) {
            Write(sink_, bytes);
            return;
        }
        std::unique_ptr<std::string> copy = writing_->Take();
        copy->assign(bytes);
        writing_->Push(std::move(copy));
    }
    // In the turn: a block's own converter's losses join the whole's, after those of the blocks
    // before it.
    void TakeIn(const PiecePipeline& part)
    {
        whole_.decodeLog.Append(part.decodeLog, units_, lineFeeds_);
        whole_.encodeLog.Append(part.encodeLog, units_, lineFeeds_);
        units_ += part.mender.Units();
        lineFeeds_ += part.mender.LineFeeds();
    }
    // In the turn: a block that went the straight way, which loses nothing.
    void TakeIn(const Transcoded& done)
    {
        units_ += static_cast<std::int64_t>(done.units);
        lineFeeds_ += done.lineFeeds;
    }
    // The units of the text in the blocks taken in so far.
    std::int64_t Units() const { return units_; }
    // Gives the turn to the next block.
    void Next() { order_.Next(); }
    // From any thread: no turn is given any more.
    void End() { order_.End(); }
    // Once the converters are through: waits until every byte put is written.
    void Finish()
    {
        if (writing_)
            writing_->Finish();
    }

private:
    PiecePipeline& whole_;
    const Sink& sink_;
    TurnOrder order_;
    std::int64_t units_ = 0;      // of the text in the blocks taken in so far
    std::uint64_t lineFeeds_ = 0; // the same
    std::optional<Handoff<std::string>> writing_;
};

// Converts one block, then, in its turn, hands its bytes and its losses to the writer. Blocks
// that need nothing but the tables go the straight way, from the source's bytes to the target's,
// until one needs more: the text likely holds more such, and the codecs take the rest. A block of
// UTF-16LE whose line ends need no mending is taken as read; any other goes through a pipeline of
// its own in pieces.
class BlockConverter {
public:
    BlockConverter(const PiecePipeline& whole, const BlockWay& way, OrderedWriter& writer)
        : source_(whole.source->CodePage()), target_(whole.target->CodePage()), options_(whole.options),
          targetMark_(whole.targetMark), chunk_(way.chunk), straight_(way.straight),
          straightFits_(way.straight.convert != nullptr), writer_(writer)
    {}

    void Convert(Block& block, TextPiece& piece)
    {
        try {
            if (!Straight(block))
                ThroughPipeline(block, piece);
        } catch (...) {
            writer_.End();
            throw;
        }
    }

private:
    // What a block's pipeline wrote: its bytes in the block's `out`, or, from an encoder that
    // writes the units as they are, the last piece's own units after `mark`.
    struct Output {
        bool inPlace = false;
        std::string_view mark;
    };

    // False, having written nothing, when the block needs more than the straight way.
    bool Straight(Block& block)
    {
        if (!straightFits_.load(std::memory_order_relaxed))
            return false;
        block.out.Clear();
        if (block.index == 0)
            block.out.Append(targetMark_); // as the codecs open the text
        const std::string_view bytes(block.data, block.size);
        char* const room = block.out.Room(straight_.room(bytes.size()));
        const std::optional<Transcoded> done = straight_.convert(bytes, reinterpret_cast<std::uint8_t*>(room));
        if (!done) {
            straightFits_.store(false, std::memory_order_relaxed);
            return false;
        }
        block.out.Keep(room + done->written);
        if (!writer_.Wait(block.index))
            return true;
        writer_.TakeIn(*done);
        writer_.Put(block.out.View());
        writer_.Next();
        return true;
    }

    void ThroughPipeline(Block& block, TextPiece& piece)
    {
        PiecePipeline part(source_, target_, options_);
        if (block.index > 0)
            part.Continue();
        block.out.Clear();
        const std::string_view bytes(block.data, block.size);
        const Output output = part.TakeAsRead(bytes, block.index == 0, block.last, piece)
                                  ? PutAsRead(part, block, piece)
                                  : InPieces(part, block, bytes, piece);
        if (!writer_.Wait(block.index))
            return;
        writer_.TakeIn(part);
        if (output.inPlace) {
            writer_.Put(output.mark);
            writer_.Put(BytesOf(piece.text));
        } else {
            writer_.Put(block.out.View());
        }
        writer_.Next();
    }

    // Encodes the block taken as read.
    static Output PutAsRead(PiecePipeline& part, Block& block, const TextPiece& piece)
    {
        if (part.encoder->WritesUnitsAsTheyAre())
            return {true, part.PutInPlace(piece)};
        part.Put(piece, block.out);
        return {};
    }

    // Decodes and encodes the block a piece at a time; the last piece's own units are the output
    // when they are all of it and the encoder writes them as they are.
    Output InPieces(PiecePipeline& part, Block& block, std::string_view bytes, TextPiece& piece) const
    {
        Output output;
        do {
            const std::string_view next = bytes.substr(0, chunk_);
            bytes.remove_prefix(next.size());
            part.Take(next, block.last && bytes.empty(), piece);
            output.inPlace = bytes.empty() && block.out.View().empty() && part.encoder->WritesUnitsAsTheyAre();
            if (output.inPlace)
                output.mark = part.PutInPlace(piece);
            else
                part.Put(piece, block.out);
        } while (!bytes.empty());
        return output;
    }

    const CodePage source_;
    const CodePage target_;
    const CodeOptions options_;
    const std::string_view targetMark_;
    const std::size_t chunk_;
    const StraightWay straight_;
    std::atomic<bool> straightFits_;
    OrderedWriter& writer_;
};

// Each of `workers` threads reads its next block, converts it and waits for its turn to write
// it; this thread is one of them, and the one that reports the progress. The first failure of
// any is rethrown here, once all are through.
void RunWorkers(std::size_t workers, BlockReader& reader, BlockConverter& converter, OrderedWriter& writer,
                const Counted& counted)
{
    const auto stop = [&] {
        reader.Stop();
        writer.End();
    };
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
                    while (reader.Read(blocks[i]))
                        converter.Convert(blocks[i], pieces[i]);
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
        const auto report = [&] { counted(reader.Unreported()); };
        while (reader.Read(blocks[0])) {
            report();
            converter.Convert(blocks[0], pieces[0]);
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
}

} // namespace

void RunInBlocks(PiecePipeline& whole, InputFile& input, std::string_view head, const BlockWay& way, const Sink& sink,
                 const Counted& counted)
{
    OrderedWriter writer(whole, sink, way);
    BlockConverter converter(whole, way, writer);
    BlockReader reader(input, head, whole.source->CodePage(), way);
    RunWorkers(way.workers, reader, converter, writer, counted);
    writer.Finish();
    if (const std::optional<BlockReader::Rest>& rest = reader.TheRest()) {
        // Every block before it is written: the threads are through.
        PiecePipeline part(whole.source->CodePage(), whole.target->CodePage(), whole.options);
        if (rest->index > 0)
            part.Continue();
        RunInPieces(part, input, rest->bytes, way.chunk, sink, counted);
        writer.TakeIn(part);
    }
    whole.unitsInBlocks = writer.Units();
}

} // namespace karvo
