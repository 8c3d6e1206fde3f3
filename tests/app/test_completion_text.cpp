// The window's completion message: unchanged without loss, one more line for each kind of loss,
// counts with their digits grouped and the share of the text they are.

#include "TestMain.h"
#include "app/CompletionText.h"

using karvo::LossReport;

// One table drives one test: each row fills a LossReport and gives the whole message expected for
// it, so a changed word, line order or line break fails the comparison.
class TestCompletionText : public QObject {
    Q_OBJECT
private slots:
    void completionText_data()
    {
        QTest::addColumn<quint64>("unmappable");
        QTest::addColumn<quint64>("bestFit");
        QTest::addColumn<quint64>("malformed");
        // Three line numbers in the order unmappable, best fit, malformed; 0 stands for a line
        // that is not known or not needed.
        QTest::addColumn<QList<quint64>>("firstLines");
        QTest::addColumn<quint64>("units"); // 0: the text was not counted
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing lost") << quint64(0) << quint64(0) << quint64(0) << QList<quint64> {0, 0, 0}
                                      << quint64(0) << QStringLiteral("変換が完了しました");
        QTest::newRow("question marks") << quint64(3) << quint64(0) << quint64(0) << QList<quint64> {12, 0, 0}
                                        << quint64(0)
                                        << QStringLiteral(
                                               "変換が完了しました\n3 文字を ? に置き換えました (最初は 12 行目)");
        QTest::newRow("best fit") << quint64(0) << quint64(1) << quint64(0) << QList<quint64> {0, 5, 0} << quint64(0)
                                  << QStringLiteral(
                                         "変換が完了しました\n1 文字を似た文字に置き換えました (最初は 5 行目)");
        QTest::newRow("malformed input")
            << quint64(0) << quint64(0) << quint64(2) << QList<quint64> {0, 0, 7} << quint64(0)
            << QStringLiteral("変換が完了しました\n不正なバイト列 2 か所を置き換えました (最初は 7 行目)");
        // The order of the lines is fixed by the kind of loss, not by where it happened: the first
        // lines are 40, 1 and 9.
        QTest::newRow("every kind, in this order")
            << quint64(12345) << quint64(2) << quint64(1) << QList<quint64> {40, 1, 9} << quint64(0)
            << QStringLiteral("変換が完了しました\n12,345 文字を ? に置き換えました (最初は 40 行目)\n"
                              "2 文字を似た文字に置き換えました (最初は 1 行目)\n"
                              "不正なバイト列 1 か所を置き換えました (最初は 9 行目)");
        // 198,002,620 of 198,200,000 is 99.9004%, shown with one decimal. 5 and 2,000 are both far
        // below 0.1% and would read as 0.0%, so the message says "less than 0.1%" instead.
        QTest::newRow("shares of the text")
            << quint64(198002620) << quint64(5) << quint64(2000) << QList<quint64> {1, 3, 2} << quint64(198200000)
            << QStringLiteral(
                   "変換が完了しました\n198,002,620 文字 (全体の 99.9%) を ? に置き換えました (最初は 1 行目)\n"
                   "5 文字 (全体の 0.1% 未満) を似た文字に置き換えました (最初は 3 行目)\n"
                   "不正なバイト列 2,000 か所 (全体の 0.1% 未満) を置き換えました (最初は 2 行目)");
        // The decimal stays even for a full share, 7 of 7.
        QTest::newRow("all of it")
            << quint64(7) << quint64(0) << quint64(0) << QList<quint64> {1, 0, 0} << quint64(7)
            << QStringLiteral("変換が完了しました\n7 文字 (全体の 100.0%) を ? に置き換えました (最初は 1 行目)");
        // A loss whose line is 0 keeps its count, but the part in parentheses disappears.
        QTest::newRow("first line unknown")
            << quint64(1) << quint64(0) << quint64(0) << QList<quint64> {0, 0, 0} << quint64(0)
            << QStringLiteral("変換が完了しました\n1 文字を ? に置き換えました");
    }

    void completionText()
    {
        QFETCH(quint64, unmappable);
        QFETCH(quint64, bestFit);
        QFETCH(quint64, malformed);
        QFETCH(QList<quint64>, firstLines);
        QFETCH(quint64, units);
        QFETCH(QString, text);
        LossReport loss;
        loss.unmappable = unmappable;
        loss.bestFit = bestFit;
        loss.malformed = malformed;
        for (int k = 0; k < 3; ++k)
            loss.firstLine[k] = firstLines[k];
        // With units at 0 the rows expect no share at all, as there is no total to divide by.
        loss.units = units;
        QCOMPARE(karvo::CompletionText(loss), text);
    }
};

KARVO_QTEST_MAIN(TestCompletionText)
#include "test_completion_text.moc"
