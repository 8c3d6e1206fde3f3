// The window in the user's language: English for a user who does not ask for Japanese (this test
// runs with LANGUAGE=en), Japanese, its own, for one who does. Every control's text, its
// accelerators, and every message, in both; the engine's failures worded from what they carry.

#include "RecordingMessageBox.h"
#include "TestMain.h"
#include "app/AppTitle.h"
#include "app/CompletionText.h"
#include "app/FailureMessage.h"
#include "app/FileDialog.h"
#include "app/MainWindow.h"
#include "app/ProgressDialog.h"
#include "app/RadioGroup.h"
#include "app/Translations.h"
#include "engine/codec/CodePages.h"
#include "engine/codec/Encoding.h"
#include "engine/io/Exceptions.h"
#include "engine/io/FileIo.h"
#include "settings/FileNameText.h"
#include "settings/IniFile.h"
#include "settings/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <functional>
#include <memory>

using karvo::MainWindow;
using karvo::WindowLanguage;

namespace {

// Japanese comes first, so a loop over this array that runs to its end leaves English in force,
// the same language cleanup() sets.
constexpr WindowLanguage kBoth[] = {WindowLanguage::Japanese, WindowLanguage::English};

// Labels a failed check with the language that was being tried. It returns a string literal, so
// the pointer can be handed to QVERIFY2 without any lifetime concern.
const char* NameOf(WindowLanguage language)
{
    return language == WindowLanguage::Japanese ? "Japanese" : "English";
}

// The text a control of the window shows: a widget's, a radio group's item (item >= 0), a menu's.
QString TextOf(const MainWindow& form, const QString& name, int item)
{
    // The window has to be matched by its own object name first: findChild looks only among
    // descendants and would not return the form itself.
    if (name == form.objectName())
        return form.windowTitle();
    // A name that matches nothing gives null here. qobject_cast passes null through, so each test
    // below fails in turn and the placeholder at the end is returned.
    QObject* control = form.findChild<QObject*>(name);
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    if (auto* button = qobject_cast<QPushButton*>(control))
        return button->text();
    // An item of -1 asks for the group's caption, while 0 and up pick one of its radio buttons.
    if (auto* group = qobject_cast<karvo::RadioGroup*>(control))
        return item < 0 ? group->title() : group->Button(item)->text();
    if (auto* menu = qobject_cast<QMenu*>(control))
        return menu->title();
    if (auto* action = qobject_cast<QAction*>(control))
        return action->text();
    // A missing control yields a text naming it rather than a null access, so the comparison in
    // the test fails with the control's name in its output.
    return QStringLiteral("<no control %1>").arg(name);
}

// Whether a control's text shows whole in the designed size.
bool Fits(const MainWindow& form, const QString& name, int item)
{
    // Searches for widgets only, so the window's own name and a menu action's name both give null
    // and end in the final `true`. A QMenu is a widget but neither a label nor a button, and ends
    // there too: only groups, labels and buttons are measured.
    QWidget* control = form.findChild<QWidget*>(name);
    // A caption fits when the group is at least as wide as its minimum size hint; an item fits
    // when its radio button is at least as wide as its size hint. Only widths are compared.
    if (auto* group = qobject_cast<karvo::RadioGroup*>(control))
        return item < 0 ? group->minimumSizeHint().width() <= group->width()
                        : group->Button(item)->sizeHint().width() <= group->Button(item)->width();
    if (qobject_cast<QLabel*>(control) != nullptr || qobject_cast<QPushButton*>(control) != nullptr)
        return control->sizeHint().width() <= control->width();
    return true;
}

// Enters text key by key, as a user would, so the combo box's editing signals fire. Selecting
// everything first makes the first key replace the old content. An empty text sends no key at all,
// and the field then keeps what it held.
void Type(karvo::ComboBox* box, const QString& text)
{
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), text);
}

// Creates or truncates the file and reports success only when it opened and took every byte. The
// QFile closes as it leaves scope, so the content can be read by the time the caller goes on.
bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The failure that `raise` throws.
template <typename Raise>
std::exception_ptr Caught(Raise&& raise)
{
    try {
        raise();
    } catch (...) {
        // Keeps the exception alive with its dynamic type, so a caller can rethrow it as often as
        // it needs, here once for each language and once more for its what().
        return std::current_exception();
    }
    // Null means that nothing was thrown. The test checks for this before going on, because
    // rethrowing a null pointer is not allowed.
    return nullptr;
}

// Rethrows the failure to get a reference with its real type, then has it worded in whichever
// language is in force at the time of the call. The pointer must not be null, and anything not
// derived from std::exception passes through uncaught.
QString MessageOf(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return karvo::FailureMessage(e);
    }
    return {};
}

// Gives the exception's own what(), passed through ReadableText as the window's messages are
// expected to be. This is the expected Japanese text for rows that leave that column empty. The
// same precondition holds as for MessageOf: no null pointer.
QString WhatOf(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromStdU16String(karvo::ReadableText(e.what()));
    }
    return {};
}

} // namespace

// Qt Test runs init() and cleanup() around every data row, so each row gets a fresh folder and
// starts without a window. Within one row the tests usually loop over both languages, and those
// passes share the folder and whatever the first pass left in it.
class TestEnglish : public QObject {
    Q_OBJECT
private:
    // Holds the settings path and the input and output files of the current row. It is declared
    // before the window, so it is destroyed after it, the same order cleanup() follows.
    std::unique_ptr<QTemporaryDir> folder_;
    // The one window that NewForm and ShownForm hand out. Their raw pointers do not own it and
    // dangle as soon as the next call to either replaces it.
    std::unique_ptr<MainWindow> form_;

