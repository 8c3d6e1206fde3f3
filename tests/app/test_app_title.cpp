// The application title: derived from the program file's name, never the window's caption.

#include "TestMain.h"
#include "app/AppTitle.h"
#include "settings/SettingsFile.h"

#include <QFile>
#include <QLocale>

// Checks how a program path becomes the application title, first through a table of paths, then
// under two locales, and last on the title the running application holds. QTest calls the private
// slots, and titleFromProgramPath runs once for each row its _data partner adds. The default
// QLocale is state of the whole process that the slots share, so cleanup sets it back to US
// English after each test function and each row, even when a failed comparison has left a slot
// early.
class TestAppTitle : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void titleFromProgramPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("plain name") << "/usr/bin/karvo"
                                    << "karvo";
        QTest::newRow("first character kept, rest lowered") << "/opt/KARVO"
                                                            << "Karvo";
        // TOOL.OLD.EXE is cut to TOOL and then lowered after its first letter; a cut at the last
        // dot would give "Tool.old".
        QTest::newRow("cut at the first dot, not the last") << "/opt/x/TOOL.OLD.EXE"
                                                            << "Tool";
        QTest::newRow("dot in a folder name is no extension") << "/home/a.b/KARVO"
                                                              << "Karvo";
        // The first character is kept as it stands, not capitalised, so the small k stays small.
        QTest::newRow("mixed case") << "/x/kArVo.AppImage"
                                    << "karvo";
        QTest::newRow("no folder") << "Karvo"
                                   << "Karvo";
        // The cut falls at position 0 and leaves no first character to keep, so the result is
        // empty.
        QTest::newRow("name starting with a dot") << "/x/.karvo"
                                                  << "";
        QTest::newRow("path ending in a slash") << "/x/"
                                                << "";
        QTest::newRow("one character") << "/x/K.exe"
                                       << "K";
        QTest::newRow("digits and signs stay") << "/x/K2-GO_X"
                                               << "K2-go_x";
        QTest::newRow("accented letters") << "/x/ÉCOLE"
                                          << "École";
        QTest::newRow("full-width letters") << "/x/ＫＡＲＶＯ"
                                            << "Ｋａｒｖｏ";
        QTest::newRow("Japanese name") << "/x/カルボ変換.bin"
                                       << "カルボ変換";
        // U+1D400 takes two UTF-16 units, and both must survive as the one first character; only
        // BC is lowered.
        QTest::newRow("surrogate pair first") << "/x/\U0001D400BC"
                                              << "\U0001D400bc";
        QTest::newRow("backslash is no separator") << "/x/A\\B"
                                                   << "A\\b";
    }
    void titleFromProgramPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(karvo::ApplicationTitleFromPath(path), title);
    }

    // Lower-casing follows the user's locale: a Turkish "I" becomes a dotless "ı".
    void lowerCasingFollowsTheLocale()
    {
        QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
        QCOMPARE(karvo::ApplicationTitleFromPath(QStringLiteral("/x/KIT")), QStringLiteral("Kıt"));
        // The same path now gives another title, so the locale has to be looked up at each call
        // and not remembered.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(karvo::ApplicationTitleFromPath(QStringLiteral("/x/KIT")), QStringLiteral("Kit"));
    }

    // The application object fixes the title from the running program's own file.
    void applicationFixesTheTitleFromItsOwnFile()
    {
        const QString self = QFile::decodeName(QByteArray::fromStdString(karvo::ProgramFilePath()));
        // Ties the test to the name of its executable: renaming the build target means changing
        // this line and the next.
        QVERIFY(self.endsWith(QStringLiteral("/app_test_app_title")));
        QCOMPARE(karvo::ApplicationTitle(), QStringLiteral("app_test_app_title"));
    }
};

KARVO_QTEST_MAIN(TestAppTitle)
#include "test_app_title.moc"
