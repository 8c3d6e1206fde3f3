/*
 * Sets the title, version and language while the application object is built, then passes events
 * on inside a try block, so an exception from a handler does not unwind through Qt's event loop.
 */
#include "app/Application.h"

#include "app/AppTitle.h"
#include "app/MessageBox.h"
#include "app/Translations.h"
#include "settings/SettingsFile.h"

#include <QFile>
#include <QLocale>

namespace karvo {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    SetApplicationTitle(ApplicationTitleFromPath(QFile::decodeName(QByteArray::fromStdString(ProgramFilePath()))));
    setApplicationVersion(QStringLiteral(KARVO_VERSION));
    if (!UseWindowLanguage(WindowLanguageFor(QLocale::system().uiLanguages())))
        qWarning("karvo: the English translation (karvo_en.qm) is not in %s; the window speaks Japanese",
                 qPrintable(TranslationFolders().join(QStringLiteral(", "))));
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Must be called inside the catch block, while the exception is still the current one.
        HandleException();
    }
    // Reached only after an exception: the event is reported as not handled.
    return false;
}

} // namespace karvo