    // Usable only between init() and cleanup(), as folder_ is null outside them. The _data
    // functions run before init(), which is why their rows cannot call it and carry a %1
    // placeholder instead.
    QString PathOf(const QString& name) const { return folder_->filePath(name); }

    // Builds a window whose texts are in the given language. The order is fixed: the old window
    // goes, the language is switched, and the new window is built under it. Returns null when the
    // language cannot be put in force, and then no window is left in form_ either.
    MainWindow* NewForm(WindowLanguage language)
    {
        // Destroyed before the switch, so no window of the previous language is around while the
        // translation changes or while its successor is built.
        form_.reset();
        if (!karvo::UseWindowLanguage(language))
            return nullptr;
        // The constructor takes the path as bytes, hence encodeName. The settings path lies in the
        // row's temporary folder, which keeps the test away from the user's own settings.
        form_ = std::make_unique<MainWindow>(QFile::encodeName(PathOf(QStringLiteral("karvo.INI"))).toStdString());
        return form_.get();
    }

    // As NewForm, but on screen and active, which tests need when they measure widgets or send
    // keys that depend on the active window. Null means either that the language could not be set
    // or that the window did not become active before the wait ran out.
    MainWindow* ShownForm(WindowLanguage language)
    {
        MainWindow* form = NewForm(language);
        if (form == nullptr)
            return nullptr;
        form->ShowCentred();
        // This only requests activation; the window system grants it later. The wait that follows
        // is what makes sure that focus and Alt shortcuts work when the caller gets the window.
        QApplication::setActiveWindow(form);
        return QTest::qWaitForWindowActive(form) ? form : nullptr;
    }

private slots:
    void initTestCase() { karvo::SetApplicationTitle(QStringLiteral("Karvo")); }
    // A new folder for each row, so no input, output or settings file of one row can affect the
    // next.
    void init()
    {
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
    }
    // Also runs after a row that failed halfway. The window is destroyed before the folder that
    // holds its settings path.
    void cleanup()
    {
        form_.reset();
        folder_.reset();
        // A check that fails during the Japanese pass leaves the loop early, with Japanese still
        // in force. Setting English here keeps that from reaching the next row.
        karvo::UseWindowLanguage(WindowLanguage::English);
    }

    // As the program starts under LANGUAGE=en: the window comes up in English.
    void theApplicationSpeaksTheUsersLanguage()
    {
        QCOMPARE(karvo::WindowLanguageFor(QLocale::system().uiLanguages()), WindowLanguage::English);
        // Built directly and not through NewForm, which would switch the language first and hide
        // what the program chose at its start. It is also the first test slot, and slots run in
        // the order of their declaration, so no other test has changed the language yet.
        MainWindow form(QFile::encodeName(PathOf(QStringLiteral("karvo.INI"))).toStdString());
        QCOMPARE(form.dictConvertButton->text(), QStringLiteral("&Convert"));
    }

    // The first of the user's languages that the window speaks; English when it speaks none.
    void languageIsTheFirstOfTheUsersThatTheWindowSpeaks_data()
    {
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<bool>("japanese");
        QTest::newRow("ja_JP.UTF-8") << QStringList {"ja-JP", "ja-Jpan-JP", "ja"} << true;
        QTest::newRow("LANGUAGE=ja") << QStringList {"ja"} << true;
        QTest::newRow("en_US.UTF-8") << QStringList {"en-US", "en-Latn-US", "en"} << false;
        QTest::newRow("en_GB") << QStringList {"en-GB"} << false;
        QTest::newRow("de_DE.UTF-8") << QStringList {"de-DE", "de-Latn-DE", "de"} << false;
        QTest::newRow("C") << QStringList {"C"} << false;
        // With no language listed at all the answer is still English, the same fallback as for a
        // list holding only languages the window does not speak.
        QTest::newRow("nothing") << QStringList {} << false;
        // The order decides, not mere presence. Here de and de-DE are passed over and ja is the
        // first match, so the answer is Japanese; in the next row en comes before ja and wins; in
        // the last one en-GB counts as English and also wins over the ja after it.
        QTest::newRow("LANGUAGE=de:ja") << QStringList {"de", "de-DE", "ja", "ja-JP"} << true;
        QTest::newRow("LANGUAGE=en:ja") << QStringList {"en", "ja"} << false;
        QTest::newRow("LANGUAGE=fr:en_GB:ja") << QStringList {"fr", "en-GB", "ja"} << false;
    }
    void languageIsTheFirstOfTheUsersThatTheWindowSpeaks()
    {
        QFETCH(QStringList, languages);
        QFETCH(bool, japanese);
        // The column is a bool, so `false` stands for English.
        QCOMPARE(karvo::WindowLanguageFor(languages) == WindowLanguage::Japanese, japanese);
    }

