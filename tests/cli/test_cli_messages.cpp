// karvo-cli's messages in the user's language: English under C and English locales, the window's
// own Japanese under Japanese ones (or LANGUAGE=ja), the system's reasons in the same language,
// each failure as "karvo-cli: PATH: what failed: why" in English.

#include "CliRunner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <locale.h>

namespace karvo::test {
namespace {

using Args = std::vector<std::string>;

// How the user's variables are set, and what karvo-cli should speak under them.
struct Language {
    const char* name;
    Locale variables;
    bool japanese;
    const char* reasons; // the locale whose C library words the system's reasons
    const char* needs;   // the locale that must exist for the case, or nullptr
};

const Language kLanguages[] = {
    {"LANG=C", {"LANG=C"}, false, "C", nullptr},
    {"LANG=en_US.UTF-8", {"LANG=en_US.UTF-8"}, false, "en_US.UTF-8", "en_US.UTF-8"},
    {"LANG=ja_JP.UTF-8", {"LANG=ja_JP.UTF-8"}, true, "ja_JP.UTF-8", "ja_JP.UTF-8"},
    {"LANGUAGE=ja, LANG=en_US.UTF-8", {"LANG=en_US.UTF-8", "LANGUAGE=ja"}, true, "ja_JP.UTF-8", "en_US.UTF-8"},
    {"LC_MESSAGES=ja_JP.UTF-8, LANG=en_US.UTF-8",
     {"LANG=en_US.UTF-8", "LC_MESSAGES=ja_JP.UTF-8"},
     true,
     "ja_JP.UTF-8",
     "ja_JP.UTF-8"},
    {"LC_ALL=en_US.UTF-8, LANG=ja_JP.UTF-8",
     {"LANG=ja_JP.UTF-8", "LC_ALL=en_US.UTF-8"},
     false,
     "en_US.UTF-8",
     "en_US.UTF-8"},
    // gettext's rule: the C locale speaks as it is written, whatever LANGUAGE asks for.
    {"LANGUAGE=ja, LANG=C", {"LANG=C", "LANGUAGE=ja"}, false, "C", nullptr},
};

// The C library's reason for `error` in `locale`, as karvo-cli cuts it (no final ".").
std::string Reason(int error, const char* locale)
{
    const locale_t l = ::newlocale(LC_ALL_MASK, locale, locale_t {});
    if (l == locale_t {})
        throw std::runtime_error(std::string("no locale ") + locale);
    std::string text = ::strerror_l(error, l);
    ::freelocale(l);
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return text;
}

class CliMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFileBytes(dir / "in.txt", "\x82\xA0\r\n");
        WriteFileBytes(dir / "lossy.txt", "a\r\nb\xE3\x80\x9C\r\n");
    }
    // A name that exists but that no one can open as a file: a listening socket.
    std::string MakeSocket()
    {
        const std::string path = dir / "socket";
        socket_.emplace(path);
        return path;
    }

    TempDir dir;

private:
    std::optional<ListeningSocket> socket_;
};

