// karvo: the window program.

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/FailureMessage.h"
#include "app/MainWindow.h"
#include "app/MessageBox.h"
#include "app/TerminationSignals.h"
#include "engine/io/HeapTuning.h"
#include "settings/SettingsFile.h"

#include <QCoreApplication>
#include <QIcon>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace {

QString HelpText()
{
    return QCoreApplication::translate(
        "karvo", "Usage: karvo [OPTION...] [FILE...]\n"
                 "Shows the window with both tools: the dictionary conversion and the character-code\n"
                 "conversion.\n"
                 "\n"
                 "Each FILE fills the input field of one tool: the dictionary conversion's when its first\n"
                 "lines hold TABs, else the character-code conversion's, whose conversion is chosen when\n"
                 "the file's code page is beyond doubt. The first FILE for each tool is taken.\n"
                 "\n"
                 "  -h, --help     Print this help and exit\n"
                 "      --version  Print the version and exit\n"
                 "\n"
                 "Qt's own options (-platform NAME, -style NAME, ...) are taken too.\n"
                 "For scripts and for work without a display, see karvo-cli(1).\n");
}

void Print(std::FILE* stream, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

std::span<char* const> ArgumentsOf(int argc, char* argv[])
{
    return {argv + 1, argc > 1 ? static_cast<std::size_t>(argc - 1) : 0};
}

} // namespace

int main(int argc, char* argv[])
{
    // Help and version before anything that needs a display is made.
    if (const karvo::CommandLine line = karvo::ParseCommandLine(ArgumentsOf(argc, argv)); line.help || line.version) {
        Print(stdout, line.help ? HelpText() : QStringLiteral("karvo " KARVO_VERSION "\n"));
        return 0;
    }

    // Files of hundreds of megabytes: this program wants the heap tuned for them.
    karvo::heap::EnableTuning();
    // Qt takes its own options out of the arguments before "--" only: after it, a name that
    // looks like one of them (-style) is still a file.
    char** const first = argv + std::min(argc, 1);
    char** const end = std::find_if(first, argv + argc, [](const char* arg) { return std::strcmp(arg, "--") == 0; });
    int qtArgc = static_cast<int>(end - argv);
    karvo::Application app(qtArgc, argv);
    app.setDesktopFileName(QStringLiteral(KARVO_APP_ID));

    // What Qt left of the arguments, and everything from "--" on.
    std::vector<char*> left(first, argv + qtArgc);
    left.insert(left.end(), end, argv + argc);
    const karvo::CommandLine line = karvo::ParseCommandLine(left);
    if (!line.unknownOption.empty()) {
        Print(stderr, QCoreApplication::translate("karvo", "karvo: unrecognized option '%1'\n"
                                                           "Try 'karvo --help' for more information.\n")
                          .arg(QString::fromLocal8Bit(line.unknownOption)));
        return 2;
    }

    QIcon icon;
    for (const int size : {16, 24, 32, 48, 256})
        icon.addFile(QStringLiteral(":/icons/karvo-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

    // Asked to stop by the system: end as if the window had been closed, without asking anything
    // (a running conversion is stopped), since nobody may be there to answer.
    karvo::TerminationSignals termination;
    std::unique_ptr<karvo::MainWindow> form;
    QObject::connect(&termination, &karvo::TerminationSignals::Requested, &app,
                     [&form] { karvo::EndRunBySignal(form.get()); });

    const karvo::SettingsFileChoice settings = karvo::ChooseSettingsFile(karvo::ProgramFilePath());
    form = std::make_unique<karvo::MainWindow>(settings.path);
    int result = 0;
    // A signal during start-up (a box about the settings may have been open) ends the run here.
    if (!karvo::EndingBySignal()) {
        form->OpenFiles(line.files);
        form->ShowCentred();
        // A settings file beside the program that is left alone: said once, as the window comes up.
        if (const QString notice = karvo::SettingsNotice(settings); !notice.isEmpty())
            QTimer::singleShot(0, form.get(), [notice] { karvo::ShowFailure(notice); });
        result = QApplication::exec();
    }
    karvo::DestroyMainWindow(form);
    return result;
}
