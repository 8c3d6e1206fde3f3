// The file field (editable drop-down with a history) and the radio group, on their own.

#include "TestMain.h"
#include "app/ComboBox.h"
#include "app/RadioGroup.h"

#include <QCompleter>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <climits>

using karvo::ComboBox;
using karvo::RadioGroup;

namespace {

QStringList Items(const ComboBox& box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

void AddItems(ComboBox& box, const QStringList& items)
{
    for (const QString& item : items)
        box.AddItem(item.toStdU16String());
}

const QStringList kConversions = {QStringLiteral("UTF16 to Shift-Jis"), QStringLiteral("UTF16 to Jis"),
                                  QStringLiteral("Jis to Shift-Jis"),   QStringLiteral("Jis to UTF16"),
                                  QStringLiteral("Shift-Jis to Jis"),   QStringLiteral("Shift-Jis to UTF16")};

} // namespace

class TestWidgets : public QObject {
    Q_OBJECT
private slots:
    void comboBoxIsAnEditableFieldWithInlineCaseInsensitiveCompletion()
    {
        ComboBox box;
        QVERIFY(box.isEditable());
        QCOMPARE(box.insertPolicy(), QComboBox::NoInsert);
        QVERIFY(box.completer() != nullptr);
        QCOMPARE(box.completer()->completionMode(), QCompleter::InlineCompletion);
        QCOMPARE(box.completer()->caseSensitivity(), Qt::CaseInsensitive);
        box.SetDropDownCount(16);
        QCOMPARE(box.maxVisibleItems(), 16);
    }

    // Items and text are independent: filling or emptying the list leaves the text alone.
    void itemsNeverChangeTheText()
    {
        ComboBox box;
        box.SetText(u"typed");
        AddItems(box, {QStringLiteral("/a"), QStringLiteral("/b")});
        QCOMPARE(box.currentText(), QStringLiteral("typed"));
        QCOMPARE(box.ItemIndex(), -1);
        QCOMPARE(Items(box), (QStringList {QStringLiteral("/a"), QStringLiteral("/b")}));
        box.ClearItems();
        QCOMPARE(box.ItemCount(), 0);
        QCOMPARE(box.currentText(), QStringLiteral("typed"));

        box.SetText(u"");
        AddItems(box, {QStringLiteral("/a")});
        QCOMPARE(box.currentText(), QString());
    }

    void itemsBeyondTheListReadEmpty()
    {
        ComboBox box;
        AddItems(box, {QStringLiteral("/a"), QString()});
        QCOMPARE(box.Item(0), std::u16string(u"/a"));
        QCOMPARE(box.Item(1), std::u16string());
        QCOMPARE(box.Item(2), std::u16string());
        QCOMPARE(box.Item(15), std::u16string());
        QCOMPARE(box.Item(-1), std::u16string());
    }

    void selectingAnItemShowsIt()
    {
        ComboBox box;
        box.SetText(u"typed");
        AddItems(box, {QStringLiteral("/a"), QStringLiteral("/b")});
        box.SetItemIndex(1);
        QCOMPARE(box.ItemIndex(), 1);
        QCOMPARE(box.Text(), std::u16string(u"/b"));
        box.SetItemIndex(0);
        QCOMPARE(box.Text(), std::u16string(u"/a"));
    }

    // Typing completes to the first item that begins with the typed text, letter case aside; the
    // added part is selected, so the next key replaces it. Enter adds nothing to the list.
    void typingCompletesFromTheItems()
    {
        ComboBox box;
        AddItems(box, {QStringLiteral("/home/user/notes.txt"), QStringLiteral("/home/user/Dict.txt"),
                       QStringLiteral("/home/user/dict-old.txt")});
        box.SetText(u"");
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QLineEdit* edit = box.lineEdit();
        edit->setFocus();

        QTest::keyClicks(edit, QStringLiteral("/HOME/USER/D"));
        QCOMPARE(edit->text().toLower(), QStringLiteral("/home/user/dict.txt"));
        QCOMPARE(edit->selectedText(), QStringLiteral("ict.txt"));

        QTest::keyClicks(edit, QStringLiteral("ict-"));
        QCOMPARE(edit->text().toLower(), QStringLiteral("/home/user/dict-old.txt"));

        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClicks(edit, QStringLiteral("2"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(box.ItemCount(), 3);
        QCOMPARE(box.currentText().toLower(), QStringLiteral("/home/user/dict-old.txt2"));

        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QStringLiteral("/tmp/x"));
        QCOMPARE(edit->text(), QStringLiteral("/tmp/x"));
    }

    void radioGroupStartsWithNothingSelected()
    {
        RadioGroup group(QStringLiteral("文字コード選択(&K)"), kConversions, 3);
        QCOMPARE(group.title(), QStringLiteral("文字コード選択(&K)"));
        QCOMPARE(group.ItemCount(), 6);
        QCOMPARE(group.ItemIndex(), -1);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(group.Button(i)->text(), kConversions.at(i));
            QVERIFY(!group.Button(i)->isChecked());
        }
    }

