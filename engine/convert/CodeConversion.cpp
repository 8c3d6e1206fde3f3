// The code conversion's front: file to file, and the streaming converter, whose Run chooses the
// way a conversion goes. The per-piece pipeline is in Pieces.cpp, the conversion in blocks in
// Blocks.cpp.

#include "engine/convert/CodeConversion.h"

#include "engine/convert/Blocks.h"
#include "engine/convert/Pieces.h"
#include "engine/convert/StraightWays.h"
#include "engine/io/Cores.h"
#include "engine/io/FileIo.h"
#include "engine/io/InputFile.h"
#include "engine/text/StringList.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace karvo {

namespace {

// How many threads convert blocks side by side (see Blocks.h); below 2, the conversion runs in
// halves instead. Into a light output, one a core, up to four: measured faster than the halves
// for every pair, and more measured no faster (a 60 MB text on 15 cores: 4 threads 9 to 11 ms,
// 8 threads 12 ms) while each costs its start and the first touch of its buffers (CPU time 0.9 to
// 1.0 times one core's with 4, 1.1 to 1.3 with 8, 1.3 with 15). Into a file or a pipe a thread
// writes, and the reading process of a pipe wants a core too: on two cores the halves measured
// faster, from four cores on blocks did (0.35 to 0.95 of the halves' time), and more than four
// threads converting measured no faster than four: the writing is what they wait for.
std::size_t BlockWorkers(bool lightOutput)
{
    const std::size_t cores = UsableCores();
    if (lightOutput)
        return std::min<std::size_t>(cores, 4);
    return cores >= 4 ? std::min<std::size_t>(cores - 1, 4) : 1;
}

} // namespace

CodeStreamConverter::CodeStreamConverter(CodePage sourceCodePage, CodePage targetCodePage, const CodeOptions& options)
    : pipeline_(std::make_unique<PiecePipeline>(sourceCodePage, targetCodePage, options)), chunkSize_(kCodeChunkSize)
{}

CodeStreamConverter::~CodeStreamConverter() = default;

LossReport CodeStreamConverter::Losses() const
{
    LossReport report;
    report.targetCodePage = pipeline_->target->CodePage();
    MergeLosses(report, {&pipeline_->decodeLog, &pipeline_->encodeLog});
    report.units = static_cast<std::uint64_t>(pipeline_->mender.Units() + pipeline_->unitsInBlocks);
    return report;
}

void CodeStreamConverter::SettleLosses(LossReport* loss) const
{
    karvo::SettleLosses(Losses(), loss);
}

void CodeStreamConverter::SetChunkSize(std::size_t bytes)
{
    chunkSize_ = std::max<std::size_t>(bytes, 1);
}

void CodeStreamConverter::SetLightOutput(bool light)
{
    lightOutput_ = light;
}

void CodeStreamConverter::SetBlockWorkers(std::size_t threads)
{
    blockWorkers_ = std::clamp<std::size_t>(threads, 1, kMaxBlockWorkers);
}

void CodeStreamConverter::Convert(std::string_view in, bool last, std::string& out)
{
    pipeline_->Take(in, last, pipeline_->piece);
    pipeline_->Put(pipeline_->piece, out);
}

// The ways a code conversion goes, every one chosen here but the first:
//   whole    Convert(): the text in one piece through both halves of the pipeline in turn;
//            CodeConvert goes this way when the save would rewrite its input.
//   alone    RunAlone: the halves' steps on this thread only, for a file of at most one block:
//            starting a thread would cost more than converting it (an 8 KB file converts in a few
//            microseconds, a thread starts in tens).
//   halves   RunInPieces: this thread reads and decodes, a second one encodes and writes; into
//            UTF-16LE the decoded units themselves are written. On one core, into a file or a
//            pipe on fewer than four, and after text already converted (blocks start afresh).
//   blocks   RunInBlocks: threads each read a block of whole lines and convert it from its own
//            start by the first way that fits it: straight from bytes to bytes, as read (UTF-16LE
//            whose line ends need no mending) or in pieces through a pipeline of its own; a
//            block's worth of text with no clean place to cut, and all after it, go in halves.
//            The blocks are written by a thread of their own into a file or a pipe, else by each
//            converter in its turn; read at known places from a regular file, else in the
//            cutting turn (a pipe).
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
    const Counted counted = [&](std::size_t n) {
        done += static_cast<std::int64_t>(n);
        if (inputSize > 0)
            report(static_cast<int>(std::min<std::int64_t>(done * 100 / inputSize, 99)));
    };
    report(0);
    InputFile input = InputFile::Borrow(inputFd, inputName);
    const std::int64_t position = input.Size() >= 0 ? input.Position() : -1;
    // Threads asked for (SetBlockWorkers) are taken whatever the size.
    const bool small =
        blockWorkers_ == 0 && position >= 0 &&
        input.Size() - position + static_cast<std::int64_t>(head.size()) <= static_cast<std::int64_t>(chunkSize_);
    const std::size_t workers = blockWorkers_ != 0 ? blockWorkers_ : BlockWorkers(lightOutput_);
    if (small) {
        RunAlone(*pipeline_, input, head, chunkSize_, sink, counted);
    } else if (pipeline_->begun || workers < 2) {
        RunInPieces(*pipeline_, input, head, chunkSize_, sink, counted);
    } else {
        BlockWay way;
        way.workers = workers;
        way.blockSize = chunkSize_; // more measured slower: more memory touched for the first time
        way.chunk = chunkSize_;
        way.writer = !lightOutput_;
        way.start = position;
        // The straight ways write CR LF, as they read it; other line ends go through the codecs.
        if (pipeline_->options.lineEnds == LineEnds::CrLf)
            way.straight = StraightWayFor(pipeline_->source->CodePage(), pipeline_->target->CodePage());
        RunInBlocks(*pipeline_, input, head, way, sink, counted);
    }
    report(100);
}

bool CodeConvert(const std::string& inputName, const std::string& outputName, CodePage sourceCodePage,
                 CodePage targetCodePage, const ProgressFn& progress, LossReport* loss, const CodeOptions& options,
                 SaveBatch* batch)
{
    if (!FileExists(inputName))
        return false;
    CodeStreamConverter converter(sourceCodePage, targetCodePage, options);
    InputFile input = InputFile::Open(inputName);

    if (SaveWouldRewriteInput(input.Descriptor(), outputName)) {
        const std::string whole = input.ReadAll();
        std::string out;
        converter.Convert(whole, true, out);
        converter.SettleLosses(loss);
        AtomicFile file(outputName, SaveWay::Any, batch);
        file.Write(out);
        file.Commit();
        ReportFinished(progress, "converting");
        return true;
    }

    AtomicFile file(outputName, SaveWay::Any, batch);
    converter.Run(
        input.Descriptor(), inputName, input.Size(), [&file](std::string_view bytes) { file.Write(bytes); }, progress);
    converter.SettleLosses(loss);
    file.Commit();
    return true;
}

} // namespace karvo
