// karvo: the window program.

#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/MessageBox.h"
#include "app/TerminationSignals.h"
#include "engine/io/HeapTuning.h"
#include "settings/SettingsFile.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>

#include <memory>

int main(int argc, char* argv[])
{
    // Files of hundreds of megabytes: this program wants the heap tuned for them.
    karvo::heap::EnableTuning();
    karvo::Application app(argc, argv);
    app.setDesktopFileName(QStringLiteral(KARVO_APP_ID));

    QIcon icon;
    for (const int size : {16, 24, 32, 48, 256})
        icon.addFile(QStringLiteral(":/icons/karvo-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

    // Qt's own texts (the dialogs' buttons) in the user's language, where Qt has them.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    // Asked to stop by the system: end as if the window had been closed, without asking anything
    // (a running conversion is stopped), since nobody may be there to answer.
    karvo::TerminationSignals termination;
    std::unique_ptr<karvo::MainWindow> form;
    QObject::connect(&termination, &karvo::TerminationSignals::Requested, &app, [&form] {
        if (form != nullptr)
            form->EndBySignal();
        else
            QApplication::quit();
    });

    const karvo::SettingsFileChoice settings = karvo::ChooseSettingsFile(karvo::ProgramFilePath());
    form = std::make_unique<karvo::MainWindow>(settings.path);
    form->ShowCentred();
    // A settings file beside the program that is left alone: said once, as the window comes up.
    if (!settings.notice.empty())
        QTimer::singleShot(0, form.get(),
                           [notice = QString::fromStdString(settings.notice)] { karvo::ShowFailure(notice); });
    const int result = QApplication::exec();
    karvo::DestroyMainWindow(form);
    return result;
}
