// The real program, started as a user (or the desktop) starts it: it reads the settings file
// beside it, and when the system asks it to stop it ends as after closing its window, settings
// written; its help and version need no display.

#include "TestMain.h"
#include "app/TerminationSignals.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <csignal>

namespace {

// Whether the process catches `signalNumber` yet, from the SigCgt mask of /proc/<pid>/status.
bool Catches(qint64 pid, int signalNumber)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (mask & (1ULL << (signalNumber - 1))) != 0;
        }
    }
    return false;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the settings that `program` (a copy of the program) would keep beside itself, and the
// per-user folder that would take them instead, places that no one, root included, can write.
bool MakeSettingsUnwritable(const QString& program, const QString& config)
{
    QFile file(config);
    return QDir().mkdir(program + QStringLiteral(".INI")) && file.open(QIODevice::WriteOnly);
}

// Runs `program` until it has come up, ends it with SIGTERM and gives what it wrote on standard
// error; empty, the test failed, when it did not come up or end.
QString StandardErrorAfterSignal(const QString& program, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProgram(program);
    process.setProcessEnvironment(environment);
    process.start();
    if (!process.waitForStarted(10000))
        return {};
    const QDeadlineTimer deadline(30000);
    while (!Catches(process.processId(), SIGTERM) && !deadline.hasExpired() && process.state() == QProcess::Running)
        QTest::qWait(20);
    if (!Catches(process.processId(), SIGTERM) || ::kill(pid_t(process.processId()), SIGTERM) != 0)
        return {};
    if (!process.waitForFinished(30000)) {
        process.kill();
        return {};
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return {};
    return QString::fromUtf8(process.readAllStandardError());
}

} // namespace

