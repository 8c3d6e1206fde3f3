// karvo-cli tab, run as a program: the dictionary example in all four choices, byte for byte,
// through files and through standard input and output.

#include "CliRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karvo::test {
namespace {

// dog/わんこ, dog/いぬ, cat/ねこ, Cat/にゃんこ, dog/わんこ, bird/とり in Shift-JIS, LF line ends, none at the end.
const std::string kExample = "dog\x09\x82\xED\x82\xF1\x82\xB1\x0A"
                             "dog\x09\x82\xA2\x82\xCA\x0A"
                             "cat\x09\x82\xCB\x82\xB1\x0A"
                             "Cat\x09\x82\xC9\x82\xE1\x82\xF1\x82\xB1\x0A"
                             "dog\x09\x82\xED\x82\xF1\x82\xB1\x0A"
                             "bird\x09\x82\xC6\x82\xE8";

// One choice of flags with the exact bytes it must give; the name ends the test's name and labels
// failures in the code page test.
struct TabCase {
    const char* name;
    std::vector<std::string> flags;
    // Each line here ends in CR LF, the last one too, although the input has bare LF and no break
    // at its end.
    std::string expected;
};

// Sorting puts bird before Cat and Cat before cat, so it is neither plain byte order nor input
// order. Merging joins only neighbouring lines with the same key: without the sort, the first two
// dog lines become one and the third, after cat and Cat, stays apart. With the sort all three
// meet, and the repeated word is written once. SortMerge must stay first, because
// OutputMayBeTheInput takes its expected bytes by index 0.
const TabCase kTabCases[] = {
    {"SortMerge",
     {"--sort", "--merge"},
     "bird /// \x82\xC6\x82\xE8\x0D\x0A"
     "Cat /// \x82\xC9\x82\xE1\x82\xF1\x82\xB1\x0D\x0A"
     "cat /// \x82\xCB\x82\xB1\x0D\x0A"
     "dog /// \x82\xA2\x82\xCA,\x82\xED\x82\xF1\x82\xB1\x0D\x0A"},
    {"SortOnly",
     {"--sort"},
     "bird /// \x82\xC6\x82\xE8\x0D\x0A"
     "Cat /// \x82\xC9\x82\xE1\x82\xF1\x82\xB1\x0D\x0A"
     "cat /// \x82\xCB\x82\xB1\x0D\x0A"
     "dog /// \x82\xA2\x82\xCA\x0D\x0A"
     "dog /// \x82\xED\x82\xF1\x82\xB1\x0D\x0A"
     "dog /// \x82\xED\x82\xF1\x82\xB1\x0D\x0A"},
    {"MergeOnly",
     {"--merge"},
     "dog /// \x82\xED\x82\xF1\x82\xB1,\x82\xA2\x82\xCA\x0D\x0A"
     "cat /// \x82\xCB\x82\xB1\x0D\x0A"
     "Cat /// \x82\xC9\x82\xE1\x82\xF1\x82\xB1\x0D\x0A"
     "dog /// \x82\xED\x82\xF1\x82\xB1\x0D\x0A"
     "bird /// \x82\xC6\x82\xE8\x0D\x0A"},
    {"Neither",
     {},
     "dog /// \x82\xED\x82\xF1\x82\xB1\x0D\x0A"
     "dog /// \x82\xA2\x82\xCA\x0D\x0A"
     "cat /// \x82\xCB\x82\xB1\x0D\x0A"
     "Cat /// \x82\xC9\x82\xE1\x82\xF1\x82\xB1\x0D\x0A"
     "dog /// \x82\xED\x82\xF1\x82\xB1\x0D\x0A"
     "bird /// \x82\xC6\x82\xE8\x0D\x0A"},
};

class CliTab : public ::testing::TestWithParam<TabCase> {
protected:
    // Builds the command line in the order tab, flags, input, output. Names without a folder match
    // the files the tests put in dir, so those tests also pass dir.Path() to RunCli.
    std::vector<std::string> Args(std::vector<std::string> files) const
    {
        std::vector<std::string> args {"tab"};
        args.insert(args.end(), GetParam().flags.begin(), GetParam().flags.end());
        args.insert(args.end(), files.begin(), files.end());
        return args;
    }
    // GoogleTest builds a new fixture for every test and parameter, so no case shares this object
    // with another.
    TempDir dir;
};

TEST_P(CliTab, FileToFile)
{
    WriteFileBytes(dir / "in.txt", kExample);
    const CliResult r = RunCli(Args({"in.txt", "out.txt"}), {}, dir.Path());
    EXPECT_EQ(r.exitCode, 0);
    // With a file as output, standard output must stay empty.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFileBytes(dir / "out.txt"), GetParam().expected);
}

TEST_P(CliTab, StdinToStdout)
{
    // A dash in the first place means standard input, in the second standard output.
    const CliResult r = RunCli(Args({"-", "-"}), kExample, dir.Path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, GetParam().expected);
}

TEST_P(CliTab, FileToStdout)
{
    WriteFileBytes(dir / "in.txt", kExample);
    const CliResult r = RunCli(Args({"in.txt", "-"}), {}, dir.Path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, GetParam().expected);
}

TEST_P(CliTab, StdinToFile)
{
    const CliResult r = RunCli(Args({"-", "out.txt"}), kExample, dir.Path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadFileBytes(dir / "out.txt"), GetParam().expected);
}

// GoogleTest needs these names unique and made of letters, digits or underscores. Four tests times
// four cases give sixteen runs, such as WorkedExample/CliTab.FileToFile/SortMerge.
INSTANTIATE_TEST_SUITE_P(WorkedExample, CliTab, ::testing::ValuesIn(kTabCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Standard input is loaded like a file: its byte-order mark chooses the encoding.
TEST(CliTabStdin, ByteOrderMarkChoosesEncoding)
{
    // The lengths are given because the text holds NUL bytes, at which a plain literal would end:
    // 2 for the mark, 10 for five units.
    const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("a\0\t\0b\0\r\0\n\0", 10);
    // The literal is split so that the letter a is not read as another digit of the escape \xBF.
    const std::string utf8 = "\xEF\xBB\xBF"
                             "a\tb";
    for (const std::string& input : {utf16, utf8}) {
        const CliResult r = RunCli({"tab", "-", "-"}, input);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, "a /// b\r\n");
    }
}

// No input means no line, so not even a CR LF is written.
TEST(CliTabStdin, EmptyInputGivesEmptyOutput)
{
    for (const char* flag : {"--sort", "--merge"}) {
        const CliResult r = RunCli({"tab", flag, "-", "-"}, "");
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
    }
}

// The worked example in EUC-JP, read with --from by any of its names or guessed, from a file and
// from standard input, gives the same Shift-JIS; a code page it cannot tell asks for --from.
TEST(CliTabFrom, ADictionaryInAnyCodePage)
{
    std::string euc;
    for (std::size_t i = 0; i < kExample.size(); ++i) {
        const auto b = static_cast<unsigned char>(kExample[i]);
        if (b == 0x82) { // every Shift-JIS pair here is a hiragana, 82 9F-F1: A4 A1-F3 in EUC-JP
            euc += '\xA4';
            // The increment takes the trail byte along with its lead, so the loop never sees it
            // alone. For example 82 ED becomes A4 EF.
            euc += static_cast<char>(static_cast<unsigned char>(kExample[++i]) + 0x02);
        } else {
            euc += kExample[i];
        }
    }
    TempDir dir;
    WriteFileBytes(dir / "euc.tsv", euc);
    for (const char* from : {"51932", "euc-jp", "EUCJP", "auto"}) {
        for (const TabCase& c : kTabCases) {
            std::vector<std::string> args {"tab", "--from", from};
            args.insert(args.end(), c.flags.begin(), c.flags.end());
            // Copied before any names are added, since args itself gets the two dashes below.
            std::vector<std::string> fileArgs = args;
            fileArgs.insert(fileArgs.end(), {"euc.tsv", "out.txt"});
            const CliResult file = RunCli(fileArgs, {}, dir.Path());
            EXPECT_EQ(file.exitCode, 0) << from << " " << c.name << ": " << file.err;
            // The same out.txt serves every round, but neighbouring rounds expect different bytes,
            // so a file left from the round before cannot pass.
            EXPECT_EQ(ReadFileBytes(dir / "out.txt"), c.expected) << from << " " << c.name;
            args.insert(args.end(), {"-", "-"});
            const CliResult piped = RunCli(args, euc);
            EXPECT_EQ(piped.exitCode, 0) << from << " " << c.name;
            EXPECT_EQ(piped.out, c.expected) << from << " " << c.name;
        }
    }
    // A4 A2 is one hiragana in EUC-JP and two half-width katakana in Shift-JIS, so the guess must
    // fail with exit code 1 and write nothing.
    const CliResult unsure = RunCli({"tab", "--from", "auto", "-", "-"}, "a\t\xA4\xA2\r\n");
    EXPECT_EQ(unsure.exitCode, 1);
    EXPECT_EQ(unsure.out, "");
    EXPECT_NE(unsure.err.find("--from"), std::string::npos) << unsure.err;
    // A name that is not known exits with 2, apart from the 1 of a failed guess; euc alone is no
    // short form of euc-jp.
    const CliResult unknown = RunCli({"tab", "--from", "euc", "-", "-"}, "a\tb");
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("unknown code page \"euc\""), std::string::npos) << unknown.err;
}

TEST(CliTabFiles, OutputMayBeTheInput)
{
    TempDir dir;
    WriteFileBytes(dir / "same.txt", kExample);
    // The input has to be read whole before the output replaces it, or lines would be lost.
    const CliResult r = RunCli({"tab", "--sort", "--merge", "same.txt", "same.txt"}, {}, dir.Path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(ReadFileBytes(dir / "same.txt"), kTabCases[0].expected);
}

} // namespace
} // namespace karvo::test
