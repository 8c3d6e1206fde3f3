// Both conversions from a named file or an open descriptor to a named file or a sink: the same
// bytes whatever the ends, nothing anywhere when a strict conversion loses, nothing done for an
// absent input, and the code page guessed from the first bytes of either kind of input.

#include "engine/Conversions.h"
#include "engine/codec/DetectCodePage.h"
#include "engine/io/Exceptions.h"
#include "tests/engine/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace karvo;

namespace {

using testfiles::ReadFile;
using testfiles::WriteFile;

using Run =
    std::function<ConversionResult(const ConversionInput&, const ConversionOutput&, LossReport*, const GuessFn&)>;

struct Conversion {
    const char* name;
    Run run;
    std::string input; // converts without loss
    std::string expected;
    std::string lossy;             // loses one character, which becomes "?"
    std::optional<CodePage> guess; // what the conversion takes its input for, when it guesses
};

const std::vector<Conversion>& Conversions()
{
    const std::string lossyDictionary = "\xEF\xBB\xBFw\t\xE3\x80\x9C\r\n"; // a wave dash, none in Shift-JIS
    static const std::vector<Conversion> conversions = {
        {"DictionarySortedAndMerged",
         [](const ConversionInput& in, const ConversionOutput& out, LossReport* loss, const GuessFn&) {
             return ConvertDictionary(in, out, true, true, {}, loss);
         },
         "b\tB\r\na\tA2\r\na\tA1\r\n", "a /// A1,A2\r\nb /// B\r\n", lossyDictionary, std::nullopt},
        {"DictionaryAsItComes",
         [](const ConversionInput& in, const ConversionOutput& out, LossReport* loss, const GuessFn&) {
             return ConvertDictionary(in, out, false, false, {}, loss);
         },
         "b\tB\r\na\tA\n", "b /// B\r\na /// A\r\n", lossyDictionary, std::nullopt},
        {"DictionaryGuessed",
         [](const ConversionInput& in, const ConversionOutput& out, LossReport* loss, const GuessFn& guessed) {
             return ConvertDictionary(in, out, false, false, {}, loss, {.codePage = std::nullopt, .guess = true},
                                      guessed);
         },
         "\xA4\xA2\xA4\xA4\xA4\xA6\t\xB4\xC1\r\n", "\x82\xA0\x82\xA2\x82\xA4 /// \x8A\xBF\r\n", lossyDictionary,
         CodePage::EucJp},
        // UTF-8 without its mark, which by default would be read as Shift-JIS.
        {"DictionaryNamed",
         [](const ConversionInput& in, const ConversionOutput& out, LossReport* loss, const GuessFn&) {
             return ConvertDictionary(in, out, true, false, {}, loss, {.codePage = CodePage::Utf8, .guess = false});
         },
         "\xE3\x81\x82\t\xE6\xBC\xA2\r\n", "\x82\xA0 /// \x8A\xBF\r\n", "w\t\xE3\x80\x9C\r\n", std::nullopt},
        {"CodeGiven",
         [](const ConversionInput& in, const ConversionOutput& out, LossReport* loss, const GuessFn& guessed) {
             return ConvertCode(in, out, CodePage::Utf16Le, CodePage::ShiftJis, {}, loss, guessed);
         },
         std::string("\xFF\xFE\x42\x30\r\0\n\0", 8), "\x82\xA0\r\n", std::string("\xFF\xFE\x1C\x30", 4), std::nullopt},
        {"CodeGuessed",
         [](const ConversionInput& in, const ConversionOutput& out, LossReport* loss, const GuessFn& guessed) {
             return ConvertCode(in, out, std::nullopt, CodePage::ShiftJis, {}, loss, guessed);
         },
         "\xE3\x81\x82\n", "\x82\xA0\r\n", "\xE3\x80\x9C\n", CodePage::Utf8},
    };
    return conversions;
}

struct Ends {
    const char* name;
    bool fromDescriptor; // else from the file
    bool toSink;         // else to the file
};

const Ends kEnds[] = {
    {"FileToFile", false, false},
    {"FileToSink", false, true},
    {"DescriptorToFile", true, false},
    {"DescriptorToSink", true, true},
};

class ConversionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/karvo-conversions-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        if (inputFd >= 0)
            ::close(inputFd);
        fs::remove_all(dir);
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }

    // The input "in.txt" holding `bytes`, named, or open as standard input would be: a pipe as a
    // shell pipeline gives it, the file itself (as "< in.txt" gives it) when too big for a pipe
    // to hold without a writer beside the reader.
    ConversionInput Input(const std::string& bytes, bool descriptor)
    {
        WriteFile(dir / "in.txt", bytes);
        if (!descriptor)
            return {Path("in.txt")};
        if (inputFd >= 0)
            ::close(inputFd);
        if (bytes.size() > 4096) {
            inputFd = ::open(Path("in.txt").c_str(), O_RDONLY | O_CLOEXEC);
        } else {
            int fds[2];
            EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
            EXPECT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
            ::close(fds[1]);
            inputFd = fds[0];
        }
        EXPECT_GE(inputFd, 0);
        return {"/dev/stdin", inputFd};
    }

    // "out.txt", or a sink that collects into `sunk`.
    ConversionOutput Output(bool sink)
    {
        if (!sink)
            return {Path("out.txt"), {}};
        return {{}, [this](std::string_view bytes) { sunk.append(bytes); }};
    }

    std::string Written(bool sink) const { return sink ? sunk : ReadFile(dir / "out.txt"); }

    fs::path dir;
    int inputFd = -1;
    std::string sunk;
};

