#include "engine/Conversions.h"

#include "engine/codec/DetectCodePage.h"
#include "engine/convert/CodeConversion.h"
#include "engine/dictionary/TabConversion.h"
#include "engine/io/Exceptions.h"
#include "engine/io/FileIo.h"
#include "engine/io/InputFile.h"
#include "engine/text/StringList.h"

#include <cstdint>
#include <memory>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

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

// The open input of a streamed conversion: the named file, opened once (a pipe or a FIFO gives
// its bytes only once), or the descriptor. When the output is a named file that the save would
// rewrite in place, the input is read whole first.
InputFile OpenInput(const ConversionInput& input, const ConversionOutput& output)
{
    InputFile in = IsNamed(input) ? InputFile::Open(input.name) : InputFile::Borrow(input.fd, input.name);
    if (IsNamed(output))
        ReadInputFirstIfSaveRewritesIt(in.Descriptor(), in.Name(), output.name);
    return in;
}

// Between two named files the conversions save the output safely themselves; an output that is
// not a file to replace (a device, a FIFO, /dev/stdout) is written as standard output is.
bool FileToFile(const ConversionInput& input, const ConversionOutput& output)
{
    return IsNamed(input) && IsNamed(output) && !IsStreamOutput(output.name);
}

// Where a streamed conversion's bytes go: a safe save of a named file, or, as they come, the sink
// or a named output that is written as it is. Held back until Commit() in an unnamed temporary
// file when a loss must keep them from the sink or the stream, so that memory stays bounded.
class StreamOutput {
public:
    StreamOutput(const ConversionOutput& output, bool holdBack) : name_(output.name), sink_(output.sink)
    {
        if (IsNamed(output)) {
            stream_ = OpenStreamOutput(output.name);
            if (stream_.fd < 0)
                file_.emplace(output.name, SaveWay::Any, output.batch);
        }
        if (!file_ && holdBack)
            spool_ = CreateSpoolFile();
    }
    ~StreamOutput()
    {
        for (const int fd : {spool_, stream_.fd})
            if (fd >= 0)
                ::close(fd);
    }
    StreamOutput(const StreamOutput&) = delete;
    StreamOutput& operator=(const StreamOutput&) = delete;

    // Whether writing costs next to nothing (a device such as /dev/null).
    bool Light(const ConversionOutput& output) const { return IsNamed(output) ? stream_.light : output.light; }

    void Write(std::string_view bytes)
    {
        if (file_) {
            file_->Write(bytes);
        } else if (spool_ >= 0) {
            WriteAll(spool_, bytes, TemporaryFolder());
            spooled_ += bytes.size();
        } else {
            Deliver(bytes);
        }
    }
    void Commit()
    {
        if (file_) {
            file_->Commit();
            return;
        }
        if (spool_ >= 0) {
            const std::size_t step = std::size_t {1} << 20;
            const auto buffer = std::make_unique_for_overwrite<char[]>(step);
            InputFile held = InputFile::Borrow(spool_, TemporaryFolder());
            for (std::uint64_t at = 0; at < spooled_;) {
                const std::size_t n = held.ReadAt(buffer.get(), step, static_cast<std::int64_t>(at));
                if (n == 0)
                    break;
                Deliver(std::string_view(buffer.get(), n));
                at += n;
            }
        }
        Deliver({});
    }

private:
    void Deliver(std::string_view bytes)
    {
        if (stream_.fd < 0) {
            if (!bytes.empty())
                sink_(bytes);
            return;
        }
        // A file behind /proc is emptied only once something, or nothing at the end, is for it.
        if (stream_.regular && !emptied_) {
            emptied_ = true;
            if (::ftruncate(stream_.fd, 0) != 0)
                ThrowWriteError(name_, errno);
        }
        WriteAll(stream_.fd, bytes, name_);
    }

    std::string name_;
    const std::function<void(std::string_view)>& sink_;
    std::optional<AtomicFile> file_;
    StreamOutputFile stream_;
    bool emptied_ = false;
    int spool_ = -1;
    std::uint64_t spooled_ = 0;
};

bool HoldsBack(const LossReport* loss)
{
    return loss != nullptr && loss->strict;
}

