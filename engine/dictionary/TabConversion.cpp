#include "engine/dictionary/TabConversion.h"

#include "engine/dictionary/DictionaryRules.h"
#include "engine/dictionary/LineStore.h"
#include "engine/dictionary/SortedLines.h"
#include "engine/io/Exceptions.h"
#include "engine/io/FileIo.h"
#include "engine/io/InputFile.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace karvo {

namespace {

// The input's size where it is known, else 0 (progress then shows only the phases).
std::size_t KnownSize(const InputFile& input)
{
    return input.Size() > 0 ? static_cast<std::size_t>(input.Size()) : 0;
}

// Feeds the whole input to `stream` a piece at a time, after `head`, read from it already.
void ReadInto(TabStreamConverter& stream, InputFile& input, std::size_t chunkSize, PhaseProgress& phase,
              const std::function<void(std::string_view)>& sink, std::string_view head = {})
{
    if (!head.empty())
        stream.Feed(head, false, sink);
    const auto buffer = std::make_unique_for_overwrite<char[]>(chunkSize);
    std::uint64_t done = head.size();
    for (;;) {
        const std::size_t n = input.Read(buffer.get(), chunkSize);
        stream.Feed(std::string_view(buffer.get(), n), n == 0, sink);
        if (n == 0)
            break;
        done += n;
        phase.Step(static_cast<std::size_t>(done));
    }
    phase.Done();
}

// The conversion without sorting, from file to file a piece at a time. False, having done nothing,
// when the output would rewrite the input in place before it is read: the caller loads it whole.
bool StreamConvert(const std::string& inputName, const std::string& outputName, bool merge,
                   std::optional<CodePage> source, std::size_t chunkSize, const ProgressFn& progress, LossReport* loss,
                   SaveBatch* batch)
{
    InputFile input = InputFile::Open(inputName);
    if (SaveWouldRewriteInput(input.Descriptor(), outputName))
        return false;

    AtomicFile file(outputName, SaveWay::Any, batch);
    TabStreamConverter stream(merge, source);
    PhaseProgress phase(progress, "converting", KnownSize(input));
    ReadInto(stream, input, chunkSize, phase, [&file](std::string_view bytes) { file.Write(bytes); });
    stream.SettleLosses(loss);
    ReportProgress(progress, "writing", 0);
    file.Commit();
    ReportFinished(progress, "writing");
    return true;
}

} // namespace

void TabConverter::ConvertSorted(InputFile& input, std::string_view head, bool merge, const std::string* outputName,
                                 const Sink* outputSink, const ProgressFn& progress, LossReport* loss, SaveBatch* batch)
{
    // The lines are converted as they are read, into one block of the bytes they are written in;
    // the sort orders entries that point at them, and they are merged and written from there.
    LineStore store;
    // A byte for each byte holds any text but one with many TABs (each becomes five bytes).
    const std::size_t size = std::min(KnownSize(input), std::size_t {1} << 36);
    store.Reserve(size + size / 4);
    TabStreamConverter stream(merge, source_);
    {
        stream.CollectLines(&store);
        PhaseProgress phase(progress, "reading", KnownSize(input));
        ReadInto(
            stream, input, streamChunkSize_, phase, [](std::string_view) {}, head);
        stream.CollectLines(nullptr);
    }
    // Everything that can be lost is lost in reading.
    stream.SettleLosses(loss);
    ReportProgress(progress, "converting", 0);
    ReportProgress(progress, "converting", 100);

    ReportProgress(progress, "sorting", 0);
    const SortedOrder order = SortStoredLines(store, progress);
    ReportProgress(progress, "sorting", 100);

    std::optional<AtomicFile> file;
    if (outputName != nullptr)
        file.emplace(*outputName, SaveWay::Any, batch);
    const std::function<void(std::string_view)> sink = [&file, outputSink](std::string_view bytes) {
        if (file)
            file->Write(bytes);
        else
            (*outputSink)(bytes);
    };
    {
        PhaseProgress phase(progress, merge ? "merging" : "writing", order.Size());
        std::size_t through = 0;
        WriteSortedLines(store, order, merge, sink, [&](std::size_t n) {
            through += n;
            phase.Step(through);
        });
        phase.Done();
    }
    if (merge)
        ReportProgress(progress, "writing", 0);
    if (file)
        file->Commit();
    if (merge)
        ReportFinished(progress, "writing");
}

