// The window's completion message: unchanged without loss, one more line for each kind of loss.

#include "TestMain.h"
#include "app/CompletionText.h"

using karvo::LossReport;

// Checks the text CompletionText builds from a LossReport, one table row for each mix of losses.
// The data slot gives the three counts, the first line of each kind and the full message expected;
// the test slot copies them into a report and compares the whole string, so wording, line breaks
// and order all count.
class TestCompletionText : public QObject {
    Q_OBJECT
private slots:
    void completionText_data()
    {
        // The casts in the rows matter: QTest checks each value's type against its column, and a
        // plain 0 would be an int, not a quint64.
        QTest::addColumn<quint64>("unmappable");
        QTest::addColumn<quint64>("bestFit");
        QTest::addColumn<quint64>("malformed");
        // Three entries in the order unmappable, best fit, malformed, with 0 for a line that is
        // not known.
        QTest::addColumn<QList<quint64>>("firstLines");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing lost") << quint64(0) << quint64(0) << quint64(0) << QList<quint64> {0, 0, 0}
                                      << QStringLiteral("変換が完了しました");
        QTest::newRow("question marks") << quint64(3) << quint64(0) << quint64(0) << QList<quint64> {12, 0, 0}
                                        << QStringLiteral(
                                               "変換が完了しました\n3 文字を ? に置き換えました (最初は 12 行目)");
        QTest::newRow("best fit") << quint64(0) << quint64(1) << quint64(0) << QList<quint64> {0, 5, 0}
                                  << QStringLiteral(
                                         "変換が完了しました\n1 文字を似た文字に置き換えました (最初は 5 行目)");
        QTest::newRow("malformed input")
            << quint64(0) << quint64(0) << quint64(2) << QList<quint64> {0, 0, 7}
            << QStringLiteral("変換が完了しました\n不正なバイト列 2 か所を置き換えました (最初は 7 行目)");
        QTest::newRow("every kind, in this order")
            << quint64(12345) << quint64(2) << quint64(1) << QList<quint64> {40, 1, 9}
            << QStringLiteral("変換が完了しました\n12345 文字を ? に置き換えました (最初は 40 行目)\n"
                              "2 文字を似た文字に置き換えました (最初は 1 行目)\n"
                              "不正なバイト列 1 か所を置き換えました (最初は 9 行目)");
        QTest::newRow("first line unknown") << quint64(1) << quint64(0) << quint64(0) << QList<quint64> {0, 0, 0}
                                            << QStringLiteral("変換が完了しました\n1 文字を ? に置き換えました");
    }

    void completionText()
    {
        QFETCH(quint64, unmappable);
        QFETCH(quint64, bestFit);
        QFETCH(quint64, malformed);
        QFETCH(QList<quint64>, firstLines);
        QFETCH(QString, text);
        LossReport loss;
        loss.unmappable = unmappable;
        loss.bestFit = bestFit;
        loss.malformed = malformed;
        // Reads entries 0 to 2, so every row must supply three even where nothing was lost.
        for (int k = 0; k < 3; ++k)
            loss.firstLine[k] = firstLines[k];
        QCOMPARE(karvo::CompletionText(loss), text);
    }
};

KARVO_QTEST_MAIN(TestCompletionText)
#include "test_completion_text.moc"
