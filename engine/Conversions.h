#pragma once
// Both conversions from wherever the input is to wherever the output goes: the input a named file
// or an open descriptor (standard input), the output a named file or a sink (standard output).
// Between two named files these are exactly the window's conversions, safe save included; with a
// descriptor or a sink they stream, in bounded memory where the conversion allows it.

#include "engine/codec/CodePage.h"
#include "engine/codec/LossReport.h"
#include "engine/convert/CodeOptions.h"
#include "engine/io/Progress.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace karvo {

class SaveBatch;

// Where a conversion reads.
struct ConversionInput {
    std::string name; // the file; with a descriptor, only the name that read failures give
    int fd = -1;      // >= 0: this open descriptor is read to its end (and left open) instead
};

// Where a conversion writes.
struct ConversionOutput {
    std::string name;                           // the file, replaced safely (AtomicFile)
    std::function<void(std::string_view)> sink; // when set: receives the bytes in order instead
    // The sink writes where writing costs next to nothing (a device, not a file or a pipe): the
    // conversion may then take every core for itself.
    bool light = false;
    // For a named file saved by replacement: flushed to disk and named with the batch's others,
    // when the caller finishes the batch (SaveBatch), so that many outputs of one run share one
    // flush. Until then the file keeps its old content.
    SaveBatch* batch = nullptr;
};

// A named input that is not there to be read. Nothing is done then; every other failure is thrown.
enum class InputStatus { Found, Missing, Directory };

struct ConversionResult {
    InputStatus input = InputStatus::Found;
};

// Both conversions throw what their steps throw (EFOpenError, EFCreateError, EWriteError, ...),
// EOutOfMemory when memory runs out, Cancelled when `progress` or a stop request (Stop.h) asks
// them to stop, and ELossError when `loss` is strict and a character was lost. A conversion that
// throws leaves an existing output file as it was.
//
// A named input that is not a regular file (a pipe given by name such as /dev/stdin or
// /dev/fd/N, a FIFO, a device) is opened once and read as a stream, as a descriptor is; a named
// output that is not one (a FIFO, a device, /dev/stdout) is written as a sink is. A sink or such
// an output is handed nothing when a strict conversion loses: its bytes are held in an unnamed
// temporary file until the losses are settled. Standard input that is also the output file
// (saved in place) is read whole before the save.

// Called with the code page taken for an input whose code page was not given, before any of it
// is converted.
using GuessFn = std::function<void(CodePage)>;

// The code page a dictionary is read in: by default its byte-order mark's, else Shift-JIS, as the
// window reads it; or the one given (its own mark alone skipped); or, with `guess`, the one
// guessed as the character-code conversion guesses it.
struct DictionarySource {
    std::optional<CodePage> codePage;
    bool guess = false;
};

// The dictionary conversion (TabConverter), sorted and merged when asked; its output is Shift-JIS
// whatever the input's code page. A guess is told to `guessed`, and throws as ConvertCode's does.
ConversionResult ConvertDictionary(const ConversionInput& input, const ConversionOutput& output, bool sort, bool merge,
                                   const ProgressFn& progress = {}, LossReport* loss = nullptr,
                                   const DictionarySource& source = {}, const GuessFn& guessed = {});

// The character-code conversion. Without `from`, the source is guessed from the input's first
// kDetectBytes (GuessCodePage) and told to `guessed`; from a stream, those bytes are converted
// first and the rest streamed after them. A guess that is not certain, between two code pages that
// read the bytes into different text, throws EUncertainCodePage before anything is written.
// `options`: the output's line ends and mark, by default the window's (CR LF, the target's mark).
ConversionResult ConvertCode(const ConversionInput& input, const ConversionOutput& output, std::optional<CodePage> from,
                             CodePage to, const ProgressFn& progress = {}, LossReport* loss = nullptr,
                             const GuessFn& guessed = {}, const CodeOptions& options = {});

struct DetectionResult {
    InputStatus input = InputStatus::Found;
    CodePage codePage {}; // when found: what ConvertCode would take the file for without `from`
    bool certain = true;  // false: `rival` reads the file about as well
    std::optional<CodePage> rival;
};

// The code page of a named file as ConvertCode guesses it. EFOpenError when it cannot be read.
DetectionResult DetectFileCodePage(const std::string& fileName);
// The same of an input, a named file or the first kDetectBytes of an open descriptor (standard
// input), which are read from it.
DetectionResult DetectInputCodePage(const ConversionInput& input);

} // namespace karvo