    // Every control's text in both languages, each shown whole in its designed size. The six
    // conversions are English in both.
    void controlsSpeakTheWindowsLanguage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("item"); // a radio group's item; -1: its caption
        QTest::addColumn<QString>("japanese");
        QTest::addColumn<QString>("english");
        // Adds one row and builds its tag from the control and the item: RadioGroup2 with item 0
        // becomes "RadioGroup2 item 0", while -1 leaves the bare name. This keeps the tags of a
        // group's rows distinct. Object names are plain ASCII; the texts are UTF-8.
        const auto row = [](const char* name, int item, const char* japanese, const char* english) {
            QTest::addRow("%s%s", name, item < 0 ? "" : qPrintable(QStringLiteral(" item %1").arg(item)))
                << QString::fromLatin1(name) << item << QString::fromUtf8(japanese) << QString::fromUtf8(english);
        };
        // The window title is the same in both languages, but it is still checked in each, which
        // catches a translation that would change it.
        row("FormMain", -1, "KARVO Ver100", "KARVO Ver100");
        row("MenuFile", -1, "ファイル(&F)", "&File");
        row("MenuHistoryClear", -1, "履歴クリア(&H)", "Clear &History");
        row("Label3", -1, "[TAB] を[ /// ]に変換", "Convert [TAB] to [ /// ]");
        row("Label1", -1, "変換前:", "Input:");
        row("Label2", -1, "変換後:", "Output:");
        row("BtnTabRead", -1, "変換前(&C)", "&Input File…");
        row("BtnTabSave", -1, "変換後(&D)", "&Output File…");
        row("RadioGroup2", -1, "ソート(&S)", "&Sort");
        row("RadioGroup2", 0, "ソートする", "Sort");
        row("RadioGroup2", 1, "ソートしない", "Do not sort");
        row("RadioGroup3", -1, "重複(&M)", "&Duplicates");
        row("RadioGroup3", 0, "重複を削除する", "Merge");
        row("RadioGroup3", 1, "重複を削除しない", "Do not merge");
        row("BtnTabConvert", -1, "変換(&E)", "&Convert");
        row("Label6", -1, "文字コードの変換", "Encoding conversion");
        row("Label4", -1, "変換前:", "Input:");
        row("Label5", -1, "変換後:", "Output:");
        // The two halves of the window have controls with the same English captions, but a letter
        // may serve only once. I, O and C are used by the upper buttons, so the lower ones
        // underline P, U and V.
        row("BtnCodeRead", -1, "変換前(&H)", "In&put File…");
        row("BtnCodeSave", -1, "変換後(&I)", "O&utput File…");
        row("RadioGroup1", -1, "文字コード選択(&K)", "&Encoding");
        // The position in this array is the item index of the radio button. Other tests rely on
        // it: index 0 reads UTF-16 and index 4 reads Shift-JIS.
        const char* conversions[] = {"UTF16 to Shift-Jis", "UTF16 to Jis",     "Jis to Shift-Jis",
                                     "Jis to UTF16",       "Shift-Jis to Jis", "Shift-Jis to UTF16"};
        for (int i = 0; i < 6; ++i)
            row("RadioGroup1", i, conversions[i], conversions[i]);
        row("BtnCodeConvert", -1, "変換(&J)", "Con&vert");
    }
    void controlsSpeakTheWindowsLanguage()
    {
        QFETCH(QString, name);
        QFETCH(int, item);
        QFETCH(QString, japanese);
        QFETCH(QString, english);
        for (const WindowLanguage language : kBoth) {
            // The window must be shown before Fits measures it, so that the widths compared are
            // those the user sees.
            const MainWindow* form = ShownForm(language);
            QVERIFY2(form != nullptr, "the translation is found");
            QCOMPARE(TextOf(*form, name, item), language == WindowLanguage::Japanese ? japanese : english);
            // The row's tag already names the control, so the failure text only needs to add the
            // language.
            QVERIFY2(Fits(*form, name, item), NameOf(language));
        }
    }

    // Each button, group and menu has its own underlined letter in either language, so Alt with
    // it always means one control.
    void acceleratorsAreOnePerControl()
    {
        for (const WindowLanguage language : kBoth) {
            const MainWindow* form = NewForm(language);
            QVERIFY(form != nullptr);
            // The menu's title joins the list because Alt opens it from the window, just as it
            // reaches a button. MenuHistoryClear is left out, since its letter counts only while
            // the menu is open; in Japanese it shares H with BtnCodeRead without a clash.
            QStringList texts {form->fileMenu->title()};
            for (const QPushButton* button : form->findChildren<QPushButton*>())
                texts << button->text();
            for (const karvo::RadioGroup* group : form->findChildren<karvo::RadioGroup*>())
                texts << group->title();
            // One menu, six buttons and three radio groups. A control added to the window makes
            // this fail first, a reminder to give it a letter of its own and to update the count.
            QCOMPARE(texts.size(), 10);
            QSet<int> keys;
            for (const QString& text : texts) {
                // Turns the letter after "&" into its shortcut, so "&File" gives Alt+F. A text
                // without such a letter gives an empty sequence, which the next check reports with
                // the text itself.
                const QKeySequence key = QKeySequence::mnemonic(text);
                QVERIFY2(!key.isEmpty(), qPrintable(text));
                keys.insert(key[0].toCombined());
            }
            // The set drops duplicates, so equal sizes mean that no two controls share a shortcut.
            // On failure all the texts are printed, as the set alone would not tell which two
            // collide.
            QVERIFY2(keys.size() == texts.size(), qPrintable(texts.join(u' ')));
        }
    }

    // In English, Alt with the underlined letter presses the button, moves into the radio group
    // or opens the menu.
    void englishAcceleratorsReachTheirControls_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("control");
        QTest::newRow("Alt+I") << int(Qt::Key_I) << "BtnTabRead";
        QTest::newRow("Alt+O") << int(Qt::Key_O) << "BtnTabSave";
        QTest::newRow("Alt+C") << int(Qt::Key_C) << "BtnTabConvert";
        QTest::newRow("Alt+S") << int(Qt::Key_S) << "RadioGroup2";
        QTest::newRow("Alt+D") << int(Qt::Key_D) << "RadioGroup3";
        QTest::newRow("Alt+P") << int(Qt::Key_P) << "BtnCodeRead";
        QTest::newRow("Alt+U") << int(Qt::Key_U) << "BtnCodeSave";
        QTest::newRow("Alt+V") << int(Qt::Key_V) << "BtnCodeConvert";
        QTest::newRow("Alt+E") << int(Qt::Key_E) << "RadioGroup1";
        QTest::newRow("Alt+F") << int(Qt::Key_F) << "MenuFile";
    }
    void englishAcceleratorsReachTheirControls()
    {
        QFETCH(int, key);
        QFETCH(QString, control);
        // The Input File and Output File buttons ask for a file when pressed. Answering at once
        // with no choice keeps a real dialog from opening and waiting for a user.
        karvo::FileDialog::SetPresenter([](auto...) { return std::nullopt; }); // cancelled
        // Takes the messages a pressed button may bring up, so that no modal box stops the test.
        RecordingMessageBox boxes;
        MainWindow* form = ShownForm(WindowLanguage::English);
        QVERIFY(form != nullptr);
        // Starts every row from the same control, so the radio group rows see the focus move and
        // do not depend on what the window focuses first.
        form->dictInputBox->setFocus();
        // The type of the control picks the check. A radio group's or the menu's name finds no
        // QPushButton, gives null and falls to the branches below.
        if (auto* button = form->findChild<QPushButton*>(control)) {
            QSignalSpy clicked(button, &QPushButton::clicked);
            QTest::keyClick(form, Qt::Key(key), Qt::AltModifier);
            // A button pressed through its Alt shortcut is animated and emits clicked() a moment
            // later, so the count has to be waited for.
            QTRY_COMPARE(clicked.count(), 1);
        } else if (control == QStringLiteral("MenuFile")) {
            QTest::keyClick(form, Qt::Key(key), Qt::AltModifier);
            QTRY_VERIFY(form->fileMenu->isVisible());
            // An open popup menu holds the keyboard and mouse input, so it is closed before the
            // row ends.
            QTest::keyClick(form->fileMenu, Qt::Key_Escape);
        } else {
            auto* group = form->findChild<karvo::RadioGroup*>(control);
            QTest::keyClick(form, Qt::Key(key), Qt::AltModifier);
            // The focus lands on a radio button inside the group and not on the group itself,
            // hence the question whether the group is an ancestor of the focused widget.
            QTRY_VERIFY(group->isAncestorOf(QApplication::focusWidget()));
        }
        // The presenter is set on the class, not on this window, so the cancelling one must be
        // taken out again or it would answer in later tests too.
        karvo::FileDialog::SetPresenter({});
    }

    // What a conversion reports at its end, with the plural an English count takes.
    void completionInBothLanguages_data()
    {
        QTest::addColumn<quint64>("unmappable");
        QTest::addColumn<quint64>("bestFit");
        QTest::addColumn<quint64>("malformed");
        // One line number for each kind of loss, in the order of the three count columns:
        // unmappable, best fit, malformed. A 0 means that the line is not known.
        QTest::addColumn<QList<quint64>>("firstLines");
        QTest::addColumn<quint64>("units");
        QTest::addColumn<QString>("japanese");
        QTest::addColumn<QString>("english");
        QTest::newRow("nothing lost") << quint64(0) << quint64(0) << quint64(0) << QList<quint64> {0, 0, 0}
                                      << quint64(0) << QStringLiteral("変換が完了しました")
                                      << QStringLiteral("Conversion finished");
        QTest::newRow("one of each, no share")
            << quint64(1) << quint64(1) << quint64(1) << QList<quint64> {4, 5, 6} << quint64(0)
            << QStringLiteral("変換が完了しました\n1 文字を ? に置き換えました (最初は 4 行目)\n"
                              "1 文字を似た文字に置き換えました (最初は 5 行目)\n"
                              "不正なバイト列 1 か所を置き換えました (最初は 6 行目)")
            << QStringLiteral("Conversion finished\n1 character was replaced with ? (on line 4)\n"
                              "1 character was replaced with a similar one (on line 5)\n"
                              "1 malformed byte sequence was replaced (on line 6)");
        // The shares are counts out of 24690 units: 12345 is 50.0%, and 2000 is 8.1%. The 2
        // best-fit characters are about 0.008%, which would round to 0.0%, so the text says less
        // than 0.1% instead. Counts from a thousand up get a comma.
        QTest::newRow("many, with shares")
            << quint64(12345) << quint64(2) << quint64(2000) << QList<quint64> {40, 1, 9} << quint64(24690)
            << QStringLiteral("変換が完了しました\n12,345 文字 (全体の 50.0%) を ? に置き換えました (最初は 40 行目)\n"
                              "2 文字 (全体の 0.1% 未満) を似た文字に置き換えました (最初は 1 行目)\n"
                              "不正なバイト列 2,000 か所 (全体の 8.1%) を置き換えました (最初は 9 行目)")
            << QStringLiteral("Conversion finished\n"
                              "12,345 characters (50.0% of the text) were replaced with ? (the first on line 40)\n"
                              "2 characters (less than 0.1% of the text) were replaced with similar ones "
                              "(the first on line 1)\n"
                              "2,000 malformed byte sequences (8.1% of the text) were replaced (the first on line 9)");
        // Line numbers of 0 drop the part about the line, and a count of 0, here for best fit,
        // drops its whole sentence.
        QTest::newRow("first lines unknown")
            << quint64(3) << quint64(0) << quint64(1) << QList<quint64> {0, 0, 0} << quint64(0)
            << QStringLiteral("変換が完了しました\n3 文字を ? に置き換えました\n不正なバイト列 1 か所を置き換えました")
            << QStringLiteral("Conversion finished\n3 characters were replaced with ?\n"
                              "1 malformed byte sequence was replaced");
    }
    void completionInBothLanguages()
    {
        QFETCH(quint64, unmappable);
        QFETCH(quint64, bestFit);
        QFETCH(quint64, malformed);
        QFETCH(QList<quint64>, firstLines);
        QFETCH(quint64, units);
        QFETCH(QString, japanese);
        QFETCH(QString, english);
        karvo::LossReport loss;
        loss.unmappable = unmappable;
        loss.bestFit = bestFit;
        loss.malformed = malformed;
        for (int k = 0; k < 3; ++k)
            loss.firstLine[k] = firstLines[k];
        loss.units = units;
        for (const WindowLanguage language : kBoth) {
            // No window is needed: the text is put together when CompletionText is called, so one
            // and the same report is worded anew after each switch.
            QVERIFY(karvo::UseWindowLanguage(language));
            QCOMPARE(karvo::CompletionText(loss), language == WindowLanguage::Japanese ? japanese : english);
        }
    }

    // The engine's failures, worded from what they carry: in Japanese exactly the engine's own
    // message, in English with the system's reason as the C library gives it (here the C locale's).
    void failuresInBothLanguages_data()
    {
        QTest::addColumn<std::function<void()>>("raise");
        QTest::addColumn<QString>("japanese"); // empty: the engine's message, what()
        QTest::addColumn<QString>("english");
        // A failure on a relative name is reported with the absolute path, so the expected text
        // for "out/x.txt" has to begin with the directory the test runs in.
        const QString cwd = QDir::currentPath();
        using Raise = std::function<void()>;
        // The rows store a function and throw nothing yet; the exception is raised later, inside
        // the test. Each lambda is wrapped in Raise because the column expects exactly that type,
        // and a bare lambda has a type of its own.
        QTest::newRow("open") << Raise([] { karvo::ThrowOpenError("/no/such.txt", ENOENT); }) << QString()
                              << QStringLiteral("Cannot open \"/no/such.txt\": No such file or directory");
        // Bytes that do not form valid UTF-8 appear as lower-case hex escapes, so the name stays
        // readable and can still be told from others.
        QTest::newRow("open, a name that is not UTF-8")
            << Raise([] { karvo::ThrowOpenError("/d/\x82\xA0.txt", EACCES); }) << QString()
            << QStringLiteral("Cannot open \"/d/\\x82\\xa0.txt\": Permission denied");
        QTest::newRow("create, a relative name")
            << Raise([] { karvo::ThrowCreateError("out/x.txt", EISDIR); }) << QString()
            << QStringLiteral("Cannot create \"%1/out/x.txt\": Is a directory").arg(cwd);
        QTest::newRow("write") << Raise([] { karvo::ThrowWriteError("/dev/full", ENOSPC); }) << QString()
                               << QStringLiteral("Error writing \"/dev/full\": No space left on device");
        // The exception's own text, "(the engine's text)", appears in neither expected message,
        // which shows that both are built from the carried fields. ENOSPC is why the write failed,
        // EPERM why the old content could not be restored, and the backup path tells the user
        // where that content is.
        QTest::newRow("write, the old content not put back")
            << Raise([] {
                   throw karvo::EWriteError(
                       "(the engine's text)",
                       {.path = "/d/a.txt", .error = ENOSPC, .backup = "/d/.a.txt.karvo-bak", .restoreError = EPERM});
               })
            << QStringLiteral(
                   "ストリームへの書き込みエラー \"/d/a.txt\"。No space left on device。ファイル \"/d/a.txt\" "
                   "を元に戻せません。Operation not permitted。不完全かもしれません。元の内容は "
                   "\"/d/.a.txt.karvo-bak\" にあります")
            << QStringLiteral("Error writing \"/d/a.txt\": No space left on device. The file could not be put back "
                              "as it was (Operation not permitted) and may be incomplete; its old content is in "
                              "\"/d/.a.txt.karvo-bak\"");
        // The cast makes a CodePage value that the lookup has no row for, so the failure comes
        // from the lookup itself.
        QTest::newRow("code page") << Raise([] { karvo::CodePageRowOf(static_cast<karvo::CodePage>(437)); })
                                   << QString() << QStringLiteral("Invalid code page");
        // The same exception type covers two failures, told apart by its details: with an index
        // set it is the range error, and without one, as in the next row, it is the refused
        // duplicate.
        QTest::newRow("list index") << Raise([] { throw karvo::EStringListError("(text)", {.index = -1}); })
                                    << QStringLiteral("リストのインデックスが範囲を超えています (-1)")
                                    << QStringLiteral("List index out of bounds (-1)");
        QTest::newRow("list duplicate") << Raise([] { throw karvo::EStringListError("(text)", {}); })
                                        << QStringLiteral("文字列リストに重複した文字列は追加できません")
                                        << QStringLiteral("A string list cannot take the same string twice");
        // /proc takes no new files, not even from root.
        QTest::newRow("settings") << Raise([] {
            karvo::IniFile().Save("/proc/self/karvo-settings/karvo.INI");
        }) << QString() << QStringLiteral("Cannot write the settings file \"/proc/self/karvo-settings/karvo.INI\"");
        QTest::newRow("lost characters") << Raise([] { throw karvo::ELossError(); }) << QString()
                                         << QStringLiteral("Nothing was written, as characters would have been lost");
        QTest::newRow("memory") << Raise([] { throw karvo::EOutOfMemory(); }) << QString()
                                << QStringLiteral("Not enough memory");
        // Unlike EOutOfMemory, the what() of std::bad_alloc is the C++ library's wording, so the
        // Japanese text has to be spelled out here.
        QTest::newRow("memory, the library's word")
            << Raise([] { throw std::bad_alloc(); }) << QStringLiteral("メモリが足りません")
            << QStringLiteral("Not enough memory");
        QTest::newRow("stopped") << Raise([] { throw karvo::Cancelled(); }) << QString()
                                 << QStringLiteral("The conversion was stopped");
        // A text of its own is all there is, in either language.
        QTest::newRow("a text of its own") << Raise([] { throw karvo::EWriteError("ストリームへの書き込みエラー"); })
                                           << QString() << QStringLiteral("ストリームへの書き込みエラー");
        // An exception that is not the engine's keeps its own text in both languages; only the
        // invalid byte is made readable, as \x82.
        QTest::newRow("not the engine's")
            << Raise([] { throw std::runtime_error("bad \x82"); }) << QString() << QStringLiteral("bad \\x82");
    }
    void failuresInBothLanguages()
    {
        QFETCH(std::function<void()>, raise);
        QFETCH(QString, japanese);
        QFETCH(QString, english);
        // Thrown once and worded twice. This shows that the language counts when the message is
        // asked for, not when the failure happened.
        const std::exception_ptr failure = Caught(raise);
        QVERIFY(failure != nullptr);
        QVERIFY(karvo::UseWindowLanguage(WindowLanguage::Japanese));
        // An empty column means that the Japanese message must equal the engine's own what(), so
        // most rows need not repeat that text.
        QCOMPARE(MessageOf(failure), japanese.isEmpty() ? WhatOf(failure) : japanese);
        QVERIFY(karvo::UseWindowLanguage(WindowLanguage::English));
        QCOMPARE(MessageOf(failure), english);
    }

    // What a save tells on the way, in both languages; in Japanese as the engine's own text.
    void saveNoticesInBothLanguages_data()
    {
        using Kind = karvo::SaveNotice::Kind;
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("english");
        QTest::newRow("a dead save's backup")
            << int(Kind::DeadSave)
            << QStringLiteral("An earlier save of \"/d/\\x82.txt\" did not finish; the file's old content is in "
                              "\"/d/.\\x82.txt.k3Zq9x.karvo-bak\"");
        QTest::newRow("a restore that failed")
            << int(Kind::RestoreFailed)
            << QStringLiteral("The file \"/d/\\x82.txt\" could not be put back as it was (Operation not permitted) "
                              "and may be incomplete; its old content is in \"/d/.\\x82.txt.k3Zq9x.karvo-bak\"");
    }
    void saveNoticesInBothLanguages()
    {
        QFETCH(int, kind);
        QFETCH(QString, english);
        // The fields are the kind, the file, its backup and the system error. The error matters
        // only for a failed restore, where EPERM gives "Operation not permitted"; a dead save has
        // no error to report and carries 0.
        const karvo::SaveNotice notice {karvo::SaveNotice::Kind(kind), "/d/\x82.txt", "/d/.\x82.txt.k3Zq9x.karvo-bak",
                                        kind == int(karvo::SaveNotice::Kind::RestoreFailed) ? EPERM : 0};
        QVERIFY(karvo::UseWindowLanguage(WindowLanguage::Japanese));
        QCOMPARE(karvo::SaveNoticeMessage(notice),
                 QString::fromStdU16String(karvo::ReadableText(karvo::SaveNoticeText(notice))));
        QVERIFY(karvo::UseWindowLanguage(WindowLanguage::English));
        QCOMPARE(karvo::SaveNoticeMessage(notice), english);
    }

    // The window's own messages, as a click brings them up: each failure display ends with the
    // "." it gains.
    void windowMessagesInBothLanguages_data()
    {
        // The folder does not exist yet when the rows are made, so the paths hold %1 and the test
        // fills it in.
        QTest::addColumn<QString>("input"); // %1: the test's folder
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("japanese");
        QTest::addColumn<QString>("english");
        QTest::newRow("no input") << ""
                                  << "%1/out.txt" << QStringLiteral("変換前のファイルが指定されていません.")
                                  << QStringLiteral("No input file is given.");
        QTest::newRow("missing input") << "%1/missing.txt"
                                       << "%1/out.txt"
                                       << QStringLiteral("ファイル \"%1/missing.txt\" が見つかりません.")
                                       << QStringLiteral("The file \"%1/missing.txt\" does not exist.");
        QTest::newRow("a folder") << "%1"
                                  << "%1/out.txt" << QStringLiteral("\"%1\" はフォルダです.")
                                  << QStringLiteral("\"%1\" is a folder.");
        QTest::newRow("no output") << "%1/in.txt"
                                   << "" << QStringLiteral("変換後のファイルが指定されていません.")
                                   << QStringLiteral("No output file is given.");
        // The output name is checked only when the file is created, so the message carries the
        // system's reason, while a folder given as input has a message of its own.
        QTest::newRow("output is a folder")
            << "%1/in.txt"
            << "%1" << QStringLiteral("ファイル \"%1\" を作成できません。Is a directory.")
            << QStringLiteral("Cannot create \"%1\": Is a directory.");
        // A success is shown without the final "." that the failure rows have.
        QTest::newRow("done") << "%1/in.txt"
                              << "%1/out.txt" << QStringLiteral("変換が完了しました")
                              << QStringLiteral("Conversion finished");
    }
    void windowMessagesInBothLanguages()
    {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QFETCH(QString, japanese);
        QFETCH(QString, english);
        // The bytes are the byte order mark FF FE, then "a", CR and LF as two bytes each. All of
        // them exist in Shift-JIS, so the conversion loses nothing and the "done" row gets the
        // bare completion text.
        QVERIFY(WriteAll(PathOf(QStringLiteral("in.txt")), QByteArray::fromHex("fffe61000d000a00"))); // UTF-16LE
        for (const WindowLanguage language : kBoth) {
            MainWindow* form = ShownForm(language);
            QVERIFY(form != nullptr);
            // Made anew in each pass, so its list starts empty. It is gone before the next
            // ShownForm call destroys the window it was given.
            RecordingMessageBox boxes(form);
            // replace() changes the string it is called on. The copy keeps the %1 in the fetched
            // value for the second language.
            Type(form->codeInputBox, QString(input).replace(QStringLiteral("%1"), folder_->path()));
            Type(form->codeOutputBox, QString(output).replace(QStringLiteral("%1"), folder_->path()));
            form->codeChoice->SetItemIndex(0); // UTF16 to Shift-Jis: reads the input
            QTest::mouseClick(form->codeConvertButton, Qt::LeftButton);
            // Exactly one box for each click. In the "done" row the English pass finds the out.txt
            // the Japanese one wrote, and still only the completion is reported.
            QCOMPARE(boxes.boxes.size(), 1);
            QCOMPARE(boxes.boxes.at(0).text, (language == WindowLanguage::Japanese ? japanese : english)
                                                 .replace(QStringLiteral("%1"), folder_->path()));
        }
    }

    // The questions, and the real question box's answers.
    void questionsInBothLanguages_data()
    {
        QTest::addColumn<QString>("ask");
        QTest::addColumn<QString>("japanese"); // %1: the input file
        QTest::addColumn<QString>("english");
        QTest::newRow("looks like another code page")
            << "looks" << QStringLiteral("\"%1\" は Shift-JIS のようです。このまま変換しますか？")
            << QStringLiteral("\"%1\" looks like Shift-JIS. Convert it anyway?");
        QTest::newRow("much cannot be read")
            << "unreadable"
            << QStringLiteral("\"%1\" は Shift-JIS として読めない文字を多く含んでいます。このまま変換しますか？")
            << QStringLiteral("Much of \"%1\" cannot be read as Shift-JIS. Convert it anyway?");
        QTest::newRow("clear the histories") << "clear" << QStringLiteral("ファイル名の履歴をすべて消去しますか？")
                                             << QStringLiteral("Clear the file name history of every field?");
    }
    void questionsInBothLanguages()
    {
        QFETCH(QString, ask);
        QFETCH(QString, japanese);
        QFETCH(QString, english);
        const QString in = PathOf(QStringLiteral("in.txt"));
        const std::u16string line = u"あいうえお、漢字とカナ。\tABC 123\r\nかきくけこ\tさしすせそ\r\n";
        const std::u16string text = line + line;
        // The unreadable input is 26 letters and then four times the byte 81 followed by a line
        // feed. 81 opens a two-byte character in Shift-JIS and a line feed cannot complete it, so
        // four malformed places stand in a text of 34 bytes. The other rows get proper Japanese
        // text in Shift-JIS, which the "looks" row then reads as UTF-16.
        QVERIFY(WriteAll(in, ask == QStringLiteral("unreadable")
                                 ? QByteArray("abcdefghijklmnopqrstuvwxyz\x81\n\x81\n\x81\n\x81\n")
                                 : QByteArray::fromStdString(karvo::EncodeAll(karvo::CodePage::ShiftJis, text))));
        for (const WindowLanguage language : kBoth) {
            MainWindow* form = ShownForm(language);
            QVERIFY(form != nullptr);
            RecordingMessageBox boxes(form); // answers いいえ
            if (ask == QStringLiteral("clear")) {
                // Triggers the action directly, so the menu need not be opened.
                form->clearHistoryAction->trigger();
            } else {
                Type(form->codeInputBox, in);
                Type(form->codeOutputBox, PathOf(QStringLiteral("out.txt")));
                // Reads UTF-16 (looks like Shift-JIS), Shift-JIS (much of it cannot be read).
                form->codeChoice->SetItemIndex(ask == QStringLiteral("looks") ? 0 : 4);
                QTest::mouseClick(form->codeConvertButton, Qt::LeftButton);
            }
            // The recorder answers no, so the conversion or the clearing goes no further and the
            // question stays the only box.
            QCOMPARE(boxes.boxes.size(), 1);
            QVERIFY2(boxes.boxes.at(0).question, qPrintable(boxes.boxes.at(0).text));
            const QString question = language == WindowLanguage::Japanese ? japanese : english;
            // Only the questions about a file have a %1. Calling arg() on a text without a
            // placeholder would print a warning.
            QCOMPARE(boxes.boxes.at(0).text, question.contains(u'%') ? question.arg(in) : question);
        }
    }
    void questionBoxAnswersInBothLanguages()
    {
        for (const WindowLanguage language : kBoth) {
            QVERIFY(karvo::UseWindowLanguage(language));
            QStringList answers;
            // Ask() blocks in an event loop of its own until the box is closed, so the code that
            // inspects the box must be queued before the call. The timer fires inside that loop,
            // and `answers` is filled by the time Ask() returns.
            QTimer::singleShot(0, [&answers] {
                QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr);
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                for (const QAbstractButton* button : box->buttons())
                    answers << button->text();
                // Closes the box without pressing either button, and Ask() must then return false:
                // dismissing a question counts as a no.
                box->close();
            });
            QVERIFY(!karvo::QtMessageBoxPresenter().Ask(nullptr, QStringLiteral("Karvo"), QStringLiteral("?")));
            // The order of the buttons differs between platforms, so both sides are compared
            // sorted: "No" before "Yes", and いいえ before はい.
            answers.sort();
            const QStringList expected =
                language == WindowLanguage::Japanese ? QStringList {"いいえ", "はい"} : QStringList {"No", "Yes"};
            QCOMPARE(answers, expected);
        }
    }

    // The progress dialog: its button, each phase, the time left (with an English plural) and
    // the stop.
    void progressInBothLanguages()
    {
        struct Expected {
            QStringList phases; // reading, converting, sorting, merging, writing
            // In the order of the TimeLeftText calls below. Half done after 3 s means about 3 s
            // more, shown as 5; 40 s stays 40 seconds; 60 s becomes 1 minute, in the singular; and
            // 720 s becomes 12 minutes.
            QStringList timeLeft;
            QString stop;
            QString stopping;
        };
        const Expected japanese {
            {"読み込んでいます", "変換しています", "ソートしています", "重複を削除しています", "書き込んでいます"},
            {"残り約 5 秒", "残り約 40 秒", "残り約 1 分", "残り約 12 分"},
            QStringLiteral("中止"),
            QStringLiteral("中止しています…")};
        const Expected english {
            {"Reading", "Converting", "Sorting", "Merging duplicates", "Writing"},
            {"About 5 seconds left", "About 40 seconds left", "About 1 minute left", "About 12 minutes left"},
            QStringLiteral("Stop"),
            QStringLiteral("Stopping…")};
        for (const WindowLanguage language : kBoth) {
            QVERIFY(karvo::UseWindowLanguage(language));
            const Expected& expected = language == WindowLanguage::Japanese ? japanese : english;
            QStringList phases;
            // These are the engine's fixed names for the phases, the same in both languages;
            // PhaseText turns each into what the user reads. Their order must match that of the
            // expected lists.
            for (const char* phase : {"reading", "converting", "sorting", "merging", "writing"})
                phases << karvo::ProgressDialog::PhaseText(phase);
            QCOMPARE(phases, expected.phases);
            // At half the work: as much again is left.
            QCOMPARE((QStringList {karvo::ProgressDialog::TimeLeftText(3000, 500),
                                   karvo::ProgressDialog::TimeLeftText(40000, 500),
                                   karvo::ProgressDialog::TimeLeftText(60000, 500),
                                   karvo::ProgressDialog::TimeLeftText(720000, 500)}),
                     expected.timeLeft);
            // Built after the language switch, as its button gets its text without any further
            // call.
            karvo::ProgressDialog dialog(nullptr);
            QCOMPARE(dialog.CancelButton()->text(), expected.stop);
            dialog.SetProgress("sorting", 10);
            // Index 2 is sorting, the phase just set. The label adds "…" to the bare phase text
            // that PhaseText gives.
            QCOMPARE(dialog.PhaseLabel()->text(), expected.phases.at(2) + QStringLiteral("…"));
            // From here the label tells of the stop and no longer names the phase that was
            // running.
            dialog.SetStopping();
            QCOMPARE(dialog.PhaseLabel()->text(), expected.stopping);
        }
    }

    // The file dialogs' one filter and the notice of a settings file left alone.
    void dialogFilterAndSettingsNoticeInBothLanguages()
    {
        // A settings file beside the program that cannot be written: the user's own one serves.
        const karvo::SettingsLocationProbe probe {[](const std::string&) { return true; },
                                                  [](const std::string&) { return false; },
                                                  [](const std::string&) { return true; }};
        // The probe answers in place of the file system, so /opt/k need not exist. The settings
        // file is looked for beside the program as karvo.INI, and the choice falls on another
        // path, which the notice must name.
        const karvo::SettingsFileChoice choice = karvo::ChooseSettingsFile("/opt/k/karvo", probe);
        // Without a notice the comparisons below would have nothing to compare, so its presence is
        // checked first.
        QVERIFY(!choice.notice.empty());
        QVERIFY(karvo::UseWindowLanguage(WindowLanguage::Japanese));
        QCOMPARE(karvo::FileDialog::NameFilter(), QStringLiteral("*.* (*)"));
        QCOMPARE(karvo::SettingsNotice(choice), QString::fromStdString(choice.notice));
        QVERIFY(karvo::UseWindowLanguage(WindowLanguage::English));
        QCOMPARE(karvo::FileDialog::NameFilter(), QStringLiteral("All files (*)"));
        QCOMPARE(karvo::SettingsNotice(choice),
                 QStringLiteral("\"/opt/k/karvo.INI\" cannot be used as the settings file; the settings are kept in "
                                "\"%1\" instead")
                     .arg(QString::fromStdString(choice.path)));
        // Nothing to say when no file is there.
        const karvo::SettingsLocationProbe none {[](const std::string&) { return false; },
                                                 [](const std::string&) { return false; },
                                                 [](const std::string&) { return false; }};
        QCOMPARE(karvo::SettingsNotice(karvo::ChooseSettingsFile("/opt/k/karvo", none)), QString());
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the moc output
// has to be included after it.
KARVO_QTEST_MAIN(TestEnglish)
#include "test_english.moc"
