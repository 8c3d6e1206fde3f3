// The file field (editable drop-down with a history) and the radio group, on their own.

#include "TestMain.h"
#include "app/ComboBox.h"
#include "app/RadioGroup.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

using karvo::ComboBox;
using karvo::RadioGroup;

namespace {

// Reads the list through the plain QComboBox calls, so a test sees what the widget itself holds,
// in order, and not what ComboBox's own ItemCount and Item report. An empty list gives an empty
// result.
QStringList Items(const ComboBox& box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

// Adds one item at a time through AddItem, after what the list already holds. A test that cares
// about the field's text sets it explicitly, since adding must leave it alone.
void AddItems(ComboBox& box, const QStringList& items)
{
    for (const QString& item : items)
        box.AddItem(item.toStdU16String());
}

// Six captions, so the last valid index is 5, the figure that the rows of settingTheItemIndex
// count on. The column test takes the first two, five or six of them.
const QStringList kConversions = {QStringLiteral("UTF16 to Shift-Jis"), QStringLiteral("UTF16 to Jis"),
                                  QStringLiteral("Jis to Shift-Jis"),   QStringLiteral("Jis to UTF16"),
                                  QStringLiteral("Shift-Jis to Jis"),   QStringLiteral("Shift-Jis to UTF16")};

} // namespace

// Each test builds its own widgets, so none depends on the order they run in. Qt Test calls a
// function ending in _data first and then runs its namesake once per row; the names and types
// given to addColumn must match those in QFETCH.
class TestWidgets : public QObject {
    Q_OBJECT
private slots:
    void comboBoxIsAnEditableFieldWithCaseSensitiveCompletion_data()
    {
        QTest::addColumn<int>("completion");
        QTest::addColumn<int>("mode");
        // The enum values travel as int, a type Qt Test can store and print without registration;
        // the test casts them back.
        QTest::newRow("inline") << int(ComboBox::Completion::Inline) << int(QCompleter::InlineCompletion);
        QTest::newRow("popup") << int(ComboBox::Completion::Popup) << int(QCompleter::PopupCompletion);
    }
    void comboBoxIsAnEditableFieldWithCaseSensitiveCompletion()
    {
        QFETCH(int, completion);
        QFETCH(int, mode);
        ComboBox box(nullptr, ComboBox::Completion(completion));
        QVERIFY(box.isEditable());
        QCOMPARE(box.insertPolicy(), QComboBox::NoInsert);
        // QVERIFY leaves the test function when it fails, so the two lines below never follow a
        // null completer.
        QVERIFY(box.completer() != nullptr);
        QCOMPARE(int(box.completer()->completionMode()), mode);
        QCOMPARE(box.completer()->caseSensitivity(), Qt::CaseSensitive);
        box.SetDropDownCount(16);
        QCOMPARE(box.maxVisibleItems(), 16);
    }

    // Items and text are independent: filling or emptying the list leaves the text alone.
    void itemsNeverChangeTheText()
    {
        ComboBox box;
        box.SetText(u"typed");
        // A plain QComboBox makes the first item added to an empty list current, which would
        // replace "typed" with "/a". The index of -1 checked below shows that nothing was
        // selected.
        AddItems(box, {QStringLiteral("/a"), QStringLiteral("/b")});
        QCOMPARE(box.currentText(), QStringLiteral("typed"));
        QCOMPARE(box.ItemIndex(), -1);
        QCOMPARE(Items(box), (QStringList {QStringLiteral("/a"), QStringLiteral("/b")}));
        box.ClearItems();
        QCOMPARE(box.ItemCount(), 0);
        QCOMPARE(box.currentText(), QStringLiteral("typed"));

        // The same with an empty field: the first item of a list just emptied must not move into
        // it either.
        box.SetText(u"");
        AddItems(box, {QStringLiteral("/a")});
        QCOMPARE(box.currentText(), QString());
    }

    void itemsBeyondTheListReadEmpty()
    {
        ComboBox box;
        // The second item is itself empty, so Item(1), inside the list, and Item(2), beyond it,
        // read alike. Only ItemCount tells the two cases apart.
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
        // Selecting is the one list operation here that does replace typed text: "typed" gives way
        // to "/b".
        box.SetItemIndex(1);
        QCOMPARE(box.ItemIndex(), 1);
        QCOMPARE(box.Text(), std::u16string(u"/b"));
        box.SetItemIndex(0);
        QCOMPARE(box.Text(), std::u16string(u"/a"));
    }

