/*
 * An event filter watches the window's state changes and, once Qt has finished one that left it
 * full-screen or maximized, clears those two states through a zero timer.
 */
#include "app/Windowed.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace karvo {

namespace {

constexpr Qt::WindowStates kNotWindowed = Qt::WindowFullScreen | Qt::WindowMaximized;

class WindowedFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange) {
            auto* window = static_cast<QWidget*>(watched);
            if ((window->windowState() & kNotWindowed) != 0) {
                // Not from inside the change itself: Qt is still applying it.
                QTimer::singleShot(0, window, [window = QPointer<QWidget>(window)] {
                    // By now the window may be gone or already restored, so both are checked
                    // again; a minimized state is kept.
                    if (window != nullptr && (window->windowState() & kNotWindowed) != 0)
                        window->setWindowState(window->windowState() & ~kNotWindowed);
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void StayWindowed(QWidget* window)
{
    // The window is the filter's parent and deletes it.
    window->installEventFilter(new WindowedFilter(window));
}

} // namespace karvo
