#pragma once
// The dictionary conversion: a tab-separated word list becomes lines "headword /// translation",
// optionally sorted in Windows' Japanese order and with runs of one headword merged.

#include "engine/codec/CodePage.h"
#include "engine/codec/LossReport.h"
#include "engine/dictionary/TabStream.h"
#include "engine/io/Progress.h"
#include "engine/text/StringList.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace karvo {

class InputFile;
class SaveBatch;

class TabConverter {
public:
    // The whole conversion from file to file, the lines sorted and merged as asked.
    // Returns false, having done nothing, when the input file does not exist; true when the
    // output has been written. Failures of loading and saving are thrown. `loss`, if given,
    // receives what was lost on the way; with its `strict` set, a conversion that loses anything
    // writes nothing and throws ELossError (the report filled all the same). With a `batch`, the
    // output is flushed and named with the batch's others (SaveBatch).
    bool Convert(const std::string& inputName, const std::string& outputName, bool sort, bool merge,
                 const ProgressFn& progress = {}, LossReport* loss = nullptr, SaveBatch* batch = nullptr);

    using Sink = std::function<void(std::string_view)>;

    // The conversion from an open descriptor (read to its end, not closed) to `sink`, for inputs
    // and outputs that are not named files (standard input and output). The bytes are those that
    // Convert() writes. Failures as for Convert(); with `loss` strict, ELossError is thrown before
    // sorted output reaches `sink`, but unsorted output streams and may already be there.
    // `head`: bytes already read from the descriptor, converted first.
    void ConvertStream(int inputFd, const std::string& inputName, bool sort, bool merge, const Sink& sink,
                       const ProgressFn& progress = {}, LossReport* loss = nullptr, std::string_view head = {});

    // The steps after loading: inputLines (already loaded) -> outputLines (ready to save). The
    // plain reference that the file and stream conversions are held to: the same rules, one list
    // after the other, no shortcuts.
    void ConvertLoadedLines(bool sort, bool merge, const ProgressFn& progress = {});

    // The input's code page for the conversions that follow, whose own byte-order mark alone is
    // skipped; none (as at the start): the byte-order mark's code page, else Shift-JIS, as the
    // window reads a dictionary. The output is Shift-JIS either way.
    void SetSourceCodePage(std::optional<CodePage> source) { source_ = source; }

    // How many input bytes a conversion without sorting reads and converts at a time (tests vary it).
    void SetStreamChunkSize(std::size_t bytes) { streamChunkSize_ = bytes == 0 ? 1 : bytes; }

    // The working lists, kept between runs only as scratch space.
    TStringList inputLines;           // the input's lines
    TStringList convertedLines;       // converted lines, sorted when asked
    TStringList outputLines;          // output lines
    TStringList groupHeadwords;       // headwords of the pending group
    TStringList groupTranslations;    // translations of the pending group
    TStringList distinctTranslations; // distinct translations of the group being written

private:
    // Writes to the file `outputName`, made safely, when given; else to `outputSink`.
    void ConvertSorted(InputFile& input, std::string_view head, bool merge, const std::string* outputName,
                       const Sink* outputSink, const ProgressFn& progress, LossReport* loss,
                       SaveBatch* batch = nullptr);

    std::size_t streamChunkSize_ = std::size_t {1} << 18;
    std::optional<CodePage> source_;
};

} // namespace karvo
