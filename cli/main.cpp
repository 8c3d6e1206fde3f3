// karvo-cli: the two conversions of the window, for scripts and for files too big to handle by hand.
//
//   karvo-cli tab [--sort] [--merge] INPUT OUTPUT
//   karvo-cli code --item N INPUT OUTPUT
//   karvo-cli code --from CP --to CP INPUT OUTPUT
//
// "-" as INPUT reads standard input, as OUTPUT writes standard output. Success is silent (exit 0);
// a failure prints its message on stderr (exit 1); bad usage prints the usage (exit 2).

#include "cli/StdStreams.h"
#include "cli/TerminalProgress.h"
#include "engine/CodeConversion.h"
#include "engine/Exceptions.h"
#include "engine/FileIo.h"
#include "engine/HeapTuning.h"
#include "engine/InputFile.h"
#include "engine/StringList.h"
#include "engine/TabConversion.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <iostream>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace karvo;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr const char* kStdio = "-";

constexpr const char* kUsage = "Usage: karvo-cli tab [--sort] [--merge] INPUT OUTPUT\n"
                               "       karvo-cli code --item N INPUT OUTPUT\n"
                               "       karvo-cli code --from CP --to CP INPUT OUTPUT\n"
                               "       karvo-cli --help | --version\n";

// The window ends silently on a missing input; a script needs to hear about it.
int ReportMissingInput(const std::string& name)
{
    struct stat st {};
    if (::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        std::cerr << "karvo-cli: input is a directory, not a file: " << name << '\n';
    else
        std::cerr << "karvo-cli: input file does not exist: " << name << '\n';
    return kExitFailure;
}

int RunTab(const std::string& input, const std::string& output, bool sort, bool merge, cli::TerminalProgress& progress)
{
    TabConverter converter;
    if (input != kStdio && output != kStdio) {
        if (!converter.Convert(input, output, sort ? 0 : 1, merge ? 0 : 1, progress.Callback()))
            return ReportMissingInput(input);
        return 0;
    }
    if (input == kStdio) {
        converter.StrListTmp1.LoadFromBytes(cli::ReadAll(STDIN_FILENO, cli::kStdinName));
    } else {
        if (!FileExists(input))
            return ReportMissingInput(input);
        converter.StrListTmp1.LoadFromFile(input);
    }
    converter.ConvertLoadedLines(sort, merge, progress.Callback());
    if (output == kStdio)
        cli::WriteAll(STDOUT_FILENO, converter.StrListTmp3.SaveToBytes());
    else
        converter.StrListTmp3.SaveToFile(output);
    return 0;
}

int RunCode(const std::string& input, const std::string& output, int sourceCodePage, int targetCodePage,
            cli::TerminalProgress& progress)
{
    if (input != kStdio && output != kStdio) {
        if (!CodeConvert(input, output, sourceCodePage, targetCodePage, progress.Callback()))
            return ReportMissingInput(input);
        return 0;
    }
    // The same steps in the same order as between two files: check, encodings, open, create.
    if (input != kStdio && !FileExists(input))
        return ReportMissingInput(input);
    CodeStreamConverter converter(sourceCodePage, targetCodePage);

    InputFile in = input == kStdio ? InputFile::Borrow(STDIN_FILENO, cli::kStdinName) : InputFile::Open(input);
    if (output != kStdio)
        ReadInputFirstIfSaveRewritesIt(in.Descriptor(), in.Name(), output);

    std::optional<AtomicFile> file;
    if (output != kStdio)
        file.emplace(output);
    converter.Run(
        in.Descriptor(), in.Name(), in.Size(),
        [&file](std::string_view bytes) {
            if (file)
                file->Write(bytes);
            else
                cli::WriteAll(STDOUT_FILENO, bytes);
        },
        progress.Callback());
    if (file)
        file->Commit();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Files of hundreds of megabytes: this program wants the heap tuned for them.
    karvo::heap::EnableTuning();
    CLI::App app {"Converts Japanese dictionary and text files.", "karvo-cli"};
    app.set_version_flag("--version", "karvo-cli " KARVO_VERSION, "Print the version and exit");
    app.set_help_flag("-h,--help", "Print this help and exit");
    app.require_subcommand(1);
    app.footer("INPUT \"-\" reads standard input, OUTPUT \"-\" writes standard output.\n"
               "Exit status: 0 success, 1 failure (message on stderr), 2 bad usage.");

    std::string input;
    std::string output;

    CLI::App* tab = app.add_subcommand("tab", "Write a tab-separated word list as \"headword /// translation\" "
                                              "lines in Shift-JIS, optionally sorted and merged");
    bool sort = false;
    bool merge = false;
    tab->add_flag("--sort", sort, "Sort the lines in Windows' Japanese order, letter case ignored");
    tab->add_flag("--merge", merge,
                  "Merge each run of lines with one headword into one line, "
                  "its distinct translations joined by \",\"");
    tab->add_option("INPUT", input, "Word list (byte-order mark decides UTF-8/UTF-16, else Shift-JIS)")->required();
    tab->add_option("OUTPUT", output, "File to write (replaced)")->required();

    CLI::App* code = app.add_subcommand("code", "Convert a text file between UTF-16, UTF-8, Shift-JIS and JIS");
    int item = 0;
    int from = 0;
    int to = 0;
    const auto codePages = CLI::IsMember({1200, 1201, 65001, 932, 50220});
    CLI::Option* itemOption =
        code->add_option("--item", item,
                         "The window's conversion: 0 UTF16 to Shift-Jis, 1 UTF16 to Jis, 2 Jis to Shift-Jis, "
                         "3 Jis to UTF16, 4 Shift-Jis to Jis, 5 Shift-Jis to UTF16, -1 as 0")
            ->check(CLI::Range(-1, 5));
    CLI::Option* fromOption = code->add_option("--from", from,
                                               "Source code page: 1200 UTF-16LE, 1201 UTF-16BE, "
                                               "65001 UTF-8, 932 Shift-JIS, 50220 JIS")
                                  ->check(codePages);
    CLI::Option* toOption = code->add_option("--to", to, "Target code page, as --from")->check(codePages);
    itemOption->excludes(fromOption)->excludes(toOption);
    fromOption->needs(toOption);
    toOption->needs(fromOption);
    code->add_option("INPUT", input, "Text file to read")->required();
    code->add_option("OUTPUT", output, "File to write (replaced)")->required();

    try {
        app.parse(argc, argv);
        if (code->parsed() && itemOption->count() == 0 && fromOption->count() == 0)
            throw CLI::RequiredError("--item or --from and --to");
    } catch (const CLI::Success& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "karvo-cli: " << e.what() << "\n" << kUsage << "Run 'karvo-cli --help' for more information.\n";
        return kExitUsage;
    }

    cli::TerminalProgress progress;
    try {
        if (tab->parsed())
            return RunTab(input, output, sort, merge, progress);
        if (itemOption->count() != 0) {
            const CodePagePair pair = CodePagesForItem(item);
            from = pair.source;
            to = pair.target;
        }
        return RunCode(input, output, from, to, progress);
    } catch (const std::exception& e) {
        progress.Clear();
        std::cerr << "karvo-cli: " << e.what() << '\n';
        return kExitFailure;
    }
}