TEST_F(ConversionsTest, EveryEndGivesTheSameBytes)
{
    for (const Conversion& c : Conversions()) {
        for (const Ends& ends : kEnds) {
            SCOPED_TRACE(std::string(c.name) + " " + ends.name);
            sunk.clear();
            fs::remove(dir / "out.txt");
            std::vector<CodePage> guesses;
            LossReport loss;
            const ConversionResult result = c.run(Input(c.input, ends.fromDescriptor), Output(ends.toSink), &loss,
                                                  [&guesses](CodePage guess) { guesses.push_back(guess); });
            EXPECT_EQ(result.input, InputStatus::Found);
            EXPECT_EQ(Written(ends.toSink), c.expected);
            EXPECT_EQ(guesses, c.guess ? std::vector {*c.guess} : std::vector<CodePage> {});
            EXPECT_FALSE(loss.Any());
        }
    }
}

// The sink is handed nothing, even by the conversions that stream their output as it comes; an
// existing output file stays as it was and nothing is left beside it.
TEST_F(ConversionsTest, StrictLossWritesNothing)
{
    for (const Conversion& c : Conversions()) {
        for (const Ends& ends : kEnds) {
            SCOPED_TRACE(std::string(c.name) + " " + ends.name);
            sunk.clear();
            WriteFile(dir / "out.txt", "old");
            LossReport loss;
            loss.strict = true;
            EXPECT_THROW(c.run(Input(c.lossy, ends.fromDescriptor), Output(ends.toSink), &loss, {}), ELossError);
            EXPECT_EQ(loss.unmappable, 1u);
            EXPECT_EQ(loss.targetCodePage, CodePage::ShiftJis);
            EXPECT_EQ(sunk, "");
            EXPECT_EQ(ReadFile(dir / "out.txt"), "old");
            EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
        }
    }
}

TEST_F(ConversionsTest, AbsentInputDoesNothing)
{
    fs::create_directory(dir / "folder");
    const std::pair<std::string, InputStatus> absent[] = {
        {"missing.txt", InputStatus::Missing}, {"", InputStatus::Missing}, {"folder", InputStatus::Directory}};
    for (const auto& [name, status] : absent) {
        const std::string input = name.empty() ? name : Path(name);
        for (const Conversion& c : Conversions()) {
            for (const bool sink : {false, true}) {
                SCOPED_TRACE(c.name + (": " + name) + (sink ? " to sink" : " to file"));
                bool guessed = false;
                const ConversionResult result =
                    c.run({input}, Output(sink), nullptr, [&guessed](CodePage) { guessed = true; });
                EXPECT_EQ(result.input, status);
                EXPECT_FALSE(guessed);
                EXPECT_EQ(sunk, "");
                EXPECT_FALSE(fs::exists(dir / "out.txt"));
            }
        }
        EXPECT_EQ(DetectFileCodePage(input).input, status) << name;
    }
    WriteFile(dir / "in.txt", "\x82\xA0");
    const DetectionResult found = DetectFileCodePage(Path("in.txt"));
    EXPECT_EQ(found.input, InputStatus::Found);
    EXPECT_EQ(found.codePage, CodePage::ShiftJis);
}

