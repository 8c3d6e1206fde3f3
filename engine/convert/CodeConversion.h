#pragma once
// The character-code conversion: a text file read in one encoding is written in another. It
// streams, so files of any size convert in bounded memory, and the bytes written are exactly
// those of one whole load and one whole save.

#include "engine/codec/CodePage.h"
#include "engine/codec/LossReport.h"
#include "engine/convert/CodeOptions.h"
#include "engine/io/Progress.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace karvo {

struct PiecePipeline;
class SaveBatch;

// Converts file to file. Returns false, having done nothing, when the input does not exist; true
// when the output has been written. Throws EEncodingError, EFOpenError, EFCreateError, EWriteError.
// `loss`, if given, receives what was lost on the way; with its `strict` set, a conversion that
// loses anything writes nothing and throws ELossError (the report filled all the same).
// `options`: line ends and mark, by default the window's. With a `batch`, the output is flushed
// and named with the batch's others (SaveBatch).
bool CodeConvert(const std::string& inputName, const std::string& outputName, CodePage sourceCodePage,
                 CodePage targetCodePage, const ProgressFn& progress = {}, LossReport* loss = nullptr,
                 const CodeOptions& options = {}, SaveBatch* batch = nullptr);

// The streaming core, for callers whose input or output is not a named file (standard input and
// output). The input may be cut into pieces anywhere; all the pieces together give exactly the
// bytes of one whole load in the source encoding and one whole save in the target encoding (with
// other options, the same text with its line ends and mark as they ask).
class CodeStreamConverter {
public:
    // Makes the source encoding, then the target encoding: EEncodingError for an unknown code page.
    CodeStreamConverter(CodePage sourceCodePage, CodePage targetCodePage, const CodeOptions& options = {});
    ~CodeStreamConverter();
    CodeStreamConverter(const CodeStreamConverter&) = delete;
    CodeStreamConverter& operator=(const CodeStreamConverter&) = delete;

    // Appends to `out` the target bytes for the next piece of input; `last` ends the text. The
    // first call also writes the target's byte-order mark.
    void Convert(std::string_view in, bool last, std::string& out);

    // Reads the open descriptor `inputFd` to its end and hands the converted bytes to `sink` in
    // pieces and in order. Either the calling thread reads and decodes and a second one encodes,
    // or, where the cores allow (see SetLightOutput, SetBlockWorkers), threads each read and
    // convert blocks of whole lines side by side; `sink` runs on any thread, one call at a time; a
    // failure of `sink` is rethrown here. A failed read throws EFOpenError naming `inputName`;
    // `inputSize` (-1 when unknown) only scales the progress ("converting", by bytes read), which
    // is reported on the calling thread. `head`: bytes already read from the descriptor, converted
    // first.
    void Run(int inputFd, const std::string& inputName, std::int64_t inputSize,
             const std::function<void(std::string_view)>& sink, const ProgressFn& progress = {},
             std::string_view head = {});

    // What the text has lost so far; complete once the last piece is through.
    LossReport Losses() const;
    // Fills `loss`, if any, with Losses(); throws ELossError when it asks to be strict and
    // something was lost. For callers to run before they commit the output.
    void SettleLosses(LossReport* loss) const;

    // Says that what Run hands to `sink` goes where writing it costs next to nothing (a device, not
    // a file or a pipe, whose writing or reading wants a core of its own): Run may then convert in
    // blocks on every core, where otherwise it takes a few beside a thread that writes, and only
    // on a machine of four cores or more. Not so unless said.
    void SetLightOutput(bool light);

    // How many threads convert blocks side by side (at most kMaxBlockWorkers; 1 converts in
    // halves), in place of the number the cores and the output call for. Tests set more than the
    // machine may have, so that blocks overtake each other, and 1 for the halves.
    void SetBlockWorkers(std::size_t threads);

    // The most bytes one read takes. Tests make it tiny so that every sequence is cut somewhere.
    void SetChunkSize(std::size_t bytes);

private:
    std::unique_ptr<PiecePipeline> pipeline_; // of the whole text (engine/convert/Pieces.h)
    std::size_t chunkSize_;
    bool lightOutput_ = false;
    std::size_t blockWorkers_ = 0; // 0: as the cores and the output call for
};

// The bytes one read takes when converting files: few enough that a piece, its text and its
// output stay in the processor's caches and that the buffers touch few pages for the first time
// (each a page fault, which a virtual machine makes dear: 128 KB measured faster than 256 KB and
// 64 KB), many enough that system calls cost little.
inline constexpr std::size_t kCodeChunkSize = std::size_t {1} << 17;

// The most threads that convert blocks side by side, each with about a megabyte of buffers.
inline constexpr std::size_t kMaxBlockWorkers = 16;

} // namespace karvo
