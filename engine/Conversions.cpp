#include "engine/Conversions.h"

#include "engine/codec/DetectCodePage.h"
#include "engine/convert/CodeConversion.h"
#include "engine/dictionary/TabConversion.h"
#include "engine/io/Exceptions.h"
#include "engine/io/FileIo.h"
#include "engine/io/InputFile.h"
#include "engine/text/StringList.h"

#include <sys/stat.h>

namespace karvo {

namespace {

bool IsNamed(const ConversionInput& input)
{
    return input.fd < 0;
}

bool IsNamed(const ConversionOutput& output)
{
    return !output.sink;
}

// Why FileExists() said no.
InputStatus Absent(const std::string& name)
{
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? InputStatus::Directory : InputStatus::Missing;
}

// A guess from the first bytes, which are the whole input when there are fewer than asked for.
CodePageGuess GuessOf(std::string_view head)
{
    return GuessCodePage(head, head.size() < kDetectBytes);
}

// The guess, to convert by: EUncertainCodePage when it could as well be another code page that
// gives other text, rather than writing one of the two.
CodePage Guess(std::string_view head)
{
    const CodePageGuess guess = GuessOf(head);
    if (!guess.certain && guess.readingsDiffer)
        throw EUncertainCodePage(static_cast<int>(guess.codePage), static_cast<int>(*guess.rival));
    return guess.codePage;
}

// The open input of a streamed conversion. When the output is a named file that the save would
// rewrite in place, the input is read whole first.
InputFile OpenInput(const ConversionInput& input, const ConversionOutput& output)
{
    InputFile in = IsNamed(input) ? InputFile::Open(input.name) : InputFile::Borrow(input.fd, input.name);
    if (IsNamed(output))
        ReadInputFirstIfSaveRewritesIt(in.Descriptor(), in.Name(), output.name);
    return in;
}

// Where a streamed conversion's bytes go: a safe save of a named output, or the sink; held back
// until Commit() when a loss must keep them from the sink.
class StreamOutput {
public:
    StreamOutput(const ConversionOutput& output, bool holdBack) : sink_(output.sink), holdBack_(holdBack)
    {
        if (IsNamed(output))
            file_.emplace(output.name);
    }
    void Write(std::string_view bytes)
    {
        if (file_)
            file_->Write(bytes);
        else if (holdBack_)
            held_.append(bytes);
        else
            sink_(bytes);
    }
    void Commit()
    {
        if (file_)
            file_->Commit();
        else if (holdBack_ && !held_.empty())
            sink_(held_);
    }

private:
    const std::function<void(std::string_view)>& sink_;
    bool holdBack_;
    std::optional<AtomicFile> file_;
    std::string held_;
};

bool HoldsBack(const LossReport* loss)
{
    return loss != nullptr && loss->strict;
}

} // namespace

ConversionResult ConvertDictionary(const ConversionInput& input, const ConversionOutput& output, bool sort, bool merge,
                                   const ProgressFn& progress, LossReport* loss, const DictionarySource& source,
                                   const GuessFn& guessed)
{
    TabConverter converter;
    converter.SetSourceCodePage(source.codePage);
    if (IsNamed(input) && !FileExists(input.name))
        return {Absent(input.name)};
    // As the character-code conversion guesses: from a descriptor, the bytes read for the guess
    // are converted first.
    std::optional<InputFile> guessedFrom;
    std::string head;
    if (source.guess) {
        if (IsNamed(input) && IsNamed(output)) {
            head = InputFile::Open(input.name).ReadAll(kDetectBytes);
        } else {
            guessedFrom.emplace(OpenInput(input, output));
            head = guessedFrom->ReadAll(kDetectBytes);
        }
        const CodePage guess = Guess(head);
        if (guessed)
            guessed(guess);
        converter.SetSourceCodePage(guess);
    }
    if (IsNamed(input) && IsNamed(output)) {
        if (!converter.Convert(input.name, output.name, sort, merge, progress, loss))
            return {Absent(input.name)};
        return {};
    }
    InputFile in = guessedFrom ? std::move(*guessedFrom) : OpenInput(input, output);
    // The output is made with its first bytes, as between two files: a sorted conversion loads
    // and sorts the whole input before then, and a strict one may fail before then.
    std::optional<StreamOutput> out;
    const auto sink = [&](std::string_view bytes) {
        if (!out)
            out.emplace(output, HoldsBack(loss));
        out->Write(bytes);
    };
    converter.ConvertStream(in.Descriptor(), in.Name(), sort, merge, sink, progress, loss, head);
    if (!out)
        out.emplace(output, HoldsBack(loss));
    out->Commit();
    return {};
}

ConversionResult ConvertCode(const ConversionInput& input, const ConversionOutput& output, std::optional<CodePage> from,
                             CodePage to, const ProgressFn& progress, LossReport* loss, const GuessFn& guessed)
{
    if (IsNamed(input) && !FileExists(input.name))
        return {Absent(input.name)};
    const auto take = [&](CodePage guess) {
        from = guess;
        if (guessed)
            guessed(guess);
    };
    if (IsNamed(input) && IsNamed(output)) {
        if (!from)
            take(Guess(InputFile::Open(input.name).ReadAll(kDetectBytes)));
        if (!CodeConvert(input.name, output.name, *from, to, progress, loss))
            return {Absent(input.name)};
        return {};
    }
    // The same steps in the same order as between two files: check, encodings, open, create.
    std::optional<InputFile> in;
    std::string head;
    if (!from) {
        in.emplace(OpenInput(input, output));
        head = in->ReadAll(kDetectBytes);
        take(Guess(head));
    }
    CodeStreamConverter converter(*from, to);
    converter.SetLightOutput(!IsNamed(output) && output.light);
    if (!in)
        in.emplace(OpenInput(input, output));

    StreamOutput out(output, HoldsBack(loss));
    const auto sink = [&out](std::string_view bytes) { out.Write(bytes); };
    converter.Run(in->Descriptor(), in->Name(), in->Size(), sink, progress, head);
    converter.SettleLosses(loss);
    out.Commit();
    return {};
}

DetectionResult DetectFileCodePage(const std::string& fileName)
{
    if (!FileExists(fileName))
        return {Absent(fileName), {}, true, std::nullopt};
    const CodePageGuess guess = GuessOf(InputFile::Open(fileName).ReadAll(kDetectBytes));
    return {InputStatus::Found, guess.codePage, guess.certain, guess.rival};
}

} // namespace karvo