// EUC-JP is told from Shift-JIS; bytes that read as either, into different text, are not
// converted at all: the caller hears which two, and nothing is written or guessed.
TEST_F(ConversionsTest, EucJpGuessedAndAnUncertainGuessWritesNothing)
{
    for (const Ends& ends : kEnds) {
        SCOPED_TRACE(ends.name);
        sunk.clear();
        fs::remove(dir / "out.txt");
        std::vector<CodePage> guesses;
        const auto guessed = [&guesses](CodePage guess) { guesses.push_back(guess); };
        ConvertCode(Input("\xA4\xA2\xA4\xA4\xA4\xA6\r\n", ends.fromDescriptor), Output(ends.toSink), std::nullopt,
                    CodePage::ShiftJis, {}, nullptr, guessed);
        EXPECT_EQ(guesses, std::vector {CodePage::EucJp});
        EXPECT_EQ(Written(ends.toSink), "\x82\xA0\x82\xA2\x82\xA4\r\n");

        guesses.clear();
        sunk.clear();
        fs::remove(dir / "out.txt");
        try {
            ConvertCode(Input("\xA4\xA2\r\n", ends.fromDescriptor), Output(ends.toSink), std::nullopt, CodePage::Utf8,
                        {}, nullptr, guessed);
            ADD_FAILURE() << "converted";
        } catch (const EUncertainCodePage& e) {
            EXPECT_EQ(e.guess, 932);
            EXPECT_EQ(e.rival, 51932);
        }
        EXPECT_TRUE(guesses.empty());
        EXPECT_EQ(sunk, "");
        EXPECT_FALSE(fs::exists(dir / "out.txt"));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1); // in.txt
    }
    WriteFile(dir / "in.txt", "\xA4\xA2\r\n");
    const DetectionResult uncertain = DetectFileCodePage(Path("in.txt"));
    EXPECT_EQ(uncertain.codePage, CodePage::ShiftJis);
    EXPECT_FALSE(uncertain.certain);
    EXPECT_EQ(uncertain.rival, CodePage::EucJp);
}

// Files may grow to `bytes` while this lives; a write past that fails instead of stopping the
// program.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &old_), 0);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = std::min(bytes, old_.rlim_max);
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_ {};
    void (*oldHandler_)(int) = nullptr;
};

// Standard input redirected from the very file that is saved in place (it has a second link, so
// the save rewrites it instead of replacing it): the input is read whole before it is emptied.
// Read as it is written, it would never end; the limit turns that into a failure.
TEST_F(ConversionsTest, StandardInputThatIsTheOutputIsReadFirst)
{
    const FileSizeLimit limit(1 << 20);
    for (const Conversion& c : Conversions()) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "twin.txt");
        WriteFile(dir / "in.txt", c.input);
        fs::create_hard_link(dir / "in.txt", dir / "twin.txt");
        const int fd = ::open(Path("in.txt").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(c.run({"/dev/stdin", fd}, {Path("in.txt"), {}}, nullptr, {}).input, InputStatus::Found);
        ::close(fd);
        EXPECT_EQ(ReadFile(dir / "twin.txt"), c.expected);
    }
}

// The guess reads the first kDetectBytes of the input; from a descriptor those bytes cannot be
// read again, so they are converted first and the rest after them. Here a character is cut by
// the end of the guess's bytes.
TEST_F(ConversionsTest, GuessedInputIsConvertedWholeAcrossTheGuessedBytes)
{
    std::string input(kDetectBytes - 1, 'a');
    input += "\xE3\x81\x82\r\nb";
    std::string expected = "\xFF\xFE";
    for (std::size_t i = 0; i < kDetectBytes - 1; ++i)
        expected += std::string("a\0", 2);
    expected += std::string("\x42\x30\r\0\n\0b\0\r\0\n\0", 12);
    for (const Ends& ends : kEnds) {
        SCOPED_TRACE(ends.name);
        sunk.clear();
        std::vector<CodePage> guesses;
        ConvertCode(Input(input, ends.fromDescriptor), Output(ends.toSink), std::nullopt, CodePage::Utf16Le, {},
                    nullptr, [&guesses](CodePage guess) { guesses.push_back(guess); });
        EXPECT_EQ(guesses, std::vector {CodePage::Utf8});
        const std::string written = Written(ends.toSink);
        EXPECT_EQ(written.size(), expected.size());
        EXPECT_TRUE(written == expected);
    }
}

} // namespace
