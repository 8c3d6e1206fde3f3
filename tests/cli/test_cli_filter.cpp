// karvo-cli as a filter: tab and code without INPUT and OUTPUT read standard input and write
// standard output, as with "-" for both; detect reads standard input without FILE or for "-".

#include "CliRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karvo::test {
namespace {

using Args = std::vector<std::string>;

// Each case runs twice, first with no file names and then with "-" "-" appended; the second output
// is compared with the first, so the table states the expected bytes once.
TEST(CliFilter, WithoutFilesStandardInputToStandardOutput)
{
    TempDir dir;
    WriteFileBytes(dir / "a.txt", "\x82\xA0\n");
    struct Case {
        Args args;
        std::string input;
        std::string out;
    };
    // The explicit length 8 keeps the zero bytes: built from the bare literal, the string would
    // end at the first one, after 5 bytes. An input without a final line end gains CR LF, but the
    // empty input yields just the mark.
    const Case cases[] = {
        {{"code", "--from", "932", "--to", "65001"}, "\x82\xA0\n", "\xEF\xBB\xBF\xE3\x81\x82\r\n"},
        {{"code", "--from", "auto", "--to", "utf-16"}, "\x82\xA0", std::string("\xFF\xFE\x42\x30\r\0\n\0", 8)},
        {{"code", "--item", "5"}, "\x82\xA0\r\n", std::string("\xFF\xFE\x42\x30\r\0\n\0", 8)},
        {{"code", "--strict", "--item", "2"}, "\x1B$B$\"\x1B(B\r\n", "\x82\xA0\r\n"},
        {{"tab", "--sort", "--merge"}, "b\t2\na\t1\nb\t3\n", "a /// 1\r\nb /// 2,3\r\n"},
        {{"tab", "--from", "utf-8"}, "\xE3\x81\x82\tx\n", "\x82\xA0 /// x\r\n"},
        {{"code", "--from", "932", "--to", "65001"}, "", "\xEF\xBB\xBF"},
    };
    for (const Case& c : cases) {
        // Reads args[1], so a case needs at least two arguments.
        SCOPED_TRACE(c.args.front() + " " + c.args[1]);
        const CliResult filtered = RunCli(c.args, c.input, dir.Path());
        EXPECT_EQ(filtered.exitCode, 0) << filtered.err;
        EXPECT_EQ(filtered.err, "");
        EXPECT_EQ(filtered.out, c.out);
        Args dashes = c.args;
        dashes.insert(dashes.end(), {"-", "-"});
        EXPECT_EQ(RunCli(dashes, c.input, dir.Path()).out, filtered.out);
    }
}

TEST(CliFilter, DetectReadsStandardInputForNoFileOrADash)
{
    TempDir dir;
    WriteFileBytes(dir / "jis.txt", "\x1B$B$\"\x1B(B\r\n");
    // Three characters settle the guess; the first alone, A4 A2, is valid in Shift-JIS too and is
    // reported below as uncertain.
    const std::string eucJp = "\xA4\xA2\xA4\xA4\xA4\xA6\r\n"; // あいう
    const CliResult none = RunCli({"detect"}, eucJp, dir.Path());
    EXPECT_EQ(none.exitCode, 0) << none.err;
    EXPECT_EQ(none.out, "-: 51932 EUC-JP\n");
    const CliResult dash = RunCli({"detect", "jis.txt", "-"}, eucJp, dir.Path());
    EXPECT_EQ(dash.exitCode, 0) << dash.err;
    EXPECT_EQ(dash.out, "jis.txt: 50220 JIS\n-: 51932 EUC-JP\n");
    const CliResult uncertain = RunCli({"detect", "-"}, "\xA4\xA2\r\n", dir.Path());
    EXPECT_EQ(uncertain.out, "-: 932 Shift-JIS (uncertain: 51932 EUC-JP reads it too)\n");
}

// What the filter does not take: one name alone, and -o without files.
TEST(CliFilter, HalfOfAPairIsBadUsage)
{
    TempDir dir;
    WriteFileBytes(dir / "a.txt", "a\n");
    // The named file and the folder "." both exist, so exit 2 must come from the shape of the
    // arguments and not from a failed open, which exits with 1.
    for (const Args& args : {Args {"code", "--item", "5", "a.txt"}, Args {"tab", "a.txt"}, Args {"tab", "-o", "."},
                             Args {"code", "--item", "5", "-o", "."}}) {
        const CliResult r = RunCli(args, "a\n", dir.Path());
        EXPECT_EQ(r.exitCode, 2) << args.back();
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("Usage: karvo-cli"), std::string::npos) << r.err;
    }
}

} // namespace
} // namespace karvo::test
