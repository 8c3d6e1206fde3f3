// karvo-cli, run as a program: the report of lost characters, --strict and --quiet, the guess of
// the input's code page, and many files converted into a folder.

#include "CliRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace karvo::test {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using namespace std::string_literals;

// UTF-8 text that loses in Shift-JIS: a wave dash ("?"), é (best fit) and a malformed byte.
const std::string kLossy = "a\r\nb\xE3\x80\x9C"
                           "c\r\ncaf\xC3\xA9\r\nbad\xFF\r\n";
const std::string kLossyReport = "karvo-cli: 2 characters could not be written in Shift-JIS and became \"?\"\n"
                                 "karvo-cli: 1 character was written in Shift-JIS as a similar character (best fit)\n"
                                 "karvo-cli: 1 malformed sequence in the input was replaced\n"
                                 "  line 2: U+301C \xE3\x80\x9C -> ?\n"
                                 "  line 3: U+00E9 \xC3\xA9 -> e\n"
                                 "  line 4: malformed input -> U+FFFD\n"
                                 "  line 4: U+FFFD -> ?\n";
// The two "?" match the first total of the report, and the "e" of "cafe" is the best fit.
const std::string kLossyOut = "a\r\nb?c\r\ncafe\r\nbad?\r\n";

// Loss alone does not fail a run: without --strict the exit code stays 0 and the report goes to
// standard error, which keeps standard output clean for the converted bytes.
TEST(CliLoss, ReportedOnStderrWhateverTheOutput)
{
    TempDir dir;
    WriteFileBytes(dir / "in.txt", kLossy);
    const CliResult toFile = RunCli({"code", "--from", "65001", "--to", "932", "in.txt", "out.txt"}, {}, dir.Path());
    EXPECT_EQ(toFile.exitCode, 0);
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(toFile.err, kLossyReport);
    EXPECT_EQ(ReadFileBytes(dir / "out.txt"), kLossyOut);

    // The report must be identical for piped input, so it names no input file when there is a
    // single one.
    const CliResult toStdout = RunCli({"code", "--from", "65001", "--to", "932", "-", "-"}, kLossy, dir.Path());
    EXPECT_EQ(toStdout.exitCode, 0);
    EXPECT_EQ(toStdout.out, kLossyOut);
    EXPECT_EQ(toStdout.err, kLossyReport);

    // The dictionary conversion reads UTF-8 by its mark.
    const CliResult tab = RunCli({"tab", "--sort", "-", "-"}, "\xEF\xBB\xBFw\t\xE3\x80\x9C\r\n", dir.Path());
    EXPECT_EQ(tab.exitCode, 0);
    EXPECT_EQ(tab.out, "w /// ?\r\n");
    EXPECT_EQ(tab.err, "karvo-cli: 1 character could not be written in Shift-JIS and became \"?\"\n"
                       "  line 1: U+301C \xE3\x80\x9C -> ?\n");
}

TEST(CliLoss, NothingLostSaysNothing)
{
    TempDir dir;
    WriteFileBytes(dir / "in.txt", "\x82\xA0\r\n");
    const CliResult r = RunCli({"code", "--item", "5", "in.txt", "out.txt"}, {}, dir.Path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
}

// Being quiet hides the report but changes nothing in the output, which still holds the "?" and
// the best fit. A file that cannot be read is still named and still exits with 1.
TEST(CliLoss, QuietSilencesTheReportButNotFailures)
{
    TempDir dir;
    WriteFileBytes(dir / "in.txt", kLossy);
    for (const char* quiet : {"-q", "--quiet"}) {
        const CliResult r = RunCli({"code", quiet, "--from", "65001", "--to", "932", "in.txt", "-"}, {}, dir.Path());
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, kLossyOut);
        EXPECT_EQ(r.err, "");
    }
    const CliResult missing = RunCli({"tab", "-q", "missing.txt", "out.txt"}, {}, dir.Path());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("missing.txt"), std::string::npos);
}

