/*
 * Passes a notice to the notifier that was set, or else to a built-in one that packs it into a
 * single D-Bus method call and sends that on the session bus.
 */
#include "app/DesktopNotice.h"

#include "app/AppTitle.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QStringList>
#include <QVariantMap>

namespace karvo {

namespace {

// org.freedesktop.Notifications.Notify, as freedesktop.org's desktop notifications define it.
class DBusNotifier : public DesktopNotifier {
public:
    void Notify(const QString& summary, const QString& body, bool failed) override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
        const QString desktopEntry = QGuiApplication::desktopFileName();
        QVariantMap hints;
        if (!desktopEntry.isEmpty())
            hints.insert(QStringLiteral("desktop-entry"), desktopEntry);
        // The specification makes urgency a byte, so the value is wrapped as uchar; a plain int
        // would travel as a different D-Bus type.
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(failed ? 2 : 1)); // critical, normal
        // Order and types must match Notify's signature: 0u (unsigned) replaces no earlier
        // notification, the empty list offers no actions, and -1 leaves the display time to the
        // service.
        call << ApplicationTitle() << 0u << desktopEntry << summary << body << QStringList() << hints << -1;
        // No reply is waited for: a slow or missing service must not hold the window.
        call.setAutoStartService(true);
        bus.send(call);
    }
};

// Not owned: a notifier set here must outlive its use, or be taken out with nullptr before it is
// destroyed.
DesktopNotifier* g_notifier = nullptr;

} // namespace

void SetDesktopNotifier(DesktopNotifier* notifier)
{
    g_notifier = notifier;
}

void NotifyDesktop(const QString& summary, const QString& body, bool failed)
{
    static DBusNotifier real;
    (g_notifier != nullptr ? *g_notifier : real).Notify(summary, body, failed);
}

} // namespace karvo
