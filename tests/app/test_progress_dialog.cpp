// The progress dialog on its own: one bar across a conversion's phases, weighted by their shares
// of the time, the time left from the pace so far, and the input's name.

#include "TestMain.h"
#include "app/ProgressDialog.h"
#include "app/ProgressPlan.h"
#include "settings/FileNameText.h"

#include <QLabel>
#include <QProgressBar>

#include <string>

using karvo::ProgressDialog;
using karvo::ProgressPlan;

class TestProgressDialog : public QObject {
    Q_OBJECT
private slots:
    // Each phase starts where the ones before it end; the whole reaches 100 % at the last.
    void oneBarAcrossThePhases_data()
    {
        QTest::addColumn<bool>("sort");
        QTest::addColumn<bool>("merge");
        QTest::addColumn<QStringList>("reports"); // "phase percent", in order
        QTest::addColumn<QList<int>>("bar");      // per mille after each
        QTest::newRow("sorted, merged") << true << true
                                        << QStringList {"reading 0",  "reading 50",  "converting 100", "sorting 0",
                                                        "sorting 50", "merging 100", "writing 0",      "writing 100"}
                                        << QList<int> {0, 175, 360, 360, 510, 960, 960, 1000};
        QTest::newRow("sorted") << true << false << QStringList {"reading 100", "sorting 100", "writing 50"}
                                << QList<int> {330, 700, 850};
        QTest::newRow("not sorted") << false << true << QStringList {"converting 50", "converting 100", "writing 100"}
                                    << QList<int> {475, 950, 1000};
        // The bar never goes back, and a phase it does not know leaves it where it is.
        QTest::newRow("backwards and unknown")
            << true << true << QStringList {"sorting 50", "reading 10", "something 90", "merging 0"}
            << QList<int> {510, 510, 510, 660};
    }
    void oneBarAcrossThePhases()
    {
        QFETCH(bool, sort);
        QFETCH(bool, merge);
        QFETCH(QStringList, reports);
        QFETCH(QList<int>, bar);
        ProgressDialog dialog(nullptr);
        dialog.SetWork(u"/d/in.txt", ProgressPlan::Dictionary(sort, merge));
        for (qsizetype i = 0; i < reports.size(); ++i) {
            const QStringList report = reports.at(i).split(u' ');
            dialog.SetProgress(report.at(0).toStdString(), report.at(1).toInt());
            QCOMPARE(dialog.Bar()->value(), bar.at(i));
        }
        QCOMPARE(dialog.Bar()->text(), QStringLiteral("%1%").arg(bar.last() / 10));
    }

    void theCodeConversionIsOnePhase() { QCOMPARE(ProgressPlan::Code().Permille("converting", 42), 420); }

    // From the pace so far, once two seconds and 2 % have passed; seconds in steps of five, then
    // minutes.
    void timeLeft_data()
    {
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<int>("permille");
        QTest::addColumn<QString>("text");
        QTest::newRow("too early") << qint64(1500) << 500 << QString();
        QTest::newRow("too little done") << qint64(60000) << 10 << QString();
        QTest::newRow("half done in 10 s") << qint64(10000) << 500 << QStringLiteral("残り約 10 秒");
        QTest::newRow("a quarter in 10 s") << qint64(10000) << 250 << QStringLiteral("残り約 30 秒");
        QTest::newRow("nearly done") << qint64(10000) << 999 << QStringLiteral("残り約 5 秒");
        QTest::newRow("seconds rounded up") << qint64(10000) << 400 << QStringLiteral("残り約 15 秒");
        QTest::newRow("a tenth in a minute") << qint64(60000) << 100 << QStringLiteral("残り約 9 分");
        QTest::newRow("done") << qint64(60000) << 1000 << QString();
    }
    void timeLeft()
    {
        QFETCH(qint64, elapsedMs);
        QFETCH(int, permille);
        QFETCH(QString, text);
        QCOMPARE(ProgressDialog::TimeLeftText(elapsedMs, permille), text);
    }

    // The dialog shows the estimate, changing it once a second at most, and forgets it on a stop.
    void theTimeLeftIsShown()
    {
        ProgressDialog dialog(nullptr);
        dialog.SetWork(u"/d/in.txt", ProgressPlan::Code());
        dialog.SetProgress("converting", 10, 1000);
        QCOMPARE(dialog.TimeLabel()->text(), QString());
        dialog.SetProgress("converting", 25, 10000);
        QCOMPARE(dialog.TimeLabel()->text(), QStringLiteral("残り約 30 秒"));
        dialog.SetProgress("converting", 50, 10500);
        QCOMPARE(dialog.TimeLabel()->text(), QStringLiteral("残り約 30 秒"));
        dialog.SetProgress("converting", 50, 11000);
        QCOMPARE(dialog.TimeLabel()->text(), QStringLiteral("残り約 15 秒"));
        dialog.SetStopping();
        QCOMPARE(dialog.TimeLabel()->text(), QString());
    }

    // The input's file name, in the form the file fields show it; the whole path as its tip.
    void theInputsNameIsShown()
    {
        ProgressDialog dialog(nullptr);
        dialog.SetWork(karvo::FileNameText("/home/u/\x82\xA0.txt"), ProgressPlan::Code());
        QCOMPARE(dialog.FileLabel()->text(), QStringLiteral("\\x82\\xa0.txt"));
        QCOMPARE(dialog.FileLabel()->toolTip(), QStringLiteral("/home/u/\\x82\\xa0.txt"));
    }
};

KARVO_QTEST_MAIN(TestProgressDialog)
#include "test_progress_dialog.moc"