// Every way of writing: the old output stays byte for byte, nothing else is left, exit 1.
TEST(CliLoss, StrictLeavesAnExistingOutputByteIdentical)
{
    // Has bytes outside ASCII and no final line end, so an output that was re-encoded or had its
    // line ends completed would differ from it.
    const std::string old = "the previous output\r\n\x82\xA0";
    // Loses by best fit alone (é becomes e), so the tab cases show that a similar character is
    // enough for --strict to refuse.
    const std::string tabInput = "\xEF\xBB\xBFw\tcaf\xC3\xA9\r\n";
    // The second member is what goes to standard input; it stays empty where the input is a file.
    const std::vector<std::pair<Args, std::string>> cases = {
        {{"code", "--strict", "--from", "65001", "--to", "932", "in.txt", "out.txt"}, {}},
        {{"code", "--strict", "--from", "65001", "--to", "932", "-", "out.txt"}, kLossy},
        {{"code", "--strict", "--from", "auto", "--to", "50220", "in.txt", "out.txt"}, {}},
        {{"tab", "--strict", "tab.txt", "out.txt"}, {}},
        {{"tab", "--strict", "--sort", "--merge", "tab.txt", "out.txt"}, {}},
        {{"tab", "--strict", "-", "out.txt"}, tabInput},
        {{"tab", "--strict", "--sort", "-", "out.txt"}, tabInput},
        {{"code", "--strict", "-q", "--from", "65001", "--to", "932", "-o", "folder", "in.txt"}, {}},
    };
    for (const auto& [args, input] : cases) {
        std::string line;
        for (const auto& a : args)
            line += a + ' ';
        // A new folder for each case, so that a file left behind by one cannot upset the entry
        // counts of the next.
        TempDir dir;
        WriteFileBytes(dir / "in.txt", kLossy);
        WriteFileBytes(dir / "tab.txt", tabInput);
        fs::create_directory(dir.Path() / "folder");
        WriteFileBytes(dir / "out.txt", old);
        WriteFileBytes(dir / "folder/in.txt", old);
        const CliResult r = RunCli(args, input, dir.Path());
        EXPECT_EQ(r.exitCode, 1) << line;
        EXPECT_EQ(r.out, "") << line;
        // This holds for the case with -q as well: under --strict the refusal and the lines that
        // caused it are printed even when quiet is asked for.
        EXPECT_NE(r.err.find("(--strict)"), std::string::npos) << line << r.err;
        EXPECT_NE(r.err.find("\n  line "), std::string::npos) << line << r.err;
        EXPECT_EQ(ReadFileBytes(dir / "out.txt"), old) << line;
        EXPECT_EQ(ReadFileBytes(dir / "folder/in.txt"), old) << line;
        // The four entries are in.txt, tab.txt, out.txt and folder; a temporary file left beside
        // the output would make five. The next line does the same for the folder, whose one entry
        // is the old in.txt.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 4) << line;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path() / "folder"), fs::directory_iterator()), 1) << line;
    }
}

TEST(CliLoss, StrictToStdoutWritesNothing)
{
    for (const Args& args :
         {Args {"code", "--strict", "--from", "65001", "--to", "932", "-", "-"}, Args {"tab", "--strict", "-", "-"}}) {
        // The mark put before the text lets tab read it as UTF-8, since that command is given no
        // --from here.
        const CliResult r = RunCli(args, "\xEF\xBB\xBF" + kLossy);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("nothing written (--strict)"), std::string::npos) << r.err;
    }
}

TEST(CliLoss, StrictWithoutLossWrites)
{
    const CliResult r = RunCli({"code", "--strict", "--item", "5", "-", "-"}, "\x82\xA0");
    EXPECT_EQ(r.exitCode, 0);
    // The s suffix keeps the zero bytes, giving 8 bytes: the mark, あ, CR and LF in UTF-16LE.
    EXPECT_EQ(r.out, "\xFF\xFE\x42\x30\r\0\n\0"s);
    EXPECT_EQ(r.err, "");
}

// ---- the code page guessed ---------------------------------------------------------------------

struct Guessed {
    const char* file;
    // Filled from plain literals, so a sample with a zero byte, such as ASCII text in UTF-16,
    // would be cut short there.
    std::string bytes;
    // The number and name as detect prints them after "FILE: ".
    const char* detected;
};

