// karvo-cli: the two conversions of the window, for scripts and for files too big to handle by hand.
//
//   karvo-cli tab [--sort] [--merge] [--from CP|auto] [--strict] [-q] [INPUT OUTPUT]
//   karvo-cli tab [--sort] [--merge] [--from CP|auto] [--strict] [-q] -o DIR FILE...
//   karvo-cli code --item N [--strict] [-q] [INPUT OUTPUT]
//   karvo-cli code --from CP|auto --to CP [--eol crlf|lf|keep] [--bom|--no-bom] [--strict] [-q] [INPUT OUTPUT]
//   karvo-cli code ... -o DIR FILE...
//   karvo-cli detect [FILE...]
//   karvo-cli list | -l
//
// "-" as INPUT reads standard input, as OUTPUT writes standard output; without either, tab and
// code read standard input and write standard output, and detect reads standard input. Success is
// silent (exit 0) unless characters were lost, which is reported on stderr; a failure prints its
// message on stderr (exit 1); bad usage prints the usage (exit 2); SIGINT, SIGTERM and SIGHUP stop
// the work, put an output file that was being saved back as it was, and exit with 128 + the
// signal's number. Every message is in the user's language (cli/Words.h).

#include "cli/FailureText.h"
#include "cli/LossMessage.h"
#include "cli/StdStreams.h"
#include "cli/TerminalProgress.h"
#include "cli/UsageText.h"
#include "cli/Words.h"
#include "engine/Conversions.h"
#include "engine/codec/CodePage.h"
#include "engine/codec/CodePages.h"
#include "engine/io/Exceptions.h"
#include "engine/io/FileIo.h"
#include "engine/io/HeapTuning.h"
#include "engine/io/Stop.h"
#include "settings/ConversionChoices.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <wchar.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace karvo;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr const char* kStdio = "-";

constexpr const char* kUsage =
    // TRANSLATORS: the commands and options stay as they are; the lines below the first are indented
    // to line up with the first one's "karvo-cli"
    cli::N_("Usage: karvo-cli tab [--sort] [--merge] [--from CP|auto] [--strict] [-q] [INPUT OUTPUT]\n"
            "       karvo-cli code --item N [--strict] [-q] [INPUT OUTPUT]\n"
            "       karvo-cli code --from CP|auto --to CP [--eol crlf|lf|keep] [--bom|--no-bom] [--strict] [-q]\n"
            "                      [INPUT OUTPUT]\n"
            "       karvo-cli tab|code ... -o DIR FILE...\n"
            "       karvo-cli detect [FILE...]\n"
            "       karvo-cli list | -l\n"
            "       karvo-cli --help | --version\n");

// Bad usage of our own finding, worded in the user's language.
class BadUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What is chosen for every file of a run.
struct Job {
    bool tab = false;
    bool sort = false;
    bool merge = false;
    std::optional<CodePage> from; // none: guessed for each input (--from auto)
    CodePage to = CodePage::ShiftJis;
    DictionarySource tabSource; // tab's --from
    CodeOptions codeOptions;    // code's --eol, --bom and --no-bom
    bool strict = false;
    bool quiet = false;
};

// ---- ending on a signal ----------------------------------------------------------------------
// SIGINT, SIGTERM and SIGHUP end the run with 128 + the signal's number and one line on stderr.
// With no save under way that happens in the handler itself; with one, the work is asked to stop,
// the save puts its target back, and the line follows from there.

constexpr std::pair<int, const char*> kStopSignals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};

std::atomic<int> g_stopSignal {0};
// The lines a signal ends the run with, made before one may come: a handler cannot build them.
std::vector<std::string> g_stopLines;

const std::string& StopLine(int signalNumber)
{
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        if (kStopSignals[i].first == signalNumber)
            return g_stopLines[i];
    return g_stopLines.front();
}

