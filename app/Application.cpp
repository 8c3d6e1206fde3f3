/*
 * Exceptions must not unwind through Qt's own dispatch code, so notify stops them there.
 */
#include "app/Application.h"

#include "app/AppTitle.h"
#include "app/MessageBox.h"
#include "settings/SettingsFile.h"

#include <QFile>

namespace karvo {

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    SetApplicationTitle(ApplicationTitleFromPath(QFile::decodeName(QByteArray::fromStdString(ProgramFilePath()))));
    setApplicationVersion(QStringLiteral(KARVO_VERSION));
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException();
    }
    // Reached only after a failure; the event then counts as not handled.
    return false;
}

} // namespace karvo
