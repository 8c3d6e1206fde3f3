// Every code page of the table is offered wherever karvo-cli's code pages are listed for people:
// in its help, the three shell completions, the manual page and the README, and nothing there
// names a code page the table lacks. A code page added to the table fails here until each of them
// lists it.

#include "CliRunner.h"
#include "engine/codec/CodePages.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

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
    EXPECT_EQ(NumbersIn(BashOffers("karvo-cli code --from ''")), TableNumbers());
    EXPECT_EQ(NumbersIn(BashOffers("karvo-cli code --to ''")), TableNumbers());
    EXPECT_EQ(NumbersIn(Between(SourceFile("completion/_karvo-cli"), "codepages=(", ")")), TableNumbers());
    const std::string fish = SourceFile("completion/karvo-cli.fish");
    EXPECT_EQ(NumbersIn(Between(fish, "-l from -x -a '", "'")), TableNumbers());
    EXPECT_EQ(NumbersIn(Between(fish, "-l to -x -a '", "'")), TableNumbers());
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