extern "C" void OnStopSignal(int signalNumber)
{
    int none = 0;
    // The first signal decides; later ones change nothing while the target is put back.
    if (!g_stopSignal.compare_exchange_strong(none, signalNumber))
        return;
    if (EndNowOrStop()) {
        const std::string& line = StopLine(signalNumber);
        [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
        ::_exit(128 + signalNumber);
    }
}

void EndOnStopSignals()
{
    PrepareStopRequests();
    // On a terminal the line first clears a progress line that may stand there.
    const std::string clear = ::isatty(STDERR_FILENO) == 1 ? "\r\x1b[K" : "";
    for (const auto& [number, name] : kStopSignals)
        g_stopLines.push_back(clear + "karvo-cli: " + cli::FailureText(Cancelled()) + " (" + name + ")\n");
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a wait in the kernel ends, so that the work sees the stop
    for (const auto& [number, name] : kStopSignals)
        ::sigaction(number, &action, nullptr);
}

// The exit status once a signal has asked the run to stop, its line said; 0 when none has.
int EndedBySignal()
{
    const int signalNumber = g_stopSignal.load();
    if (signalNumber == 0)
        return 0;
    const std::string& line = StopLine(signalNumber);
    std::cerr.flush();
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
    return 128 + signalNumber;
}

// The window ends silently on a missing input; a script needs to hear about it.
int ReportMissingInput(const std::string& name, InputStatus status)
{
    cli::Say(cli::MissingText(name, status == InputStatus::Directory));
    return kExitFailure;
}

// "932 Shift-JIS".
std::string Named(CodePage codePage)
{
    return std::to_string(static_cast<int>(codePage)) + ' ' + std::string(CodePageName(codePage));
}

// On a terminal, says which code page `--from auto` took.
void Announce(const std::string& input, CodePage codePage)
{
    if (::isatty(STDERR_FILENO) == 1)
        // TRANSLATORS: %s: the input file; %s: its code page, as "932 Shift-JIS"
        cli::Say(cli::Printf(cli::_("%s: read as %s"), input.c_str(), Named(codePage).c_str()));
}

// "-" is standard input; failures to read it name /dev/stdin.
ConversionInput InputOf(const std::string& input)
{
    if (input == kStdio)
        return {cli::kStdinName, STDIN_FILENO};
    return {input};
}

// "-" is standard output. Into a file, a pipe or a terminal, writing takes work of its own (the
// copy into the page cache, the process reading); into a device such as /dev/null next to none.
ConversionOutput OutputOf(const std::string& output)
{
    if (output == kStdio) {
        struct stat st {};
        const bool light = ::fstat(STDOUT_FILENO, &st) == 0 && S_ISCHR(st.st_mode) && ::isatty(STDOUT_FILENO) == 0;
        return {{}, [](std::string_view bytes) { cli::WriteAll(STDOUT_FILENO, bytes); }, light};
    }
    return {output, {}};
}

// One input to one output; the exit status. `label` names the input in messages when there are
// several; with a `batch`, an output file is flushed and named when the batch is finished.
int RunOne(const Job& job, const std::string& input, const std::string& output, const std::string& label,
           SaveBatch* batch = nullptr)
{
    cli::TerminalProgress progress;
    LossReport loss;
    loss.strict = job.strict;
    const std::string prefix = "karvo-cli: " + (label.empty() ? std::string() : label + ": ");
    try {
        const ConversionInput in = InputOf(input);
        ConversionOutput out = OutputOf(output);
        out.batch = batch;
        const ConversionResult result =
            job.tab ? ConvertDictionary(in, out, job.sort, job.merge, progress.Callback(), &loss, job.tabSource,
                                        [&input](CodePage guessed) { Announce(input, guessed); })
                    : ConvertCode(
                          in, out, job.from, job.to, progress.Callback(), &loss,
                          [&input](CodePage guessed) { Announce(input, guessed); }, job.codeOptions);
        if (result.input != InputStatus::Found)
            return ReportMissingInput(input, result.input);
        if (loss.Any() && !job.quiet) {
            progress.Clear();
            std::cerr << cli::LossMessage(loss, prefix);
        }
        return 0;
    } catch (const EUncertainCodePage& e) {
        progress.Clear();
        // TRANSLATORS: %s: the input file; %s and %s: two code pages, as "932 Shift-JIS"
        cli::Say(cli::Printf(cli::_("%s: %s or %s? Both read it, into different text; name its code page "
                                    "with --from"),
                             input.c_str(), Named(static_cast<CodePage>(e.guess)).c_str(),
                             Named(static_cast<CodePage>(e.rival)).c_str()));
        return kExitFailure;
    } catch (const ELossError&) {
        progress.Clear();
        std::cerr << cli::LossMessage(loss, prefix);
        if (output == kStdio)
            cli::Say(cli::_("nothing written (--strict)"));
        else
            // TRANSLATORS: %s: the output file, which --strict kept from being written
            cli::Say(cli::Printf(cli::_("%s: not written (--strict)"), output.c_str()));
        return kExitFailure;
    } catch (const std::exception& e) {
        progress.Clear();
        // Stopped by a signal: the target is back as it was, and the signal's line says so.
        if (StopRequested() && g_stopSignal.load() != 0)
            return EndedBySignal();
        cli::Say(cli::FailureText(e));
        return kExitFailure;
    }
}

// The names of the inputs whose outputs in DIR would be one file (by name, or one file under
// two names), grouped by that output; empty when each has its own.
std::vector<std::vector<std::string>> SharedOutputs(const std::vector<std::string>& inputs, const std::string& dir)
{
    std::map<std::string, std::vector<std::string>> byName;
    std::map<std::pair<dev_t, ino_t>, std::vector<std::string>> byFile;
    for (const std::string& input : inputs) {
        const std::string output = (std::filesystem::path(dir) / std::filesystem::path(input).filename()).string();
        byName[output].push_back(input);
    }
    std::vector<std::vector<std::string>> shared;
    for (auto& [output, names] : byName) {
        struct stat st {};
        if (names.size() > 1)
            shared.push_back(names);
        else if (::stat(output.c_str(), &st) == 0)
            byFile[{st.st_dev, st.st_ino}].push_back(names.front());
    }
    for (auto& [file, names] : byFile)
        if (names.size() > 1)
            shared.push_back(names);
    return shared;
}

// Each input into DIR under its own name; a failure is reported and the rest go on.
int RunMany(const Job& job, const std::vector<std::string>& inputs, const std::string& dir)
{
    struct stat st {};
    if (const int error = ::stat(dir.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR; error != 0) {
        // TRANSLATORS: %s: the folder given with -o; %s: the system's reason (strerror)
        cli::Say(cli::Printf(cli::_("%s: cannot convert into this folder: %s"), dir.c_str(),
                             SysErrorMessage(error).c_str()));
        return kExitFailure;
    }
    // Each would overwrite the one before it: refused before any is converted.
    if (const auto shared = SharedOutputs(inputs, dir); !shared.empty()) {
        for (const std::vector<std::string>& names : shared) {
            std::string list;
            for (const std::string& name : names)
                list += (list.empty() ? "\"" : ", \"") + name + '"';
            // TRANSLATORS: %s: the folder given with -o; %s: the inputs, as "a/x.txt", "b/x.txt"
            const char* format = cli::_("%s: these inputs would write the same output: %s");
            cli::Say(cli::Printf(format, dir.c_str(), list.c_str()));
        }
        return kExitUsage;
    }
    // The outputs are flushed to disk together, once all are written, and only then take their
    // names; a signal before that leaves every target as it was.
    SaveBatch batch;
    int status = 0;
    for (const std::string& input : inputs) {
        const std::string output = (std::filesystem::path(dir) / std::filesystem::path(input).filename()).string();
        const int one = RunOne(job, input, output, input, &batch);
        if (one > kExitUsage)
            return one; // a signal ends the whole run
        if (one != 0)
            status = kExitFailure;
    }
    try {
        for (const std::exception_ptr& failure : batch.Finish()) {
            status = kExitFailure;
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                std::cerr << "karvo-cli: " << e.what() << '\n';
            }
        }
    } catch (const std::exception& e) {
        if (StopRequested() && g_stopSignal.load() != 0)
            return EndedBySignal();
        std::cerr << "karvo-cli: " << e.what() << '\n';
        return kExitFailure;
    }
    return status;
}

// "FILE: <code page> <name>" for each file, and when the guess is uncertain, its rival.
int RunDetect(const std::vector<std::string>& files)
{
    int status = 0;
    for (const std::string& file : files) {
        try {
            const DetectionResult detected = DetectInputCodePage(InputOf(file));
            if (detected.input != InputStatus::Found) {
                status = ReportMissingInput(file, detected.input);
                continue;
            }
            std::cout << file << ": ";
            if (detected.certain)
                std::cout << Named(detected.codePage) << '\n';
            else
                // TRANSLATORS: %s: the code page taken, as "932 Shift-JIS"; %s: another that reads the file as well
                std::cout << cli::Printf(cli::_("%s (uncertain: %s reads it too)"), Named(detected.codePage).c_str(),
                                         Named(*detected.rival).c_str())
                          << '\n';
        } catch (const std::exception& e) {
            std::cout.flush();
            cli::Say(cli::FailureText(e));
            status = kExitFailure;
        }
    }
    return status;
}

// The table of code pages, a row each: number, name, aliases, byte-order mark.
int RunList()
{
    const auto aliasesOf = [](const CodePageRow& row) {
        std::string aliases;
        for (const std::string_view alias : row.aliases)
            aliases.append(aliases.empty() ? "" : ", ").append(alias);
        return aliases;
    };
    const auto markOf = [](const CodePageRow& row) {
        static const char kHex[] = "0123456789ABCDEF";
        std::string mark;
        for (const char c : row.byteOrderMark) {
            const auto b = static_cast<unsigned char>(c);
            if (!mark.empty())
                mark += ' ';
            mark += kHex[b >> 4];
            mark += kHex[b & 0xF];
        }
        // TRANSLATORS: in the list of code pages, a code page without a byte-order mark
        return mark.empty() ? std::string(cli::_("none")) : mark;
    };
    // TRANSLATORS: the headings of the list of code pages' columns
    const std::string header[] = {cli::_("CODE PAGE"), cli::_("NAME"), cli::_("ALIASES"), cli::_("BYTE-ORDER MARK")};
    std::vector<std::array<std::string, 4>> rows;
    for (const CodePageRow& row : CodePageTable())
        rows.push_back(
            {std::to_string(static_cast<int>(row.codePage)), std::string(row.name), aliasesOf(row), markOf(row)});
    // The columns a text takes on a terminal: a Japanese heading's characters take two each.
    const auto columns = [](const std::string& text) {
        std::wstring wide(text.size(), L'\0');
        const std::size_t n = std::mbstowcs(wide.data(), text.c_str(), wide.size());
        const int shown = n == static_cast<std::size_t>(-1) ? -1 : ::wcswidth(wide.c_str(), n);
        return shown < 0 ? text.size() : static_cast<std::size_t>(shown);
    };
    std::size_t width[3] = {columns(header[0]), columns(header[1]), columns(header[2])};
    for (const auto& row : rows)
        for (std::size_t i = 0; i < 3; ++i)
            width[i] = std::max(width[i], columns(row[i]));
    const auto print = [&](const std::string(&cells)[4]) {
        for (std::size_t i = 0; i < 3; ++i)
            std::cout << cells[i] << std::string(width[i] - columns(cells[i]) + 2, ' ');
        std::cout << cells[3] << '\n';
    };
    print(header);
    for (const auto& row : rows) {
        const std::string cells[4] = {row[0], row[1], row[2], row[3]};
        print(cells);
    }
    return 0;
}

// Takes a code page by its number or any of its names, letter case ignored; "auto" too when
// `orAuto`. Anything else is refused with the text and where the names are listed.
CLI::Validator CodePageChoice(bool orAuto)
{
    return CLI::Validator(
        [orAuto](std::string& text) -> std::string {
            if ((orAuto && text == "auto") || FindCodePageNamed(text) != nullptr)
                return {};
            // TRANSLATORS: %s: what was given for a code page
            return cli::Printf(cli::_("unknown code page \"%s\"; 'karvo-cli list' shows the code pages and their "
                                      "names"),
                               text.c_str());
        },
        ""); // the options' type names say what they take
}

// Takes crlf, lf or keep for --eol.
CLI::Validator LineEndChoice()
{
    return CLI::Validator(
        [](std::string& text) -> std::string {
            if (text == "crlf" || text == "lf" || text == "keep")
                return {};
            // TRANSLATORS: %s: what was given for --eol; crlf, lf and keep stay as they are
            return cli::Printf(cli::_("\"%s\" is none of crlf, lf and keep"), text.c_str());
        },
        "");
}

// "1200 UTF-16LE, 1201 UTF-16BE, ...": the code pages of the table, as the help lists them.
std::string CodePageList()
{
    std::string list;
    for (const CodePageRow& row : CodePageTable())
        list +=
            (list.empty() ? "" : ", ") + std::to_string(static_cast<int>(row.codePage)) + ' ' + std::string(row.name);
    return list;
}

// "0 UTF16 to Shift-Jis, 1 UTF16 to Jis, ...": the window's conversions by their item.
std::string ItemList()
{
    std::string list;
    for (std::size_t item = 0; item < std::size(kConversionItems); ++item)
        list += (list.empty() ? "" : ", ") + std::to_string(item) + ' ' + std::string(kConversionItems[item].caption);
    return list;
}

// Says what was wrong with the command line and how it is used; the exit status of bad usage.
int ExitOnBadUsage(const std::string& what)
{
    cli::Say(what);
    std::cerr << cli::_(kUsage) << cli::_("Run 'karvo-cli --help' for more information.") << '\n';
    return kExitUsage;
}

} // namespace

