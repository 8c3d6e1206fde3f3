// Every code page of the table is offered wherever karvo-cli's code pages are listed for people:
// in its help and its list, the three shell completions (by number and by every name), the manual
// page and the README, and nothing there names a code page the table lacks. A code page added to
// the table fails here until each of them lists it. Every name the list prints is taken.

#include "CliRunner.h"
#include "engine/codec/CodePages.h"
#include "engine/codec/Codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace karvo::test {
namespace {

using Numbers = std::set<std::string>;

Numbers TableNumbers()
{
    Numbers numbers;
    for (const CodePageRow& row : CodePageTable())
        numbers.insert(std::to_string(static_cast<int>(row.codePage)));
    return numbers;
}

using Words = std::set<std::string>;

// Every number, name and alias of the table.
Words TableWords()
{
    Words words;
    for (const CodePageRow& row : CodePageTable()) {
        words.insert(std::to_string(static_cast<int>(row.codePage)));
        words.insert(std::string(row.name));
        words.insert(row.aliases.begin(), row.aliases.end());
    }
    return words;
}

Words WordsIn(const std::string& text)
{
    Words words;
    std::istringstream in(text);
    for (std::string word; in >> word;)
        words.insert(word);
    return words;
}

std::string SourceFile(const std::string& name)
{
    return ReadFileBytes((std::filesystem::path(KARVO_SOURCE_DIR) / name).string());
}

// The numbers of three digits or more in `text`.
Numbers NumbersIn(const std::string& text)
{
    Numbers numbers;
    std::string digits;
    for (const char c : text + ' ') {
        if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
            digits += c;
            continue;
        }
        if (digits.size() >= 3)
            numbers.insert(digits);
        digits.clear();
    }
    return numbers;
}

// What follows the first `open` in `text`, up to the `close` after it; "" when `open` is not there.
std::string Between(const std::string& text, const std::string& open, const std::string& close)
{
    const std::size_t start = text.find(open);
    if (start == std::string::npos)
        return {};
    const std::size_t from = start + open.size();
    return text.substr(from, text.find(close, from) - from);
}

// What the bash completion offers for the words `line`, the last one being completed.
std::string BashOffers(const std::string& line)
{
    TempDir dir;
    WriteFileBytes(dir / "complete.sh", "source '" + std::string(KARVO_SOURCE_DIR) +
                                            "/completion/karvo-cli.bash'\n"
                                            "COMP_WORDS=(" +
                                            line +
                                            ")\n"
                                            "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                                            "_karvo_cli\n"
                                            "printf '%s\\n' \"${COMPREPLY[@]}\"\n");
    FILE* pipe = ::popen(("bash " + (dir / "complete.sh")).c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "bash did not run";
        return {};
    }
    std::string out;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << line;
    return out;
}

TEST(CodePageTable, TheHelpNamesEachAndTheOptionsTakeEach)
{
    const CliResult help = RunCli({"code", "--help"});
    ASSERT_EQ(help.exitCode, 0);
    for (const CodePageRow& row : CodePageTable()) {
        const std::string number = std::to_string(static_cast<int>(row.codePage));
        EXPECT_NE(help.out.find(number + ' ' + std::string(row.name)), std::string::npos) << number;
        const CliResult run = RunCli({"code", "--from", number, "--to", number, "-", "-"});
        EXPECT_EQ(run.exitCode, 0) << number << ": " << run.err;
    }
}

TEST(CodePageTable, TheCompletionsOfferEach)
{
    Words withAuto = TableWords();
    withAuto.insert("auto");
    EXPECT_EQ(WordsIn(BashOffers("karvo-cli code --from ''")), withAuto);
    EXPECT_EQ(WordsIn(BashOffers("karvo-cli code --to ''")), TableWords());
    EXPECT_EQ(WordsIn(BashOffers("karvo-cli code --to Sh")), Words {"Shift-JIS"});
    EXPECT_EQ(WordsIn(Between(SourceFile("completion/_karvo-cli"), "codepages=(", ")")), TableWords());
    const std::string fish = SourceFile("completion/karvo-cli.fish");
    EXPECT_EQ(WordsIn(Between(fish, "set -l codepages '", "'")), TableWords());
    EXPECT_NE(fish.find("-l from -x -a \"auto $codepages\""), std::string::npos);
    EXPECT_NE(fish.find("-l to -x -a \"$codepages\""), std::string::npos);
}

