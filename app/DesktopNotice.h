#pragma once
// Tells the desktop that a conversion has ended, for a user who is not looking at the window
// (another program in front, the window minimised): a notification through the freedesktop
// notification service on the session bus. Nothing when there is no session bus; the call does
// not wait for the service.

#include <QString>

namespace karvo {

class DesktopNotifier {
public:
    virtual ~DesktopNotifier() = default;
    // `failed`: the conversion failed, which the service may show as more urgent.
    virtual void Notify(const QString& summary, const QString& body, bool failed) = 0;
};

// The one in use; nullptr puts back the real one (D-Bus). The caller keeps ownership.
void SetDesktopNotifier(DesktopNotifier* notifier);
void NotifyDesktop(const QString& summary, const QString& body, bool failed);

} // namespace karvo
