// The desktop notification as the desktop gets it: a Notify call to the freedesktop notification
// service on the session bus. The bus is a private one started here (skipped where dbus-daemon is
// not installed), with a stand-in for the service.

#include "TestMain.h"
#include "app/AppTitle.h"
#include "app/DesktopNotice.h"

#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QVariantMap>

namespace {

// What a notification service takes, and nothing more.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Holds one received call for the checks; the id of a notice to replace is not kept.
    struct Call {
        QString app, icon, summary, body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };
    QList<Call> calls;

public slots:
    // The types and their order must match the Notify method of the notification specification,
    // since QtDBus finds the slot by the arguments of the call. The unnamed uint is the id of a
    // notice to replace.
    uint Notify(const QString& app, uint, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        calls.append({app, icon, summary, body, actions, hints, timeout});
        // Taken after the append, the id starts at 1; the specification does not allow 0.
        return uint(calls.size());
    }
};

} // namespace

// The bus is started once and serves both rows, while the service is registered and removed again
// within each row.
class TestDesktopNotice : public QObject {
    Q_OBJECT
private:
    QProcess bus_;

private slots:
    void initTestCase()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed (package dbus-daemon)");
        // --nofork keeps the daemon as the direct child, so that killing bus_ later ends it.
        // --print-address makes it write its address to the standard output.
        bus_.start(daemon,
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        QVERIFY(bus_.waitForStarted());
        // A started process has not necessarily printed its address yet, so this waits for a whole
        // line.
        QTRY_VERIFY(bus_.canReadLine());
        const QByteArray address = bus_.readLine().trimmed();
        // Before the first use of the session bus, which reads it once.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        // The title and the desktop file name set here come back below as the app name, the icon
        // and the desktop-entry hint.
        karvo::SetApplicationTitle(QStringLiteral("Karvo"));
        QGuiApplication::setDesktopFileName(QStringLiteral("io.github.karvo.karvo"));
    }
    void cleanupTestCase()
    {
        bus_.kill();
        // Waits for the end, as a QProcess destroyed while its program still runs gives a warning.
        bus_.waitForFinished();
    }

    void aNoticeReachesTheService_data()
    {
        QTest::addColumn<bool>("failed");
        QTest::newRow("finished") << false;
        QTest::newRow("failed") << true;
    }
    void aNoticeReachesTheService()
    {
        QFETCH(bool, failed);
        FakeNotifications service;
        // A connection under its own name gives the service its own place on the bus, which can be
        // closed without touching the session connection.
        QDBusConnection connection = QDBusConnection::connectToBus(
            QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS")), QStringLiteral("service"));
        QVERIFY(connection.isConnected());
        QVERIFY(connection.registerService(QStringLiteral("org.freedesktop.Notifications")));
        // Without ExportAllSlots the object would be on the bus, but its Notify could not be
        // called.
        QVERIFY(connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                          QDBusConnection::ExportAllSlots));

        karvo::NotifyDesktop(QStringLiteral("変換が完了しました"), QStringLiteral("words.txt"), failed);
        // The call arrives through this thread's event loop, which QTRY_COMPARE keeps running; a
        // plain comparison could come too early.
        QTRY_COMPARE(service.calls.size(), 1);
        const FakeNotifications::Call& call = service.calls.at(0);
        QCOMPARE(call.app, QStringLiteral("Karvo"));
        QCOMPARE(call.icon, QStringLiteral("io.github.karvo.karvo"));
        QCOMPARE(call.summary, QStringLiteral("変換が完了しました"));
        QCOMPARE(call.body, QStringLiteral("words.txt"));
        QCOMPARE(call.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("io.github.karvo.karvo"));
        // The specification's urgency levels are 1 for normal and 2 for critical.
        QCOMPARE(call.hints.value(QStringLiteral("urgency")).toInt(), failed ? 2 : 1);
        // -1 leaves the display time to the service.
        QCOMPARE(call.timeout, -1);

        // The service object is local to this run, so its path and name are released before it
        // goes and the next row can register them anew.
        connection.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        connection.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
    }
};

KARVO_QTEST_MAIN(TestDesktopNotice)
#include "test_desktop_notice.moc"