// Shared by the two tests below. Apart from ascii.txt and empty.txt, each sample is あ in some
// encoding, and FromAutoConvertsWhatItGuessed relies on that: a sample with other text needs its
// own expected result there.
const std::vector<Guessed>& GuessedFiles()
{
    static const std::vector<Guessed> files = {
        {"utf16le.txt", "\xFF\xFE\x42\x30", "1200 UTF-16LE"},
        {"utf16be.txt", "\xFE\xFF\x30\x42", "1201 UTF-16BE"},
        {"bom.txt", "\xEF\xBB\xBF\xE3\x81\x82", "65001 UTF-8"},
        {"jis.txt", "\x1B$B$\"\x1B(B", "50220 JIS"},
        {"utf8.txt", "\xE3\x81\x82", "65001 UTF-8"},
        {"ascii.txt", "plain", "65001 UTF-8"},
        {"sjis.txt", "\x82\xA0", "932 Shift-JIS"},
        {"empty.txt", "", "65001 UTF-8"},
    };
    return files;
}

TEST(CliDetect, PrintsEachFilesCodePage)
{
    TempDir dir;
    Args args {"detect"};
    std::string expected;
    // Arguments and expected lines grow in the same loop, so the comparison also checks that
    // results come in the order of the arguments.
    for (const Guessed& g : GuessedFiles()) {
        WriteFileBytes(dir / g.file, g.bytes);
        args.push_back(g.file);
        expected += std::string(g.file) + ": " + g.detected + "\n";
    }
    const CliResult r = RunCli(args, {}, dir.Path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
}

// The good file stands between two bad ones, a missing file and a folder: its result must still
// reach standard output, while the failures go to standard error and set the exit code to 1.
TEST(CliDetect, UnreadableFileFailsTheRunButNotTheOthers)
{
    TempDir dir;
    WriteFileBytes(dir / "sjis.txt", "\x82\xA0");
    fs::create_directory(dir.Path() / "folder");
    const CliResult r = RunCli({"detect", "missing.txt", "sjis.txt", "folder"}, {}, dir.Path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "sjis.txt: 932 Shift-JIS\n");
    EXPECT_NE(r.err.find("missing.txt"), std::string::npos);
    EXPECT_NE(r.err.find("folder"), std::string::npos);
}

TEST(CliDetect, FromAutoConvertsWhatItGuessed)
{
    TempDir dir;
    for (const Guessed& g : GuessedFiles()) {
        WriteFileBytes(dir / g.file, g.bytes);
        // Tells the samples apart by file name, because all but these two hold あ and must convert
        // to the same bytes.
        const bool hiragana = std::string(g.file) != "ascii.txt" && std::string(g.file) != "empty.txt";
        // The samples have no line end, so CR LF is added, except to the empty one, which gets
        // none.
        const std::string expected = hiragana ? "\xE3\x81\x82\r\n" : std::string(g.bytes.empty() ? "" : "plain\r\n");
        const CliResult file = RunCli({"code", "--from", "auto", "--to", "65001", g.file, "out.txt"}, {}, dir.Path());
        EXPECT_EQ(file.exitCode, 0) << g.file;
        EXPECT_EQ(file.err, "") << g.file; // stderr is no terminal here
        // Exactly one mark is expected, also for the samples that begin with one: the input's mark
        // is consumed and not converted as a character.
        EXPECT_EQ(ReadFileBytes(dir / "out.txt"), "\xEF\xBB\xBF" + expected) << g.file;
        const CliResult piped = RunCli({"code", "--from", "auto", "--to", "65001", "-", "-"}, g.bytes, dir.Path());
        EXPECT_EQ(piped.exitCode, 0) << g.file;
        EXPECT_EQ(piped.out, "\xEF\xBB\xBF" + expected) << g.file;
    }
}

// EUC-JP is told from Shift-JIS. Where the bytes cannot tell them apart, detect says so, and
// --from auto converts nothing and asks for --from, unless both read the bytes alike.
TEST(CliDetect, EucJpAndTheUncertain)
{
    TempDir dir;
    WriteFileBytes(dir / "euc.txt", "\xA4\xA2\xA4\xA4\xA4\xA6\r\n"); // あいう
    WriteFileBytes(dir / "short.txt", "\xA4\xA2\r\n");               // あ, or ､｢ in Shift-JIS
    WriteFileBytes(dir / "alike.txt", "\x80\r\n");                   // U+0080 in both
    // The third file is as uncertain to detect as the second, although both readings give the same
    // text; the difference shows when converting.
    const CliResult detect = RunCli({"detect", "euc.txt", "short.txt", "alike.txt"}, {}, dir.Path());
    EXPECT_EQ(detect.exitCode, 0);
    EXPECT_EQ(detect.out, "euc.txt: 51932 EUC-JP\n"
                          "short.txt: 932 Shift-JIS (uncertain: 51932 EUC-JP reads it too)\n"
                          "alike.txt: 932 Shift-JIS (uncertain: 51932 EUC-JP reads it too)\n");

    const CliResult euc = RunCli({"code", "--from", "auto", "--to", "utf-8", "euc.txt", "-"}, {}, dir.Path());
    EXPECT_EQ(euc.exitCode, 0);
    EXPECT_EQ(euc.out, "\xEF\xBB\xBF\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\r\n");
    // Converts despite the doubt, since either code page yields U+0080, which is C2 80 in UTF-8.
    const CliResult alike = RunCli({"code", "--from", "auto", "--to", "utf-8", "alike.txt", "-"}, {}, dir.Path());
    EXPECT_EQ(alike.exitCode, 0);
    EXPECT_EQ(alike.out, "\xEF\xBB\xBF\xC2\x80\r\n");

    // The same two bytes go in once as a file and once through a pipe, as both routes must refuse
    // the guess.
    for (const bool piped : {false, true}) {
        const CliResult r =
            piped ? RunCli({"code", "--from", "auto", "--to", "utf-8", "-", "-"}, "\xA4\xA2\r\n")
                  : RunCli({"code", "--from", "auto", "--to", "utf-8", "short.txt", "out.txt"}, {}, dir.Path());
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("932 Shift-JIS or 51932 EUC-JP"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--from"), std::string::npos) << r.err;
        // The earlier conversions in this test write to standard output, so an out.txt found here
        // could come from the refused run alone.
        EXPECT_FALSE(fs::exists(dir.Path() / "out.txt"));
    }
}

// ---- many files into a folder ------------------------------------------------------------------

TEST(CliMany, OneBadInputAmongGoodOnes)
{
    TempDir dir;
    fs::create_directory(dir.Path() / "out");
    fs::create_directory(dir.Path() / "sub");
    WriteFileBytes(dir / "a.txt", "\x82\xA0\r\n");
    WriteFileBytes(dir / "sub/b.txt", "x\ty\r\n");
    fs::create_directory(dir.Path() / "c.txt");
    const CliResult code =
        RunCli({"code", "--item", "5", "-o", "out", "a.txt", "missing.txt", "sub/b.txt", "c.txt"}, {}, dir.Path());
    EXPECT_EQ(code.exitCode, 1);
    EXPECT_EQ(code.out, "");
    EXPECT_NE(code.err.find("missing.txt"), std::string::npos) << code.err;
    EXPECT_NE(code.err.find("c.txt"), std::string::npos) << code.err;
    EXPECT_EQ(ReadFileBytes(dir / "out/a.txt"), "\xFF\xFE\x42\x30\r\0\n\0"s);
    // The output takes the input's last path component, so sub/b.txt becomes out/b.txt and not
    // out/sub/b.txt.
    EXPECT_EQ(ReadFileBytes(dir / "out/b.txt"), "\xFF\xFEx\0\t\0y\0\r\0\n\0"s);
    EXPECT_FALSE(fs::exists(dir.Path() / "out/missing.txt"));
    EXPECT_FALSE(fs::exists(dir.Path() / "out/c.txt"));

    // Replaces the UTF-16 out/b.txt of the run before, so an output that already exists is no
    // obstacle. This time the bad input comes last.
    const CliResult tab = RunCli({"tab", "--merge", "--output-dir", "out", "sub/b.txt", "missing.txt"}, {}, dir.Path());
    EXPECT_EQ(tab.exitCode, 1);
    EXPECT_EQ(ReadFileBytes(dir / "out/b.txt"), "x /// y\r\n");
    EXPECT_NE(tab.err.find("missing.txt"), std::string::npos);

    const CliResult good = RunCli({"tab", "-o", "out", "sub/b.txt"}, {}, dir.Path());
    EXPECT_EQ(good.exitCode, 0);
    EXPECT_EQ(good.err, "");
}

TEST(CliMany, EachReportNamesItsInput)
{
    TempDir dir;
    fs::create_directory(dir.Path() / "out");
    WriteFileBytes(dir / "lossy.txt", kLossy);
    WriteFileBytes(dir / "fine.txt", "fine\r\n");
    const CliResult r =
        RunCli({"code", "--from", "65001", "--to", "932", "-o", "out", "fine.txt", "lossy.txt"}, {}, dir.Path());
    EXPECT_EQ(r.exitCode, 0);
    // With position 0, rfind tests for a prefix: the first message must be about lossy.txt, so
    // fine.txt, though named first, has reported nothing.
    EXPECT_EQ(r.err.rfind("karvo-cli: lossy.txt: 2 characters could not be written in Shift-JIS", 0), 0u) << r.err;
    EXPECT_EQ(ReadFileBytes(dir / "out/lossy.txt"), kLossyOut);
    EXPECT_EQ(ReadFileBytes(dir / "out/fine.txt"), "fine\r\n");
}

// Inputs that would write one output (by name, or one file under two names) are refused before
// any is converted, with their names: nothing is written, not even for the others.
TEST(CliMany, InputsThatWouldWriteOneOutputAreRefusedFirst)
{
    TempDir dir;
    for (const char* folder : {"out", "a", "b"})
        fs::create_directory(dir.Path() / folder);
    for (const char* name : {"a/x.txt", "b/x.txt", "c.txt", "d.txt", "e.txt"})
        WriteFileBytes(dir / name, "k\tv\r\n");
    WriteFileBytes(dir / "out/c.txt", "old");
    // Makes out/c.txt and out/d.txt one file under two names. Comparing output names would not
    // find this clash; the second case below depends on it.
    fs::create_hard_link(dir / "out/c.txt", dir / "out/d.txt");
    struct Case {
        Args inputs;
        std::string told; // how the refusal names them
    };
    // In both cases e.txt is a bystander with an output of its own; the refusal must leave it out
    // of the names, and its output must not appear either.
    const Case cases[] = {
        {{"a/x.txt", "e.txt", "b/x.txt"}, "\"a/x.txt\", \"b/x.txt\""},
        {{"e.txt", "c.txt", "d.txt"}, "\"c.txt\", \"d.txt\""},
    };
    for (const Case& c : cases) {
        for (const char* command : {"tab", "code"}) {
            Args args =
                std::string(command) == "tab" ? Args {"tab", "-o", "out"} : Args {"code", "--item", "5", "-o", "out"};
            args.insert(args.end(), c.inputs.begin(), c.inputs.end());
            const CliResult r = RunCli(args, {}, dir.Path());
            // A clash counts as bad usage, exit 2, and not as a failed conversion, exit 1.
            EXPECT_EQ(r.exitCode, 2) << c.told;
            // The whole of standard error is compared, so neither the usage text nor a second
            // message may follow.
            EXPECT_EQ(r.err, "karvo-cli: out: these inputs would write the same output: " + c.told + "\n");
            EXPECT_EQ(ReadFileBytes(dir / "out/c.txt"), "old");
            EXPECT_FALSE(fs::exists(dir.Path() / "out/x.txt"));
            EXPECT_FALSE(fs::exists(dir.Path() / "out/e.txt"));
        }
    }
}

TEST(CliMany, FolderUsage)
{
    TempDir dir;
    // In order: a folder with no inputs, standard input into a folder, three names without -o, and
    // auto as the target.
    const Args usage[] = {
        {"code", "--item", "5", "-o", "out"},
        {"code", "--item", "5", "-o", "out", "-"},
        {"code", "--item", "5", "a", "b", "c"},
        {"code", "--from", "auto", "--to", "auto", "a", "b"},
    };
    // None of the files or folders named here exist, yet the exit code is 2 and not 1: the
    // arguments are judged before anything is opened.
    for (const Args& args : usage)
        EXPECT_EQ(RunCli(args, {}, dir.Path()).exitCode, 2) << args.back();
    // Well-formed arguments with a missing folder are a failure of the run, exit 1. The input is
    // missing too, but the message has to name the folder.
    const CliResult missingFolder = RunCli({"tab", "-o", "nowhere", "a.txt"}, {}, dir.Path());
    EXPECT_EQ(missingFolder.exitCode, 1);
    EXPECT_NE(missingFolder.err.find("nowhere"), std::string::npos);
}

} // namespace
} // namespace karvo::test