    void settingTheItemIndex_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("expected");
        QTest::newRow("none to an item") << -1 << 2 << 2;
        QTest::newRow("item to another") << 1 << 4 << 4;
        QTest::newRow("item to none") << 3 << -1 << -1;
        QTest::newRow("below -1 gives none") << 3 << -3 << -1;
        QTest::newRow("far below gives none") << 0 << INT_MIN << -1;
        QTest::newRow("beyond gives the last") << 0 << 9 << 5;
        QTest::newRow("count gives the last") << -1 << 6 << 5;
        QTest::newRow("far beyond gives the last") << 2 << INT_MAX << 5;
    }
    void settingTheItemIndex()
    {
        QFETCH(int, from);
        QFETCH(int, set);
        QFETCH(int, expected);
        RadioGroup group(QString(), kConversions, 3);
        group.SetItemIndex(from);
        group.SetItemIndex(set);
        QCOMPARE(group.ItemIndex(), expected);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(group.Button(i)->isChecked(), i == expected);
    }

    // After "none selected" the group is exclusive again.
    void groupStaysExclusiveAfterSelectingNone()
    {
        RadioGroup group(QString(), kConversions, 3);
        group.SetItemIndex(1);
        group.SetItemIndex(-1);
        group.Button(2)->setChecked(true);
        group.Button(4)->setChecked(true);
        QCOMPARE(group.ItemIndex(), 4);
        QVERIFY(!group.Button(2)->isChecked());
        group.Button(4)->setChecked(false);
        QCOMPARE(group.ItemIndex(), 4);
    }

    // Items fill the columns top to bottom, one column after the other.
    void itemsFillColumnsTopToBottom_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QList<QPoint>>("cells"); // (column, row) of each item
        QTest::newRow("six in three columns")
            << 6 << 3 << QList<QPoint> {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}};
        QTest::newRow("two side by side") << 2 << 2 << QList<QPoint> {{0, 0}, {1, 0}};
        QTest::newRow("five in two columns") << 5 << 2 << QList<QPoint> {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}};
    }
    void itemsFillColumnsTopToBottom()
    {
        QFETCH(int, count);
        QFETCH(int, columns);
        QFETCH(QList<QPoint>, cells);
        RadioGroup group(QString(), kConversions.mid(0, count), columns);
        group.resize(580, 120);
        group.show();
        QVERIFY(QTest::qWaitForWindowExposed(&group));
        QCOMPARE(group.ItemCount(), count);
        QMap<int, int> xOfColumn;
        QMap<int, int> yOfRow;
        for (int i = 0; i < count; ++i) {
            const QRect r = group.Button(i)->geometry();
            QVERIFY(group.rect().contains(r));
            const QPoint cell = cells.at(i);
            xOfColumn.insert(cell.x(), r.x()); // the same for every item of a column, as asserted next
            yOfRow.insert(cell.y(), r.y());
        }
        for (int i = 0; i < count; ++i) {
            const QRect r = group.Button(i)->geometry();
            QCOMPARE(r.x(), xOfColumn.value(cells.at(i).x()));
            QCOMPARE(r.y(), yOfRow.value(cells.at(i).y()));
        }
        const QList<int> xs = xOfColumn.values();
        const QList<int> ys = yOfRow.values();
        QVERIFY(std::is_sorted(xs.begin(), xs.end()) && std::adjacent_find(xs.begin(), xs.end()) == xs.end());
        QVERIFY(std::is_sorted(ys.begin(), ys.end()) && std::adjacent_find(ys.begin(), ys.end()) == ys.end());
    }

    void clickingAnItemSelectsIt()
    {
        RadioGroup group(QStringLiteral("ソート(&S)"), {QStringLiteral("ソートする"), QStringLiteral("ソートしない")},
                         2);
        group.resize(250, 50);
        group.show();
        QVERIFY(QTest::qWaitForWindowExposed(&group));
        QTest::mouseClick(group.Button(1), Qt::LeftButton);
        QCOMPARE(group.ItemIndex(), 1);
        QTest::mouseClick(group.Button(0), Qt::LeftButton);
        QCOMPARE(group.ItemIndex(), 0);
        QTest::mouseClick(group.Button(0), Qt::LeftButton);
        QCOMPARE(group.ItemIndex(), 0);
    }
};

KARVO_QTEST_MAIN(TestWidgets)
#include "test_widgets.moc"
