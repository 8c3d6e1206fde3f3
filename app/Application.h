#pragma once
// The application object: fixes the application title from the program's file name, speaks the
// user's language (Translations.h) and catches every failure that escapes an event handler where
// Qt dispatches the event, so it is shown by the failure display and the program carries on.

#include <QApplication>

namespace karvo {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace karvo