class TestProgram : public QObject {
    Q_OBJECT
private slots:
    void terminationSignalReachesTheEventLoop_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void terminationSignalReachesTheEventLoop()
    {
        QFETCH(int, signalNumber);
        karvo::TerminationSignals termination;
        QSignalSpy requested(&termination, &karvo::TerminationSignals::Requested);
        QCOMPARE(::raise(signalNumber), 0);
        QVERIFY(requested.wait(5000));
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested.at(0).at(0).toInt(), signalNumber);
    }

    void programEndsCleanlyAndWritesItsSettings()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Renamed, with dots: the settings file is named after it, its last extension replaced.
        const QString program = folder.filePath(QStringLiteral("Karvo.Test.bin"));
        const QString settings = folder.filePath(QStringLiteral("Karvo.Test.INI"));
        QVERIFY(QFile::copy(QStringLiteral(KARVO_PROGRAM), program));
        {
            QFile file(settings);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[FileNameReadTab]\r\n0=/kept/words.txt\r\n[Sort]\r\nIndex=1\r\n");
        }

        QProcess process;
        process.setProgram(program);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start();
        QVERIFY(process.waitForStarted(10000));
        const QDeadlineTimer deadline(30000);
        while (!Catches(process.processId(), SIGTERM) && !deadline.hasExpired() && process.state() == QProcess::Running)
            QTest::qWait(20);
        QVERIFY2(Catches(process.processId(), SIGTERM), "the program came up");

        QCOMPARE(::kill(pid_t(process.processId()), SIGTERM), 0);
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);

        // All seven sections now, the stored name and choice carried over.
        const QByteArray written = ReadAll(settings);
        for (const char* section : {"[FileNameReadTab]", "[FileNameSaveTab]", "[FileNameReadCode]",
                                    "[FileNameSaveCode]", "[CharactorCode]", "[Sort]", "[Double]"})
            QVERIFY2(written.contains(section), section);
        QVERIFY(written.contains("/kept/words.txt"));
        QVERIFY(written.contains("Index=1"));
    }

    // Ended by a signal with a settings file that cannot be written: the failure goes to standard
    // error, where nobody has to close it, and the program exits.
    void programEndedBySignalReportsASettingsFailureOnStandardError()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString program = folder.filePath(QStringLiteral("karvo"));
        QVERIFY(QFile::copy(QStringLiteral(KARVO_PROGRAM), program));
        // A folder where the settings file should be, and a file where the per-user folder would
        // be: no one, root included, can write either.
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("karvo.INI")));
        {
            QFile file(folder.filePath(QStringLiteral("config")));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        QProcess process;
        process.setProgram(program);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder.filePath(QStringLiteral("config")));
        process.setProcessEnvironment(environment);
        process.start();
        QVERIFY(process.waitForStarted(10000));
        const QDeadlineTimer deadline(30000);
        while (!Catches(process.processId(), SIGTERM) && !deadline.hasExpired() && process.state() == QProcess::Running)
            QTest::qWait(20);
        QVERIFY2(Catches(process.processId(), SIGTERM), "the program came up");

        QCOMPARE(::kill(pid_t(process.processId()), SIGTERM), 0);
        const bool finished = process.waitForFinished(30000);
        if (!finished)
            process.kill();
        QVERIFY2(finished, "the program exits");
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(errors.contains(QStringLiteral(" に書き込めません")), qPrintable(errors));
    }

    // The real program speaks the language the user's variables ask for, as Qt reads them
    // (LANGUAGE first, then LC_ALL, LC_MESSAGES, LANG), with its translation where an installed
    // program has it: bin/../share/karvo/translations. What it says of a settings file it cannot
    // write, on standard error after a signal, shows which.
    void programSpeaksTheUsersLanguage_data()
    {
        QTest::addColumn<QStringList>("variables"); // every other locale variable is unset
        QTest::addColumn<bool>("japanese");
        QTest::newRow("LANG=en_US.UTF-8") << QStringList {"LANG=en_US.UTF-8"} << false;
        QTest::newRow("LANG=ja_JP.UTF-8") << QStringList {"LANG=ja_JP.UTF-8"} << true;
        QTest::newRow("LANG=de_DE.UTF-8") << QStringList {"LANG=de_DE.UTF-8"} << false;
        QTest::newRow("LC_ALL=C.UTF-8") << QStringList {"LC_ALL=C.UTF-8"} << false;
        QTest::newRow("LANGUAGE=en, LANG=ja_JP.UTF-8") << QStringList {"LANGUAGE=en", "LANG=ja_JP.UTF-8"} << false;
        QTest::newRow("LANGUAGE=ja, LC_ALL=C.UTF-8") << QStringList {"LANGUAGE=ja", "LC_ALL=C.UTF-8"} << true;
        QTest::newRow("LC_MESSAGES=ja_JP.UTF-8, LANG=en_US.UTF-8")
            << QStringList {"LC_MESSAGES=ja_JP.UTF-8", "LANG=en_US.UTF-8"} << true;
        QTest::newRow("LC_ALL=en_US.UTF-8, LC_MESSAGES=ja_JP.UTF-8")
            << QStringList {"LC_ALL=en_US.UTF-8", "LC_MESSAGES=ja_JP.UTF-8"} << false;
    }
    void programSpeaksTheUsersLanguage()
    {
        QFETCH(QStringList, variables);
        QFETCH(bool, japanese);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QDir root(folder.path());
        QVERIFY(root.mkpath(QStringLiteral("bin")) && root.mkpath(QStringLiteral("share/karvo/translations")));
        const QString program = root.filePath(QStringLiteral("bin/karvo"));
        QVERIFY(QFile::copy(QStringLiteral(KARVO_PROGRAM), program));
        QVERIFY(QFile::copy(QStringLiteral(KARVO_ENGLISH_QM),
                            root.filePath(QStringLiteral("share/karvo/translations/karvo_en.qm"))));
        const QString config = root.filePath(QStringLiteral("config"));
        QVERIFY(MakeSettingsUnwritable(program, config));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
            environment.remove(QString::fromLatin1(name));
        for (const QString& variable : variables)
            environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        const QString errors = StandardErrorAfterSignal(program, environment);
        // The per-user file, which its folder (a file) keeps from being written.
        const QString file = config + QStringLiteral("/karvo/karvo.INI");
        const QString said = japanese ? QStringLiteral("karvo: %1 に書き込めません\n").arg(file)
                                      : QStringLiteral("karvo: Cannot write the settings file \"%1\"\n").arg(file);
        QVERIFY2(errors.contains(said), qPrintable(errors));
    }

    // Help and version need no display: they are printed before the window is made, whatever
    // else the command line names.
    void helpAndVersionPrintWithoutADisplay_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("--version") << QStringLiteral("--version") << QStringLiteral("^karvo \\d+(\\.\\d+)*\n$");
        QTest::newRow("--help") << QStringLiteral("--help") << QStringLiteral("^Usage: karvo .*\\[FILE\\.\\.\\.\\]");
        QTest::newRow("-h") << QStringLiteral("-h") << QStringLiteral("^Usage: karvo ");
    }
    void helpAndVersionPrintWithoutADisplay()
    {
        QFETCH(QString, argument);
        QFETCH(QString, pattern);
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& name :
             {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY")})
            environment.remove(name);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(KARVO_PROGRAM), {QStringLiteral("words.tsv"), argument});
        QVERIFY(process.waitForFinished(30000));
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY2(QRegularExpression(pattern).match(output).hasMatch(), qPrintable(output));
    }

    // An option that neither the program nor Qt knows is bad usage, said on standard error.
    void unknownOptionIsBadUsage()
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(KARVO_PROGRAM),
                      {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--bogus")});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 2);
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(errors.contains(QStringLiteral("karvo: unrecognized option '--bogus'")), qPrintable(errors));
        QVERIFY(process.readAllStandardOutput().isEmpty());
    }
};

KARVO_QTEST_MAIN(TestProgram)
#include "test_program.moc"
