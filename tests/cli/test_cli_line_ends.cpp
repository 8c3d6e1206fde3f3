// code --eol crlf|lf|keep and --bom / --no-bom: by default what the window writes (CR LF after
// every line, the last one included, and the target's byte-order mark); LF after every line; or
// every line end as it came with none added; a mark or none; --item stays the window's alone.

#include "CliRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace karvo::test {
namespace {

using Args = std::vector<std::string>;

// The text of the cases: あ and ASCII, with its line ends as the input has them.
std::u16string WithLineEnds(std::u16string_view text, const std::string& eol)
{
    if (eol == "keep")
        return std::u16string(text);
    const std::u16string_view end = eol == "lf" ? u"\n" : u"\r\n";
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            out += end;
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    if (!text.empty() && text.back() != u'\r' && text.back() != u'\n')
        out += end;
    return out;
}

// The text in a code page, for texts of あ and ASCII; the mark first when `mark`.
std::string Encoded(std::u16string_view text, const std::string& codePage, bool mark)
{
    std::string out;
    if (mark)
        out = codePage == "1200"    ? "\xFF\xFE"
              : codePage == "1201"  ? "\xFE\xFF"
              : codePage == "65001" ? "\xEF\xBB\xBF"
                                    : "";
    for (const char16_t c : text) {
        if (codePage == "1200" || codePage == "1201") {
            const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
            out += codePage == "1200" ? std::string {lo, hi} : std::string {hi, lo};
        } else if (c == u'あ') {
            out += codePage == "65001" ? "\xE3\x81\x82" : codePage == "932" ? "\x82\xA0" : "\x1B$B$\"\x1B(B";
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

TEST(CliLineEnds, EveryLineEndAndMarkIntoEveryTarget)
{
    TempDir dir;
    const std::u16string texts[] = {
        u"あx\ry",           // a lone CR, no line end at the end
        u"あx\ny\n",         // lone LFs
        u"あx\r\ny\r\n",     // CR LF
        u"あx\r\ny",         // no line end at the end
        u"",                 // nothing
        u"\r\n\r\r\n\n\rあ", // empty lines of every kind
    };
    struct Marks {
        Args args;
        bool written;
    };
    const Marks marks[] = {{{}, true}, {{"--bom"}, true}, {{"--no-bom"}, false}};
    for (const std::u16string& text : texts) {
        WriteFileBytes(dir / "in.txt", Encoded(text, "932", false));
        for (const std::string target : {"1200", "1201", "65001", "932", "50220"}) {
            const bool hasMark = target == "1200" || target == "1201" || target == "65001";
            for (const std::string eol : {"", "crlf", "lf", "keep"}) {
                for (const Marks& mark : marks) {
                    Args args {"code", "--from", "932", "--to", target};
                    if (!eol.empty())
                        args.insert(args.end(), {"--eol", eol});
                    args.insert(args.end(), mark.args.begin(), mark.args.end());
                    std::string line;
                    for (const std::string& a : args)
                        line += a + ' ';
                    SCOPED_TRACE(line + "on text " + std::to_string(&text - texts));
                    const std::string expected =
                        Encoded(WithLineEnds(text, eol.empty() ? "crlf" : eol), target, hasMark && mark.written);
                    args.insert(args.end(), {"in.txt", "out.txt"});
                    const CliResult file = RunCli(args, {}, dir.Path());
                    EXPECT_EQ(file.exitCode, 0) << file.err;
                    EXPECT_EQ(ReadFileBytes(dir / "out.txt"), expected);
                    args.resize(args.size() - 2); // and as a filter
                    EXPECT_EQ(RunCli(args, Encoded(text, "932", false), dir.Path()).out, expected);
                }
            }
        }
    }
}

// The issue's own case: a Linux file stays a Linux file, one option away.
TEST(CliLineEnds, LinuxTextStaysLinuxText)
{
    const CliResult r = RunCli({"code", "--from", "932", "--to", "65001", "--eol", "lf", "--no-bom", "-", "-"}, "x\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "x\n");
    EXPECT_EQ(RunCli({"code", "--from", "932", "--to", "65001", "-", "-"}, "x\n").out, "\xEF\xBB\xBFx\r\n");
}

// The loss report's lines are the input's, CR, LF and CR LF each ending one, whatever is written.
TEST(CliLineEnds, TheLossReportCountsTheInputsLines)
{
    for (const std::string eol : {"crlf", "lf", "keep"}) {
        const CliResult r =
            RunCli({"code", "--from", "65001", "--to", "932", "--eol", eol, "-", "-"}, "a\rb\r\n\n\r\xE3\x80\x9C\r");
        EXPECT_EQ(r.exitCode, 0) << eol;
        EXPECT_EQ(r.err, "karvo-cli: 1 character could not be written in Shift-JIS and became \"?\"\n"
                         "  line 5: U+301C \xE3\x80\x9C -> ?\n")
            << eol;
    }
}

// --item is the window's conversion and nothing else: it takes neither option.
TEST(CliLineEnds, TheWindowsItemsTakeNoOptions)
{
    TempDir dir;
    for (const Args& extra : {Args {"--eol", "lf"}, Args {"--bom"}, Args {"--no-bom"}}) {
        Args args {"code", "--item", "5"};
        args.insert(args.end(), extra.begin(), extra.end());
        const CliResult r = RunCli(args, "a\n", dir.Path());
        EXPECT_EQ(r.exitCode, 2) << extra.front();
        EXPECT_EQ(r.out, "");
    }
    for (const Args& args : {Args {"code", "--from", "932", "--to", "65001", "--bom", "--no-bom"},
                             Args {"code", "--from", "932", "--to", "65001", "--eol", "cr"}}) {
        const CliResult r = RunCli(args, "a\n", dir.Path());
        EXPECT_EQ(r.exitCode, 2) << args.back();
        EXPECT_NE(r.err.find(args.back()), std::string::npos) << r.err;
    }
}

} // namespace
} // namespace karvo::test