int main(int argc, char** argv)
{
    // Files of hundreds of megabytes: this program wants the heap tuned for them.
    karvo::heap::EnableTuning();
    // Before the lines a signal ends the run with are made.
    cli::UseUsersLanguage();
    // Before any thread is started, so that every thread has the handler.
    EndOnStopSignals();
    karvo::SetSaveNotices([](const karvo::SaveNotice& notice) { cli::Say(cli::SaveNoticeWords(notice)); });
    CLI::App app {"Converts Japanese dictionary and text files.", "karvo-cli"};
    app.set_version_flag("--version", "karvo-cli " KARVO_VERSION, "Print the version and exit");
    app.set_help_flag("-h,--help", "Print this help and exit");
    app.require_subcommand(0, 1); // -l alone lists the code pages
    bool listFlag = false;
    app.add_flag("-l,--list", listFlag, "List the code pages, as the command list does, and exit");
    app.footer("Without INPUT and OUTPUT, tab and code read standard input and write standard output;\n"
               "INPUT \"-\" reads standard input, OUTPUT \"-\" writes standard output.\n"
               "Characters lost on the way (written as \"?\", written by best fit, malformed input) are\n"
               "reported on stderr with their first lines; --strict makes that a failure.\n"
               "Exit status: 0 success, 1 failure (message on stderr), 2 bad usage.");

    Job job;
    std::vector<std::string> files;
    std::string outputDir;
    const auto addCommon = [&](CLI::App* command, const char* filesHelp) {
        command->add_flag("--strict", job.strict,
                          "Fail if any character is lost: the output is then not written (exit 1)");
        command->add_flag("-q,--quiet", job.quiet, "Do not report lost characters (failures are still reported)");
        command
            ->add_option("-o,--output-dir", outputDir,
                         "Convert each FILE into DIR under its own name; a failure does not stop the others")
            ->type_name("DIR");
        command->add_option("FILES", files, filesHelp);
    };

    CLI::App* tab = app.add_subcommand("tab", "Write a tab-separated word list as \"headword /// translation\" "
                                              "lines in Shift-JIS, optionally sorted and merged");
    tab->add_flag("--sort", job.sort, "Sort the lines in Windows' Japanese order, letter case ignored");
    tab->add_flag("--merge", job.merge,
                  "Merge each run of lines with one headword into one line, "
                  "its distinct translations joined by \",\"");
    std::string tabFrom;
    CLI::Option* tabFromOption =
        tab->add_option("--from", tabFrom,
                        "Code page of the word list, by number or name as for code, or auto to guess it as code "
                        "does; without it, its byte-order mark decides UTF-8/UTF-16, else Shift-JIS")
            ->check(CodePageChoice(true))
            ->type_name("CP|auto");
    addCommon(tab, "INPUT OUTPUT: the word list and the file to write (replaced); without them standard input "
                   "and output; with -o, the word lists");

    CLI::App* code = app.add_subcommand("code", "Convert a text file between UTF-16, UTF-8, Shift-JIS, JIS and EUC-JP");
    int item = 0;
    std::string from;
    std::string to;
    CLI::Option* itemOption = code->add_option("--item", item, "The window's conversion: " + ItemList() + ", -1 as 0")
                                  ->check(CLI::Range(-1, static_cast<int>(std::size(kConversionItems)) - 1));
    CLI::Option* fromOption =
        code->add_option("--from", from,
                         "Source code page, by number or name (karvo-cli list): " + CodePageList() +
                             "; auto: guessed for each input (byte-order mark, JIS escapes, valid UTF-8, else "
                             "51932 or 932, whichever the bytes are)")
            ->check(CodePageChoice(true))
            ->type_name("CP|auto");
    CLI::Option* toOption =
        code->add_option("--to", to, "Target code page, as --from")->check(CodePageChoice(false))->type_name("CP");
    std::string eol = "crlf";
    CLI::Option* eolOption =
        code->add_option("--eol", eol,
                         "Line ends written: crlf (the default, as the window writes them: CR LF after every line, "
                         "the last one included), lf (LF after every line, the last one included) or keep (each "
                         "as it came, CR LF, LF or CR, and none added to a last line without one)")
            ->check(LineEndChoice())
            ->type_name("crlf|lf|keep");
    bool bom = false;
    bool noBom = false;
    CLI::Option* bomOption = code->add_flag(
        "--bom", bom, "Write the target's byte-order mark where it has one (UTF-8, UTF-16): the default");
    CLI::Option* noBomOption = code->add_flag("--no-bom", noBom, "Write no byte-order mark");
    bomOption->excludes(noBomOption);
    itemOption->excludes(fromOption)
        ->excludes(toOption)
        ->excludes(eolOption)
        ->excludes(bomOption)
        ->excludes(noBomOption);
    fromOption->needs(toOption);
    toOption->needs(fromOption);
    addCommon(code, "INPUT OUTPUT: the text file to read and the file to write (replaced); without them standard "
                    "input and output; with -o, the text files");

    CLI::App* detect = app.add_subcommand("detect", "Print the code page that --from auto takes for each file");
    std::vector<std::string> detectFiles;
    detect->add_option("FILE", detectFiles, "Files to look at; none or \"-\": standard input");

    CLI::App* list = app.add_subcommand("list", "List the code pages: number, name, aliases, byte-order mark");

    try {
        app.parse(argc, argv);
        if (listFlag && !app.get_subcommands().empty())
            throw BadUsage(cli::_("--list takes no command"));
        if (!listFlag && app.get_subcommands().empty())
            throw BadUsage(cli::_("a command is required: tab, code, detect or list"));
        if (code->parsed() && itemOption->count() == 0 && fromOption->count() == 0)
            throw BadUsage(cli::_("code needs --item, or --from and --to"));
        if (code->parsed() || tab->parsed()) {
            if (outputDir.empty() && !files.empty() && files.size() != 2)
                throw BadUsage(cli::_("give INPUT and OUTPUT, neither (standard input to standard output), or -o "
                                      "DIR and the files"));
            if (!outputDir.empty() && files.empty())
                throw BadUsage(cli::_("-o DIR needs the files to convert into it"));
            for (const std::string& file : files)
                if (!outputDir.empty() && file == kStdio)
                    throw BadUsage(cli::_("\"-\" cannot be converted into a folder (-o)"));
        }
    } catch (const CLI::Success& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return ExitOnBadUsage(cli::UsageText(e));
    } catch (const BadUsage& e) {
        return ExitOnBadUsage(e.what());
    }

    if (listFlag || list->parsed())
        return RunList();
    if (detect->parsed())
        return RunDetect(detectFiles.empty() ? std::vector<std::string> {kStdio} : detectFiles);
    job.tab = tab->parsed();
    if (job.tab && tabFromOption->count() != 0) {
        if (tabFrom == "auto")
            job.tabSource.guess = true;
        else
            job.tabSource.codePage = FindCodePageNamed(tabFrom)->codePage;
    }
    if (code->parsed()) {
        if (itemOption->count() != 0) {
            const CodePagePair pair = CodePagesForItem(item);
            job.from = pair.source;
            job.to = pair.target;
        } else {
            // Names the checks above let through, so none is missing here.
            if (from != "auto")
                job.from = FindCodePageNamed(from)->codePage;
            job.to = FindCodePageNamed(to)->codePage;
            job.codeOptions.lineEnds = eol == "lf" ? LineEnds::Lf : eol == "keep" ? LineEnds::Keep : LineEnds::CrLf;
            job.codeOptions.byteOrderMark = !noBom;
        }
    }
    // Without files, a filter: standard input to standard output.
    const int status = !outputDir.empty() ? RunMany(job, files, outputDir)
                       : files.empty()    ? RunOne(job, kStdio, kStdio, {})
                                          : RunOne(job, files[0], files[1], {});
    // A signal that came as the work ended still ends the run as a signal does.
    if (const int bySignal = status > kExitUsage ? status : EndedBySignal(); bySignal != 0)
        return bySignal;
    return status;
}