void TabConverter::ConvertStream(int inputFd, const std::string& inputName, bool sort, bool merge, const Sink& sink,
                                 const ProgressFn& progress, LossReport* loss, std::string_view head)
{
    InputFile input = InputFile::Borrow(inputFd, inputName);
    inputLines.TakeLines();
    convertedLines.TakeLines();
    outputLines.TakeLines();
    if (sort) {
        ConvertSorted(input, head, merge, nullptr, &sink, progress, loss);
        return;
    }
    TabStreamConverter stream(merge, source_);
    PhaseProgress phase(progress, "converting", KnownSize(input));
    ReadInto(stream, input, streamChunkSize_, phase, sink, head);
    stream.SettleLosses(loss);
}

bool TabConverter::Convert(const std::string& inputName, const std::string& outputName, bool sort, bool merge,
                           const ProgressFn& progress, LossReport* loss, SaveBatch* batch)
{
    if (!FileExists(inputName))
        return false;

    // Whatever an earlier run left is of no use and only adds to the peak.
    inputLines.TakeLines();
    convertedLines.TakeLines();
    outputLines.TakeLines();

    if (sort) {
        InputFile input = InputFile::Open(inputName);
        ConvertSorted(input, {}, merge, &outputName, nullptr, progress, loss, batch);
        return true;
    }
    // Without sorting nothing needs the whole file at once.
    if (StreamConvert(inputName, outputName, merge, source_, streamChunkSize_, progress, loss, batch))
        return true;

    // The output is the input, rewritten in place: it is read whole before anything is written.
    ReportProgress(progress, "reading", 0);
    const std::string whole = ReadWholeFile(inputName);
    ReportProgress(progress, "reading", 100);

    ReportProgress(progress, "converting", 0);
    TabStreamConverter stream(merge, source_);
    std::string converted;
    stream.Feed(whole, true, [&converted](std::string_view bytes) { converted.append(bytes); });
    stream.Flush(true, [&converted](std::string_view bytes) { converted.append(bytes); });
    stream.SettleLosses(loss);
    ReportProgress(progress, "converting", 100);

    ReportProgress(progress, "writing", 0);
    AtomicFile file(outputName, SaveWay::Any, batch);
    file.Write(converted);
    file.Commit();
    ReportFinished(progress, "writing");
    return true;
}

void TabConverter::ConvertLoadedLines(bool sort, bool merge, const ProgressFn& progress)
{
    // convertedLines takes the converted lines in input order and must not be in sorted mode for that.
    convertedLines.SetSorted(false);
    convertedLines.Clear();
    {
        const std::vector<std::u16string> lines = inputLines.TakeLines();
        PhaseProgress phase(progress, "converting", lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            convertedLines.Add(ConvertEntryLine(lines[i]));
            phase.Step(i + 1);
        }
        phase.Done();
    }

    if (sort) {
        PhaseProgress phase(progress, "sorting", 1);
        convertedLines.SetSorted(true, progress);
        // Leave sorted mode at once: the copy below must not inherit it, nor may a later run add to it.
        convertedLines.SetSorted(false);
        phase.Done();
    }

    outputLines.SetSorted(false);
    outputLines.Clear();
    if (!merge) {
        outputLines.AssignTaking(convertedLines);
        return;
    }

    groupHeadwords.Clear();
    groupTranslations.Clear();
    distinctTranslations.Clear();

    // The pending group's line: its headword, the separator, and its distinct non-empty
    // translations in order of first occurrence joined by ",".
    const auto writeGroup = [&] {
        DistinctTranslations seen;
        for (int i = 0; i < groupTranslations.Count(); ++i) {
            const std::u16string& translation = groupTranslations.Strings(i);
            if (!translation.empty() && seen.Add(translation))
                distinctTranslations.Add(translation);
        }
        std::u16string line = groupHeadwords.Strings(0);
        line += kEntrySeparator;
        for (int i = 0; i < distinctTranslations.Count(); ++i) {
            if (i > 0)
                line += u',';
            line += distinctTranslations.Strings(i);
        }
        outputLines.Add(std::move(line));
        groupHeadwords.Clear();
        groupTranslations.Clear();
        distinctTranslations.Clear();
    };

    PhaseProgress phase(progress, "merging", static_cast<std::size_t>(convertedLines.Count()));
    for (int i = 0; i < convertedLines.Count(); ++i) {
        const Entry entry = SplitEntry(convertedLines.Strings(i));
        // All headwords of a group are equal: its first one stands for them all.
        if (groupHeadwords.Count() > 0 && entry.headword != groupHeadwords.Strings(0))
            writeGroup();
        if (groupHeadwords.Count() == 0)
            groupHeadwords.Add(std::u16string(entry.headword));
        groupTranslations.Add(std::u16string(entry.translation));
        phase.Step(static_cast<std::size_t>(i) + 1);
    }
    if (groupHeadwords.Count() > 0)
        writeGroup();
    convertedLines.Clear();
    phase.Done();
}

} // namespace karvo