// A byte-order mark as the list prints it: "FF FE", or "none".
std::string MarkText(std::string_view mark)
{
    std::string text;
    for (const char c : mark) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned char>(c));
        text.append(text.empty() ? "" : " ").append(hex);
    }
    return text.empty() ? "none" : text;
}

// The list: a row for each code page of the table, in its order, with its number, name, aliases
// and byte-order mark; and each of those names, in any letter case, works in --from and --to.
TEST(CodePageTable, EveryNameTheListPrintsIsTakenByFromAndTo)
{
    const CliResult list = RunCli({"list"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(RunCli({"-l"}).out, list.out);
    EXPECT_EQ(RunCli({"--list"}).out, list.out);
    std::istringstream lines(list.out);
    std::string line;
    std::getline(lines, line); // the heading
    EXPECT_TRUE(line.starts_with("CODE PAGE")) << line;
    std::size_t row = 0;
    for (; std::getline(lines, line); ++row) {
        ASSERT_LT(row, CodePageTable().size()) << line;
        const CodePageRow& expected = CodePageTable()[row];
        std::istringstream cells(line);
        std::string number, name;
        cells >> number >> name;
        EXPECT_EQ(number, std::to_string(static_cast<int>(expected.codePage)));
        EXPECT_EQ(name, expected.name);
        std::vector<std::string> names = {number, name};
        for (const std::string_view alias : expected.aliases) {
            EXPECT_NE(line.find(alias), std::string::npos) << line;
            names.emplace_back(alias);
        }
        EXPECT_TRUE(line.ends_with(MarkText(expected.byteOrderMark))) << line;
        const std::string text = EncodeAll(expected.codePage, u"a\r\n");
        for (std::string typed : names) {
            for (const bool upper : {false, true}) {
                if (upper)
                    std::transform(typed.begin(), typed.end(), typed.begin(),
                                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
                const CliResult run = RunCli({"code", "--from", typed, "--to", typed, "-", "-"}, text);
                EXPECT_EQ(run.exitCode, 0) << typed << ": " << run.err;
                EXPECT_EQ(run.out, std::string(expected.byteOrderMark) + text) << typed;
            }
        }
    }
    EXPECT_EQ(row, CodePageTable().size());
}

// An unknown code page is bad usage: the message names what was typed and points at the list.
TEST(CodePageTable, AnUnknownNameSaysSoAndPointsAtTheList)
{
    for (const std::string option : {"--from", "--to"}) {
        for (const std::string typed : {"utf-9", "euc", "437", "sjis2", "AUTO"}) {
            const CliResult run =
                RunCli(option == "--from" ? std::vector<std::string> {"code", "--from", typed, "--to", "932", "-", "-"}
                                          : std::vector<std::string> {"code", "--from", "932", "--to", typed, "-", "-"},
                       "a");
            EXPECT_EQ(run.exitCode, 2) << typed;
            EXPECT_NE(run.err.find(option + ": unknown code page \"" + typed + "\""), std::string::npos) << run.err;
            EXPECT_NE(run.err.find("karvo-cli list"), std::string::npos) << run.err;
            EXPECT_EQ(run.out, "");
        }
    }
}

TEST(CodePageTable, TheManualPageAndTheReadmeListEach)
{
    // The manual's section of code pages, up to the next section: an entry ".B number" each.
    std::istringstream section(Between(SourceFile("docs/man/karvo-cli.1"), "\n.SH CODE PAGES\n", "\n.SH "));
    Numbers listed;
    for (std::string line; std::getline(section, line);) {
        if (line.starts_with(".B "))
            listed.insert(line.substr(3));
    }
    EXPECT_EQ(listed, TableNumbers());
    // The README's line on --from and --to.
    EXPECT_EQ(NumbersIn(Between(Between(SourceFile("README.md"), "--from CP --to CP", "\n"), "#", "\n")),
              TableNumbers());
}

} // namespace
} // namespace karvo::test