TEST_F(CliMessages, EachFailureInTheUsersLanguage)
{
    MakeSocket();
    struct Failure {
        const char* kind;
        Args args;
        int exitCode;
        // The whole of standard error, or (with `firstLine`) its first line, with the system's
        // reasons in the locale given.
        std::string (*english)(const char* reasons);
        std::string (*japanese)(const char* reasons);
        bool firstLine = false;
    };
    const Failure failures[] = {
        {"missing input",
         {"code", "--item", "5", "missing.txt", "out.txt"},
         1,
         [](const char* r) { return "karvo-cli: missing.txt: " + Reason(ENOENT, r) + "\n"; },
         [](const char* r) { return "karvo-cli: missing.txt: " + Reason(ENOENT, r) + "\n"; }},
        {"unreadable input",
         {"code", "--item", "5", "socket", "out.txt"},
         1,
         [](const char* r) { return "karvo-cli: socket: cannot open: " + Reason(ENXIO, r) + "\n"; },
         [](const char* r) { return "karvo-cli: ファイル socket は開けません。 " + Reason(ENXIO, r) + " \n"; }},
        {"output folder missing",
         {"tab", "in.txt", "nowhere/out.txt"},
         1,
         [](const char* r) { return "karvo-cli: nowhere/out.txt: cannot create: " + Reason(ENOENT, r) + "\n"; },
         [](const char* r) {
             return "karvo-cli: ファイル \"nowhere/out.txt\" を作成できません。" + Reason(ENOENT, r) + "\n";
         }},
        {"-o folder missing",
         {"code", "--item", "5", "-o", "nowhere", "in.txt"},
         1,
         [](const char* r) {
             return "karvo-cli: nowhere: cannot convert into this folder: " + Reason(ENOENT, r) + "\n";
         },
         [](const char* r) {
             return "karvo-cli: nowhere: このフォルダーには変換できません。" + Reason(ENOENT, r) + "\n";
         }},
        {"write error on a full device",
         {"code", "--item", "5", "in.txt", "/dev/full"},
         1,
         [](const char* r) { return "karvo-cli: /dev/full: cannot write: " + Reason(ENOSPC, r) + "\n"; },
         [](const char* r) {
             return "karvo-cli: ストリームへの書き込みエラー \"/dev/full\"。" + Reason(ENOSPC, r) + "\n";
         }},
        {"bad code page name",
         {"code", "--from", "sjjs", "--to", "utf8", "in.txt", "out.txt"},
         2,
         [](const char*) -> std::string {
             return "karvo-cli: --from: unknown code page \"sjjs\"; 'karvo-cli list' shows the code pages and their "
                    "names\n";
         },
         [](const char*) -> std::string {
             return "karvo-cli: --from: 不明なコード ページ \"sjjs\" です。コード ページとその名前は 'karvo-cli list' "
                    "で表示されます\n";
         },
         true},
        {"a value out of range",
         {"code", "--item", "7", "in.txt", "out.txt"},
         2,
         [](const char*) -> std::string { return "karvo-cli: --item: 7 is not in the range -1 to 5\n"; },
         [](const char*) -> std::string { return "karvo-cli: --item: 7 は -1 から 5 の範囲にありません\n"; },
         true},
        {"loss report",
         {"code", "--from", "65001", "--to", "932", "lossy.txt", "out.txt"},
         0,
         [](const char*) -> std::string {
             return "karvo-cli: 1 character could not be written in Shift-JIS and became \"?\"\n"
                    "  line 2: U+301C \xE3\x80\x9C -> ?\n";
         },
         [](const char*) -> std::string {
             return "karvo-cli: 1 文字を Shift-JIS で書けないため \"?\" にしました\n"
                    "  2 行目: U+301C \xE3\x80\x9C -> ?\n";
         }},
        {"strict refusal",
         {"code", "--strict", "--from", "65001", "--to", "932", "lossy.txt", "strict.txt"},
         1,
         [](const char*) -> std::string {
             return "karvo-cli: 1 character could not be written in Shift-JIS and became \"?\"\n"
                    "  line 2: U+301C \xE3\x80\x9C -> ?\n"
                    "karvo-cli: strict.txt: not written (--strict)\n";
         },
         [](const char*) -> std::string {
             return "karvo-cli: 1 文字を Shift-JIS で書けないため \"?\" にしました\n"
                    "  2 行目: U+301C \xE3\x80\x9C -> ?\n"
                    "karvo-cli: strict.txt: 文字が失われるため出力しませんでした (--strict)\n";
         }},
    };
    std::string skipped;
    for (const Language& language : kLanguages) {
        if (language.needs != nullptr && !HasLocale(language.needs)) {
            skipped += std::string(" ") + language.name + ";";
            continue;
        }
        for (const Failure& f : failures) {
            SCOPED_TRACE(std::string(language.name) + ", " + f.kind);
            const CliResult r = RunCli(f.args, {}, dir.Path(), language.variables);
            EXPECT_EQ(r.exitCode, f.exitCode);
            const std::string said = f.firstLine ? r.err.substr(0, r.err.find('\n') + 1) : r.err;
            EXPECT_EQ(said, (language.japanese ? f.japanese : f.english)(language.reasons));
        }
    }
    if (!skipped.empty())
        GTEST_SKIP() << "not run, their locales missing (bash scripts/setup.sh makes them):" << skipped;
}

// The system's reasons are the C library's in the user's language, not English in any: where the
// library speaks Japanese (libc-l10n), so do they.
TEST_F(CliMessages, TheSystemsReasonSpeaksTheUsersLanguage)
{
    if (!HasLocale("ja_JP.UTF-8"))
        GTEST_SKIP() << "the locale ja_JP.UTF-8 is missing (bash scripts/setup.sh makes it)";
    if (Reason(ENOENT, "ja_JP.UTF-8") == Reason(ENOENT, "C"))
        GTEST_SKIP() << "the C library has no Japanese reasons here (Debian's libc-l10n)";
    const CliResult r =
        RunCli({"code", "--item", "5", "in.txt", "nowhere/out.txt"}, {}, dir.Path(), {"LANG=ja_JP.UTF-8"});
    EXPECT_EQ(r.err.find("No such file"), std::string::npos) << r.err;
}

// What goes to standard output in words: detect's doubt and list's headings; and the usage.
TEST_F(CliMessages, WordsOnStandardOutputAndTheUsage)
{
    WriteFileBytes(dir / "short.txt", "\xA4\xA2\r\n"); // あ, or ､｢ in Shift-JIS
    for (const Language& language : kLanguages) {
        if (language.needs != nullptr && !HasLocale(language.needs))
            continue; // skipped and said by the test above
        SCOPED_TRACE(language.name);
        const CliResult detect = RunCli({"detect", "short.txt"}, {}, dir.Path(), language.variables);
        EXPECT_EQ(detect.out, language.japanese ? "short.txt: 932 Shift-JIS (不確か: 51932 EUC-JP としても読めます)\n"
                                                : "short.txt: 932 Shift-JIS (uncertain: 51932 EUC-JP reads it too)\n");
        const CliResult list = RunCli({"list"}, {}, dir.Path(), language.variables);
        const std::string heading = list.out.substr(0, list.out.find('\n'));
        // The columns line up on a terminal: each Japanese character takes two.
        EXPECT_EQ(heading, language.japanese ? "コード ページ  名前          別名                                    "
                                               "    バイト順マーク"
                                             : "CODE PAGE  NAME          ALIASES                                    "
                                               " BYTE-ORDER MARK");
        EXPECT_NE(list.out.find(language.japanese ? "  なし\n" : "  none\n"), std::string::npos);
        const CliResult usage = RunCli({"code", "in.txt"}, {}, dir.Path(), language.variables);
        EXPECT_EQ(usage.exitCode, 2);
        EXPECT_NE(usage.err.find(language.japanese ? "\n使い方: karvo-cli tab " : "\nUsage: karvo-cli tab "),
                  std::string::npos)
            << usage.err;
        EXPECT_TRUE(usage.err.ends_with(language.japanese ? "詳しくは 'karvo-cli --help' を実行してください。\n"
                                                          : "Run 'karvo-cli --help' for more information.\n"))
            << usage.err;
    }
}

} // namespace
} // namespace karvo::test