// The engine's way of saying that memory ran out, in the program's words.
template <typename Work>
ConversionResult InWords(Work work)
{
    try {
        return work();
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

} // namespace

ConversionResult ConvertDictionary(const ConversionInput& input, const ConversionOutput& output, bool sort, bool merge,
                                   const ProgressFn& progress, LossReport* loss, const DictionarySource& source,
                                   const GuessFn& guessed)
{
    return InWords([&]() -> ConversionResult {
        TabConverter converter;
        converter.SetSourceCodePage(source.codePage);
        if (IsNamed(input) && !FileExists(input.name))
            return {Absent(input.name)};
        const auto take = [&](CodePage guess) {
            if (guessed)
                guessed(guess);
            converter.SetSourceCodePage(guess);
        };
        std::optional<InputFile> in;
        if (FileToFile(input, output)) {
            // The guess reads the file once; the conversion opens it again, which only a file allows.
            in.emplace(InputFile::Open(input.name));
            if (in->Size() >= 0) {
                if (source.guess)
                    take(Guess(in->ReadAll(kDetectBytes)));
                in.reset();
                if (!converter.Convert(input.name, output.name, sort, merge, progress, loss, output.batch))
                    return {Absent(input.name)};
                return {};
            }
        }
        // A stream, as the character-code conversion reads one: the bytes the guess looks at are the
        // first of the text, converted before the rest.
        if (!in)
            in.emplace(OpenInput(input, output));
        std::string head;
        std::optional<InputFile> rest; // where the conversion reads on after the sample
        if (source.guess) {
            head = in->ReadAll(kDetectBytes);
            take(Guess(head));
            // A sample shorter than asked for is the whole input (a terminal says where its input
            // ends only once).
            if (head.size() < kDetectBytes)
                rest.emplace(InputFile::Open("/dev/null"));
        }
        // The output is made with its first bytes, as between two files: a sorted conversion loads
        // and sorts the whole input before then, and a strict one may fail before then.
        std::optional<StreamOutput> out;
        const auto sink = [&](std::string_view bytes) {
            if (!out)
                out.emplace(output, HoldsBack(loss));
            out->Write(bytes);
        };
        const InputFile& from = rest ? *rest : *in;
        converter.ConvertStream(from.Descriptor(), in->Name(), sort, merge, sink, progress, loss, head);
        if (!out)
            out.emplace(output, HoldsBack(loss));
        out->Commit();
        return {};
    });
}

ConversionResult ConvertCode(const ConversionInput& input, const ConversionOutput& output, std::optional<CodePage> from,
                             CodePage to, const ProgressFn& progress, LossReport* loss, const GuessFn& guessed,
                             const CodeOptions& options)
{
    return InWords([&]() -> ConversionResult {
        if (IsNamed(input) && !FileExists(input.name))
            return {Absent(input.name)};
        const auto take = [&](CodePage guess) {
            from = guess;
            if (guessed)
                guessed(guess);
        };
        std::optional<InputFile> in;
        if (FileToFile(input, output)) {
            // The guess reads the file once; the conversion opens it again, which only a file allows.
            in.emplace(InputFile::Open(input.name));
            if (in->Size() >= 0) {
                if (!from)
                    take(Guess(in->ReadAll(kDetectBytes)));
                in.reset();
                if (!CodeConvert(input.name, output.name, *from, to, progress, loss, options, output.batch))
                    return {Absent(input.name)};
                return {};
            }
        }
        // A stream: the bytes the guess looks at are the first of the text, converted before the rest.
        if (!in)
            in.emplace(OpenInput(input, output));
        std::string head;
        std::optional<InputFile> rest; // where the conversion reads on after the sample
        if (!from) {
            head = in->ReadAll(kDetectBytes);
            take(Guess(head));
            // A sample shorter than asked for is the whole input. A terminal says where its input
            // ends only once: the conversion goes on from an input with nothing more in it.
            if (head.size() < kDetectBytes)
                rest.emplace(InputFile::Open("/dev/null"));
        }
        // The same steps in the same order as between two files: check, encodings, open, create.
        CodeStreamConverter converter(*from, to, options);
        StreamOutput out(output, HoldsBack(loss));
        converter.SetLightOutput(out.Light(output));
        const auto sink = [&out](std::string_view bytes) { out.Write(bytes); };
        const InputFile& source = rest ? *rest : *in;
        converter.Run(source.Descriptor(), in->Name(), in->Size(), sink, progress, head);
        converter.SettleLosses(loss);
        out.Commit();
        return {};
    });
}

DetectionResult DetectFileCodePage(const std::string& fileName)
{
    return DetectInputCodePage({fileName});
}

DetectionResult DetectInputCodePage(const ConversionInput& input)
{
    if (IsNamed(input) && !FileExists(input.name))
        return {Absent(input.name), {}, true, std::nullopt};
    InputFile in = IsNamed(input) ? InputFile::Open(input.name) : InputFile::Borrow(input.fd, input.name);
    const CodePageGuess guess = GuessOf(in.ReadAll(kDetectBytes));
    return {InputStatus::Found, guess.codePage, guess.certain, guess.rival};
}

} // namespace karvo