    // Inline: typing completes to the first item that begins with the typed text, letter case
    // counting; the added part is selected, so the next key replaces it. Enter adds nothing to
    // the list.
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

        // Up to the last slash all three items match; the capital D leaves only Dict.txt. The
        // typed part ends at D, so the selected rest is "ict.txt".
        QTest::keyClicks(edit, QStringLiteral("/home/user/D"));
        QCOMPARE(edit->text(), QStringLiteral("/home/user/Dict.txt"));
        QCOMPARE(edit->selectedText(), QStringLiteral("ict.txt"));

        // The first Backspace deletes the selected "ict.txt", the second the D, which leaves
        // "/home/user/". Completion must not fill the text in again after a deletion, or the keys
        // that follow would land in the wrong place.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QStringLiteral("dict-"));
        QCOMPARE(edit->text(), QStringLiteral("/home/user/dict-old.txt"));

        // End drops the selection of "old.txt" and goes behind it. Without this key the "2" would
        // replace the completed part and give "dict-2".
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClicks(edit, QStringLiteral("2"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(box.ItemCount(), 3);
        QCOMPARE(box.currentText(), QStringLiteral("/home/user/dict-old.txt2"));

        // With everything selected, the first key replaces the whole text. No item begins with
        // "/t", so from there on nothing is added to what is typed.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, QStringLiteral("/tmp/x"));
        QCOMPARE(edit->text(), QStringLiteral("/tmp/x"));
    }

    // Inline completion never fills in a name past the next "/" of what was typed, and nothing at
    // all for a text that names a file or a folder already.
    void inlineCompletionStopsAtAFolderAndAtExistingNames_data()
    {
        QTest::addColumn<QString>("typed"); // %1: the test's folder
        QTest::addColumn<QString>("shown");
        // Three of the items begin with this text, but it names a folder on disk, so none of them
        // is filled in.
        QTest::newRow("a folder's name") << "%1/data"
                                         << "%1/data";
        QTest::newRow("a folder's name and its slash") << "%1/data/"
                                                       << "%1/data/";
        // No slash follows in the matching item, so the whole rest of the name is filled in.
        QTest::newRow("into the folder") << "%1/data/s"
                                         << "%1/data/small.tsv";
        // The match is dataset/big.tsv, cut behind the slash that follows the typed part;
        // "big.tsv" takes further typing.
        QTest::newRow("up to the next slash") << "%1/datas"
                                              << "%1/dataset/";
        // data.txt.bak begins with this text, yet a file of exactly this name exists, so the user
        // keeps it.
        QTest::newRow("an existing file") << "%1/data.txt"
                                          << "%1/data.txt";
        QTest::newRow("a missing folder, up to its slash") << "%1/gone/a"
                                                           << "%1/gone/abc/";
    }
    void inlineCompletionStopsAtAFolderAndAtExistingNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Only data and data.txt are made on disk. dataset and gone exist as items alone, so
        // typing towards them is completed; creating them here would change what their rows test.
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("data")));
        QFile file(folder.filePath(QStringLiteral("data.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        ComboBox box;
        AddItems(box,
                 {folder.filePath(QStringLiteral("data/small.tsv")), folder.filePath(QStringLiteral("dataset/big.tsv")),
                  folder.filePath(QStringLiteral("data.txt.bak")), folder.filePath(QStringLiteral("gone/abc/x.txt"))});
        box.SetText(u"");
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.lineEdit()->setFocus();
        // The keys arrive one by one, so completion runs along the whole path and each key
        // replaces what the one before had filled in. Only the state after the last key is
        // compared.
        QTest::keyClicks(box.lineEdit(), typed.arg(folder.path()));
        QCOMPARE(box.lineEdit()->text(), shown.arg(folder.path()));
    }

    // Whatever the completion, a name that no entry begins with (letter case counting) stays as
    // typed, also once the field has lost the focus or taken Enter; an output field's popup only
    // offers entries.
    void completionNeverChangesATypedName_data()
    {
        QTest::addColumn<int>("completion");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");       // the text right after typing
        QTest::addColumn<QStringList>("offered"); // what the popup lists (popup completion)
        const QString dict = QStringLiteral("/data/Dict.txt");
        const QString old = QStringLiteral("/data/dict-old.txt");
        // Five cases for each of the two kinds of completion. The kind is part of the row's name,
        // which keeps the names distinct.
        for (const auto completion : {ComboBox::Completion::Inline, ComboBox::Completion::Popup}) {
            const bool popup = completion == ComboBox::Completion::Popup;
            const char* name = popup ? "popup" : "inline";
            QTest::addRow("%s: matches no entry", name) << int(completion) << "/data/x.txt"
                                                        << "/data/x.txt" << QStringList();
            // Ignoring letter case, this would match Dict.txt. The other entry shares "/data/dict"
            // but goes on with "-" where the typed text has ".".
            QTest::addRow("%s: an entry in other letter case", name) << int(completion) << "/data/dict.txt"
                                                                     << "/data/dict.txt" << QStringList();
            QTest::addRow("%s: an entry's start in other letter case", name) << int(completion) << "/DATA/D"
                                                                             << "/DATA/D" << QStringList();
            // The two kinds part here: inline puts the entry into the field, while the popup lists
            // it and leaves the field as typed.
            QTest::addRow("%s: the start of an entry", name)
                << int(completion) << "/data/D" << (popup ? QStringLiteral("/data/D") : dict)
                << (popup ? QStringList {dict} : QStringList());
            // Both entries match: inline takes the one added first, the popup lists both in the
            // order added. The inline row relies on there being no /data folder on the machine, as
            // a text that names an existing folder is not completed.
            QTest::addRow("%s: the start of two entries", name)
                << int(completion) << "/data/" << (popup ? QStringLiteral("/data/") : dict)
                << (popup ? QStringList {dict, old} : QStringList());
        }
    }
    void completionNeverChangesATypedName()
    {
        QFETCH(int, completion);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QStringList, offered);
        QWidget window;
        auto* box = new ComboBox(&window, ComboBox::Completion(completion));
        // A second field, there only to take the focus away from the first. The window owns both
        // and deletes them.
        auto* other = new QLineEdit(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(box);
        layout->addWidget(other);
        AddItems(*box, {QStringLiteral("/data/Dict.txt"), QStringLiteral("/data/dict-old.txt")});
        window.show();
        // A widget gets the keyboard focus only in an active window, so activation is asked for
        // and waited for before the focus is set.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->lineEdit()->setFocus();
        QTRY_VERIFY(box->lineEdit()->hasFocus());

        QTest::keyClicks(box->lineEdit(), typed);
        QCOMPARE(box->currentText(), shown);
        QAbstractItemView* popup = box->completer()->popup(); // none for inline completion
        // A popup view may exist without being shown, so its rows count as offered only while it
        // is visible.
        const bool listing = popup != nullptr && popup->isVisible();
        QStringList listed;
        // The view's model holds just the matches for the typed text, not all items of the box.
        if (listing)
            for (int row = 0; row < popup->model()->rowCount(); ++row)
                listed << popup->model()->index(row, 0).data().toString();
        QCOMPARE(listed, offered);
        if (listing)
            QTest::keyClick(popup, Qt::Key_Escape); // the user does not pick one
        QCOMPARE(box->currentText(), shown);

        // Leaving the field, Enter, and leaving it again keep the text.
        other->setFocus();
        // Focus may change only once events are processed, so the check is repeated until it holds
        // or times out.
        QTRY_VERIFY(other->hasFocus());
        QCOMPARE(box->currentText(), shown);
        box->lineEdit()->setFocus();
        QTRY_VERIFY(box->lineEdit()->hasFocus());
        // End drops a selection that completion or the return of the focus may have left, so Enter
        // meets the full text with the caret behind it.
        QTest::keyClick(box->lineEdit(), Qt::Key_End);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        QCOMPARE(box->currentText(), shown);
        // Neither Enter nor losing the focus, each done twice or once above, may add the typed
        // name to the list.
        QCOMPARE(box->count(), 2);
    }

    void radioGroupStartsWithNothingSelected()
    {
        // The last argument is the number of columns. The title keeps its "&", the mark of the
        // shortcut key, when read back.
        RadioGroup group(QStringLiteral("文字コード選択(&K)"), kConversions, 3);
        QCOMPARE(group.title(), QStringLiteral("文字コード選択(&K)"));
        QCOMPARE(group.ItemCount(), 6);
        // An index of -1 stands for no selection, here and in the rows of settingTheItemIndex.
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
        // A new group already has nothing selected, so setting -1 first changes nothing and the
        // row tests the step from a fresh group.
        QTest::newRow("none to an item") << -1 << 2 << 2;
        QTest::newRow("item to another") << 1 << 4 << 4;
        QTest::newRow("item to none") << 3 << -1 << -1;
        // Out of range is not an error: anything below 0 ends as -1, anything from 6 up as 5. The
        // rows with INT_MIN and INT_MAX take this to the ends of the type.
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
        // The index and the buttons must agree. With -1 expected the comparison is false for each
        // i, so no button may be checked.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(group.Button(i)->isChecked(), i == expected);
    }

    // After "none selected" the group is exclusive again.
    void groupStaysExclusiveAfterSelectingNone()
    {
        RadioGroup group(QString(), kConversions, 3);
        group.SetItemIndex(1);
        // Qt refuses to uncheck the checked button of an exclusive group, so selecting none needs
        // special handling in the group. The steps below show that the rule holds again
        // afterwards.
        group.SetItemIndex(-1);
        // The buttons are set directly, not through SetItemIndex, so ItemIndex must follow their
        // state.
        group.Button(2)->setChecked(true);
        group.Button(4)->setChecked(true);
        QCOMPARE(group.ItemIndex(), 4);
        QVERIFY(!group.Button(2)->isChecked());
        // Unchecking the only checked button has no effect in an exclusive group, so the index
        // stays 4.
        group.Button(4)->setChecked(false);
        QCOMPARE(group.ItemIndex(), 4);
    }

    // Items fill the columns top to bottom, one column after the other.
    void itemsFillColumnsTopToBottom_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QList<QPoint>>("cells"); // (column, row) of each item
        // Six items in three columns make two rows: item i sits in column i / 2 and row i % 2, so
        // item 3 is at (1, 1).
        QTest::newRow("six in three columns")
            << 6 << 3 << QList<QPoint> {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}};
        QTest::newRow("two side by side") << 2 << 2 << QList<QPoint> {{0, 0}, {1, 0}};
        // The rows are rounded up, 5 / 2 to 3, so item 3 opens the second column, which stays one
        // short.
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
        // The positions are read only after the group is on screen, when its layout has placed the
        // buttons.
        QVERIFY(QTest::qWaitForWindowExposed(&group));
        QCOMPARE(group.ItemCount(), count);
        // QMap keeps its keys sorted, so values() later gives the positions in column and row
        // order, whatever order they went in.
        QMap<int, int> xOfColumn;
        QMap<int, int> yOfRow;
        for (int i = 0; i < count; ++i) {
            const QRect r = group.Button(i)->geometry();
            QVERIFY(group.rect().contains(r));
            const QPoint cell = cells.at(i);
            xOfColumn.insert(cell.x(), r.x()); // the same for every item of a column, as asserted next
            yOfRow.insert(cell.y(), r.y());
        }
        // The first pass kept the position of the last item in each column and row; this pass
        // holds every item against it, so one button out of line fails.
        for (int i = 0; i < count; ++i) {
            const QRect r = group.Button(i)->geometry();
            QCOMPARE(r.x(), xOfColumn.value(cells.at(i).x()));
            QCOMPARE(r.y(), yOfRow.value(cells.at(i).y()));
        }
        const QList<int> xs = xOfColumn.values();
        const QList<int> ys = yOfRow.values();
        // is_sorted alone would accept equal positions; finding no equal neighbours as well makes
        // them strictly increasing, so no two columns or rows coincide. A single row passes
        // trivially.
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
        // A second click on the selected item must not switch it off.
        QTest::mouseClick(group.Button(0), Qt::LeftButton);
        QCOMPARE(group.ItemIndex(), 0);
    }
};

// The class is defined in a .cpp file, so the code moc generates for its Q_OBJECT has to be
// included below it; without that the test would not link.
KARVO_QTEST_MAIN(TestWidgets)
#include "test_widgets.moc"
