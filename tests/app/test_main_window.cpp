// The main window driven as a user drives it: its controls as designed, the tab order and the
// accelerators, both conversions through real clicks on real files, the file buttons and their
// histories, the menu, and the settings read at start and written at the end.

#include "RecordingMessageBox.h"
#include "TestMain.h"
#include "app/AppTitle.h"
#include "app/DesktopNotice.h"
#include "app/MainWindow.h"
#include "app/ProgressDialog.h"
#include "app/TerminationSignals.h"
#include "engine/codec/Codec.h"
#include "engine/dictionary/TabConversion.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using karvo::FileDialog;
using karvo::MainWindow;

namespace {

// The exact text after a conversion that replaced nothing. A lossy conversion adds a second line
// to it, so a comparison with this constant also asserts that no character was turned into "?".
const QString kCompleted = QStringLiteral("変換が完了しました");

// Answers the window's file dialogs from a script and notes how each was opened.
class ScriptedFileDialogs {
public:
    // One record per opened dialog, in opening order. The paths are kept as QString copies, so
    // they can still be compared long after the dialog call that brought them has returned.
    struct Opened {
        FileDialog::Mode mode;
        QString initialPath;
        QString initialFolder;
    };

    // The presenter captures this, so the object has to live as long as the window may open a
    // dialog. It is also why copying is deleted: a copy would hold lists that the presenter does
    // not use.
    ScriptedFileDialogs()
    {
        FileDialog::SetPresenter(
            [this](FileDialog::Mode mode, const QString& initialPath, const QString& initialFolder, QWidget*) {
                // The opening is noted before the answer is picked, so cancelled dialogs count in
                // `opened` too.
                opened.append({mode, initialPath, initialFolder});
                // An empty script means cancel. With one answer queued and two dialogs opened, the
                // first gets the path and the second gets nullopt, so tests that do not care about
                // a choice need no script at all.
                return answers.isEmpty() ? std::nullopt : answers.takeFirst();
            });
    }
    // Takes the presenter away again, because its captured this is about to dangle and the next
    // test may open dialogs of its own.
    ~ScriptedFileDialogs() { FileDialog::SetPresenter({}); }
    ScriptedFileDialogs(const ScriptedFileDialogs&) = delete;
    ScriptedFileDialogs& operator=(const ScriptedFileDialogs&) = delete;

    // Used up from the front. Assigning a new list in the middle of a test replaces whatever was
    // left of the old one.
    QList<std::optional<QString>> answers; // nullopt: the user cancels
    QList<Opened> opened;
};

// A file that cannot be opened gives a marker text instead of an empty array. A missing output is
// thus told apart from an empty one, and the failed comparison prints the reason.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<cannot read>");
    return file.readAll();
}

// Opens without the Text flag, so CR LF and raw Shift-JIS or UTF-16 bytes reach the disk
// unchanged, and an existing file is truncated. The folder must exist already. A short or failed
// write returns a count other than the size and so gives false.
bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Lists blank rows as well. After a pick through a file button a field holds 16 rows, so callers
// compare with a list padded with empty strings, not with the chosen names alone.
QStringList Items(const karvo::ComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// The control that holds the focus, as the user sees it: the combo box rather than its edit
// field, the radio group rather than its button.
QString FocusedControl()
{
    // The focus really sits on an inner widget: the line edit of a combo box or a QRadioButton in
    // a group. The walk goes up the parents to the first of the three kinds. When nothing matches,
    // the marker text makes the comparison with a control name fail readably.
    QWidget* w = QApplication::focusWidget();
    for (; w != nullptr; w = w->parentWidget()) {
        if (qobject_cast<QComboBox*>(w) != nullptr || qobject_cast<karvo::RadioGroup*>(w) != nullptr ||
            qobject_cast<QPushButton*>(w) != nullptr)
            return w->objectName();
    }
    return QStringLiteral("<none>");
}

// Clicks the middle of an item's cell, which may be well right of its text.
void ClickItem(karvo::RadioGroup* group, int item)
{
    // With no position given, mouseClick aims at the centre of the button's rectangle, so the
    // click only counts if the button reacts across its cell and not just over its circle and
    // text.
    QTest::mouseClick(group->Button(item), Qt::LeftButton);
}

// Sends real key events, so the field goes through the same path as a user's typing. The selection
// makes the first key replace the old text. With an empty `text` no key is sent and the old text
// stays, so a test that needs an empty field must start from one.
void Type(karvo::ComboBox* box, const QString& text)
{
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), text);
}

// Holds a conversion's worker at one progress report (the `ordinal`-th of `phase`, from 0) until
// the test lets it go, so that what happens during long work is tested without depending on how
// long the work takes. Lets go by itself after a while, so a failing test cannot hang.
class HeldWork {
public:
    // The observer runs on the worker's thread while the test reads the state from the window's
    // thread, so each access to the shared fields takes the mutex. Registering in the constructor
    // body means that the members the lambda uses already exist.
    HeldWork(std::string phase, int ordinal) : phase_(std::move(phase)), ordinal_(ordinal)
    {
        karvo::ConversionWork::SetProgressObserver([this](std::string_view phase, int percent) {
            std::unique_lock<std::mutex> lock(mutex_);
            // The && chain counts only reports of the wanted phase. With "sorting" and ordinal 1,
            // reading reports leave seen_ at 0, the first sorting report compares 0 with 1 and
            // passes, and the second compares 1 with 1 and is held. Once held_ is set nothing is
            // held again, so a later conversion under the same object runs through.
            if (!held_ && phase == phase_ && seen_++ == ordinal_) {
                held_ = true;
                // wait_for gives the mutex up while it sleeps, otherwise Held and ReportBefore
                // would block. The predicate covers spurious wake-ups and a Release that came
                // before the wait. The 30 seconds must stay longer than the 20 that DuringHeldWork
                // waits for the hold.
                changed_.wait_for(lock, std::chrono::seconds(30), [this] { return released_; });
                return;
            }
            // Recording stops at the hold, and the held report itself returned above without being
            // stored. before_ therefore keeps the last report that went through, which is what the
            // dialog can have received.
            if (!held_)
                before_ = {std::string(phase), percent};
        });
    }
    ~HeldWork()
    {
        // Wakes a worker that is still waiting before the members it waits on go away. Only then
        // is the observer removed, so that no later report calls into a destroyed object.
        Release();
        karvo::ConversionWork::SetProgressObserver({});
    }
    HeldWork(const HeldWork&) = delete;
    HeldWork& operator=(const HeldWork&) = delete;

    // Stays true after Release, since held_ is a latch: it tells that the hold has happened, not
    // that the worker is waiting now.
    bool Held()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return held_;
    }
    // released_ stays set, so a second call, such as the one from the destructor after
    // DuringHeldWork has released already, changes nothing.
    void Release()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // The last report before the held one: what the progress dialog shows meanwhile.
    std::pair<std::string, int> ReportBefore()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return before_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string phase_;
    int ordinal_;
    int seen_ = 0;
    bool held_ = false;
    bool released_ = false;
    // An empty phase and 0 percent as long as no report has gone through, for instance when the
    // very first report is the held one.
    std::pair<std::string, int> before_;
};

// Runs `act` inside the conversion that `start` begins, once the worker is held; the work is let
// go after it, whatever happened. False when `act` never ran.
template <typename Start, typename Act>
bool DuringHeldWork(HeldWork& held, Start&& start, Act&& act)
{
    // The lambda below captures this frame by reference, so `start` has to stay inside an event
    // loop until the lambda is over. A convert click does so: it returns when the conversion has
    // ended.
    bool acted = false;
    // Queued before `start`, because the click blocks until the conversion is done. The zero timer
    // then fires in the event loop that runs during the conversion, which is the one place from
    // which the test can act meanwhile.
    QTimer::singleShot(0, [&] {
        // A failing QTRY or QVERIFY leaves its function with a plain return. The destructor
        // releases the worker on that way out as well, so it has to be set up before the first
        // check.
        struct Releaser {
            HeldWork& held;
            ~Releaser() { held.Release(); }
        } releaser {held};
        // Keeps handling events while it waits for the worker to arrive at the report. When it
        // fails it returns from the lambda, so `act` does not run and the caller sees false.
        QTRY_VERIFY_WITH_TIMEOUT(held.Held(), 20000);
        act();
        // A check that fails inside `act` returns from `act` alone, so this line is still reached.
        // The flag says that `act` was run; the failed check is already recorded by Qt Test.
        acted = true;
    });
    start();
    return acted;
}

// A FIFO for a conversion to read whose writer sends nothing (or that no writer has opened yet):
// the work waits on it and reports no progress meanwhile. After ten seconds the input ends by
// itself (its writer gone), so that a failing test cannot hang.
class SilentFifo {
public:
    SilentFifo(std::string path, bool writer) : path_(std::move(path))
    {
        ready_ = ::mkfifo(path_.c_str(), 0600) == 0;
        if (ready_ && writer) {
            writer_ = ::open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            ready_ = writer_ >= 0;
        }
        watchdog_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!changed_.wait_for(lock, std::chrono::seconds(10), [this] { return done_; })) {
                endedByItself_ = true;
                End();
            }
        });
    }
    ~SilentFifo()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
            End();
        }
        changed_.notify_all();
        watchdog_.join();
    }
    SilentFifo(const SilentFifo&) = delete;
    SilentFifo& operator=(const SilentFifo&) = delete;

    bool Ready() const { return ready_; }
    bool EndedByItself()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return endedByItself_;
    }

private:
    void End()
    {
        if (writer_ >= 0)
            ::close(std::exchange(writer_, -1));
        // A reader still waiting for a writer gets one that goes at once: the end of its input.
        if (const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0)
            ::close(fd);
    }

    std::string path_;
    bool ready_ = false;
    int writer_ = -1;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    bool endedByItself_ = false;
    std::thread watchdog_;
};

// Files named by bytes, which need not be UTF-8: QFile takes names as text.
bool WriteNamed(const std::string& path, const QByteArray& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written =
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), file) == std::size_t(bytes.size());
    return std::fclose(file) == 0 && written;
}

QByteArray ReadNamed(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return QByteArray("<cannot read>");
    QByteArray bytes;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, qsizetype(n));
    std::fclose(file);
    return bytes;
}

// A file manager's drop of one file, its name percent-encoded in a text/uri-list.
void DropFile(QWidget* receiver, const std::string& path)
{
    QMimeData mime;
    mime.setData(QStringLiteral("text/uri-list"),
                 "file://" + QByteArray::fromStdString(path).toPercentEncoding("/") + "\r\n");
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(receiver, &drop);
}

// Whether a modal window keeps input and close requests from `window`, by Qt's rule: an
// application-modal one blocks every window outside itself, a window-modal one the windows it
// stands over.
bool BlockedByModal(const QWidget* window)
{
    const auto within = [](const QWidget* w, const QWidget* of) {
        for (const QWidget* p = w; p != nullptr; p = p->parentWidget())
            if (p == of)
                return true;
        return false;
    };
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || top->windowModality() == Qt::NonModal || within(window, top))
            continue;
        if (top->windowModality() == Qt::ApplicationModal || within(top, window))
            return true;
    }
    return false;
}

// A close request as the window system delivers one (the title bar's close button, Alt+F4,
// wmctrl -c): Qt drops it for a window that a modal one blocks; any other window gets it as a
// close event of its own. False when it was dropped.
bool PlatformClose(QWidget* window)
{
    if (BlockedByModal(window))
        return false;
    QCloseEvent close;
    QApplication::sendEvent(window->windowHandle(), &close);
    return true;
}

// Watches for the program's real question box and answers it `afterMs` after it came up, by a
// click on one of its buttons (as a user would, so a blocked box would not take it) or by a
// SIGTERM. Notes what it showed, the window it stood over, whether the progress dialog came up
// over it meanwhile, and whether a second close of the main window got through to the program.
class QuestionWatcher : public QObject {
public:
    enum class Answer { Yes, No, Signal };

    QuestionWatcher(MainWindow* form, Answer answer, int afterMs) : form_(form), answer_(answer), afterMs_(afterMs)
    {
        connect(&poll_, &QTimer::timeout, this, &QuestionWatcher::Poll);
        poll_.start(10);
    }

    int questions = 0;
    QString text;
    QPointer<QWidget> over;
    bool dialogCameOver = false; // the progress dialog came up while the question was open
    bool secondCloseGotThrough = false;
    bool answered = false;

private:
    void Poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        karvo::ProgressDialog* dialog = form_->Work().Dialog();
        if (box == nullptr)
            return;
        if (box != box_) {
            box_ = box;
            ++questions;
            text = box->text();
            over = box->parentWidget();
            dialogUp_ = dialog != nullptr && dialog->isVisible();
            shown_.start();
            secondCloseGotThrough = PlatformClose(form_);
        }
        if (dialog != nullptr && dialog->isVisible() && !dialogUp_)
            dialogCameOver = true;
        if (answered || shown_.elapsed() < afterMs_)
            return;
        answered = true;
        if (answer_ == Answer::Signal) {
            ::raise(SIGTERM);
            return;
        }
        for (QAbstractButton* button : box->buttons())
            if (button->text() == (answer_ == Answer::Yes ? QStringLiteral("はい") : QStringLiteral("いいえ")))
                QTest::mouseClick(button, Qt::LeftButton);
    }

    MainWindow* form_;
    Answer answer_;
    int afterMs_;
    QTimer poll_;
    QPointer<QMessageBox> box_;
    bool dialogUp_ = false;
    QElapsedTimer shown_;
};

// Records the desktop notifications instead of sending them, for as long as it lives.
class RecordingNotifier : public karvo::DesktopNotifier {
public:
    RecordingNotifier() { karvo::SetDesktopNotifier(this); }
    ~RecordingNotifier() override { karvo::SetDesktopNotifier(nullptr); }
    RecordingNotifier(const RecordingNotifier&) = delete;
    RecordingNotifier& operator=(const RecordingNotifier&) = delete;
    void Notify(const QString& summary, const QString& body, bool failed) override
    {
        notices << QStringList {summary, body, failed ? QStringLiteral("failed") : QString()};
    }
    QList<QStringList> notices;
};

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    // A filter sees the events before the widget does, so painting is counted without subclassing
    // the widget. Qt drops the filter by itself when the counter is destroyed.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False passes the event on, so the widget still paints itself and gets its other events.
        return false;
    }
};

// A dictionary of `lines` entries in no order, with runs of equal headwords to merge.
QByteArray GeneratedDictionary(int lines)
{
    QByteArray text;
    // More than a line takes: with 200000 lines the longest has 15 bytes, so the text is built
    // without being moved.
    text.reserve(lines * 24);
    for (int i = 0; i < lines; ++i) {
        text += "w" + QByteArray::number((i * 7919) % (lines / 2 + 1)) + '\t';
        text += QStringLiteral("訳%1").arg(i % 13).toUtf8() + "\r\n";
    }
    // The mark goes in front of the finished text. The same three bytes open the other UTF-8
    // dictionaries that hold Japanese text in these tests.
    return QByteArray("\xEF\xBB\xBF") + text;
}

QStringList FolderEntries(const QString& folder)
{
    // Hidden entries are included so that a leftover temporary file with a leading dot is noticed.
    // Sorting by name lets the lists from before and after a step be compared directly.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private:
    // Declared before form_ so that, should the members be destroyed together, the window goes
    // before the folder its settings path points into.
    std::unique_ptr<QTemporaryDir> folder_;
    // Owns the window. The plain pointers that NewForm and ShownForm return are borrowed and
    // dangle after CloseForm or the next NewForm.
    std::unique_ptr<MainWindow> form_;

    QString PathOf(const QString& name) const { return folder_->filePath(name); }
    // The same path for each window of one test, which is what lets a restart find the histories.
    // The file does not exist until something in the test writes it.
    QString SettingsPath() const { return PathOf(QStringLiteral("karvo.INI")); }

    // encodeName turns the name into the bytes the file system uses, as the window takes a
    // std::string. The new window is built, and reads its settings, before a previous one in form_
    // is destroyed, so a restart test has to call CloseForm first.
    MainWindow* NewForm(const QString& settingsPath)
    {
        form_ = std::make_unique<MainWindow>(QFile::encodeName(settingsPath).toStdString());
        return form_.get();
    }
    MainWindow* NewForm() { return NewForm(SettingsPath()); }

    // For tests that need the keyboard focus: Qt gives it only to widgets of the active window.
    // QVERIFY cannot leave a function that returns a value, so a window that does not become
    // active gives nullptr, and each caller checks for that.
    MainWindow* ShownForm()
    {
        MainWindow* form = NewForm();
        form->ShowCentred();
        // Asks for the activation outright instead of relying on the window system to activate a
        // new window by itself.
        QApplication::setActiveWindow(form);
        if (!QTest::qWaitForWindowActive(form))
            return nullptr;
        return form;
    }

    // The end of a run, as the program ends it.
    void CloseForm()
    {
        // Closing only takes the window off the screen. DestroyMainWindow then deletes it, writes
        // the settings and leaves form_ null, so a pointer taken from it earlier must not be used
        // afterwards.
        form_->close();
        karvo::DestroyMainWindow(form_);
    }

private slots:
    void init()
    {
        // Qt Test calls init before each data row as well, so rows cannot disturb one another
        // through files.
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
    }
    void cleanup()
    {
        // The window goes first, while its folder still exists. This also runs after a failed
        // check, and when the test has already destroyed its window the reset does nothing.
        form_.reset();
        folder_.reset();
    }

    // --- the window as designed ---------------------------------------------------------------

    void windowHasTheDesignedFrame()
    {
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        QCOMPARE(form->objectName(), QStringLiteral("FormMain"));
        QCOMPARE(form->windowTitle(), QStringLiteral("KARVO Ver100"));
        QCOMPARE(form->clientArea->size(), QSize(802, 359));
        // The menu bar's height depends on the style and the font, so it is measured. The area
        // under it is fixed: 359 is the 170 of the upper panel plus the 189 of the lower one.
        QCOMPARE(form->clientArea->geometry().topLeft(), QPoint(0, form->mainMenu->height()));
        QCOMPARE(form->size(), QSize(802, 359 + form->mainMenu->height()));

        // Nothing resizes it, and it offers no maximize.
        QCOMPARE(form->minimumSize(), form->maximumSize());
        const QSize designed = form->size();
        // With equal minimum and maximum sizes Qt clamps the request, so even a call from the
        // program leaves the size alone.
        form->resize(1200, 700);
        QCOMPARE(form->size(), designed);
        const Qt::WindowFlags flags = form->windowFlags();
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(flags & Qt::WindowTitleHint);
    }

    // 11 pixels high, in a face that has Japanese glyphs, for the window and its menu.
    // Neither window goes full-screen or maximized, whatever the window manager does: the fixed
    // layout would sit in a corner of a black screen.
    void windowsStayWindowed_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<int>("state");
        QTest::newRow("window, full screen") << false << int(Qt::WindowFullScreen);
        QTest::newRow("window, maximized") << false << int(Qt::WindowMaximized);
        QTest::newRow("progress dialog, full screen") << true << int(Qt::WindowFullScreen);
        QTest::newRow("progress dialog, maximized") << true << int(Qt::WindowMaximized);
    }
    void windowsStayWindowed()
    {
        QFETCH(bool, dialog);
        QFETCH(int, state);
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        karvo::ProgressDialog progress(form);
        QWidget* window = form;
        if (dialog) {
            progress.show();
            QVERIFY(QTest::qWaitForWindowExposed(&progress));
            window = &progress;
        }
        const QSize size = window->size();
        window->setWindowState(Qt::WindowStates(state));
        QTRY_COMPARE(window->windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized), Qt::WindowStates());
        QTRY_COMPARE(window->size(), size);
    }

    // 11 pixels high, in a face that has Japanese glyphs, for the window and its menu.
    void fontShowsJapaneseAtElevenPixels()
    {
        MainWindow* form = NewForm();
        // The elements of a braced list must share one type, hence the casts to QWidget. A pop-up
        // menu is a window of its own, so it is checked in addition to the controls.
        for (QWidget* w : {static_cast<QWidget*>(form), static_cast<QWidget*>(form->dictTitle),
                           static_cast<QWidget*>(form->fileMenu), static_cast<QWidget*>(form->codeChoice)}) {
            // pixelSize gives -1 for a font set in points, so this also proves that the size does
            // not follow the screen's resolution.
            QCOMPARE(w->font().pixelSize(), 11);
            // QFontInfo names the font that was really found, while QFont repeats the request. The
            // glyph check needs the first, the family comparison at the end the second.
            const QFontInfo resolved(w->font());
            QVERIFY2(QFontDatabase::writingSystems(resolved.family()).contains(QFontDatabase::Japanese),
                     qPrintable(resolved.family()));
        }
        QCOMPARE(form->font().families().value(0), QStringLiteral("Noto Sans CJK JP"));
    }

    void controlsAreAsDesigned_data()
    {
        // Geometry is relative to the parent panel, which is why the rows of the two tools look
        // alike. What `text` means depends on the kind: a label's or button's text, a group's
        // title or a combo box's current text. For the panels it is not compared.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        const QString label = QStringLiteral("QLabel");
        const QString button = QStringLiteral("QPushButton");
        const QString combo = QStringLiteral("karvo::ComboBox");
        const QString group = QStringLiteral("karvo::RadioGroup");
        const QString p1 = QStringLiteral("Panel1");
        const QString p2 = QStringLiteral("Panel2");
        QTest::newRow("Panel1") << p1 << "QFrame"
                                << "ClientArea" << QRect(0, 0, 802, 170) << "";
        QTest::newRow("Panel2") << p2 << "QFrame"
                                << "ClientArea" << QRect(0, 170, 802, 189) << "";
        QTest::newRow("Label3") << "Label3" << label << p1 << QRect(70, 13, 140, 18) << "[TAB] を[ /// ]に変換";
        QTest::newRow("Label1") << "Label1" << label << p1 << QRect(10, 40, 54, 18) << "変換前:";
        QTest::newRow("Label2") << "Label2" << label << p1 << QRect(10, 70, 54, 18) << "変換後:";
        QTest::newRow("ComboBox1") << "ComboBox1" << combo << p1 << QRect(70, 37, 580, 26) << "";
        QTest::newRow("BtnTabRead") << "BtnTabRead" << button << p1 << QRect(659, 38, 129, 25) << "変換前(&C)";
        QTest::newRow("ComboBox2") << "ComboBox2" << combo << p1 << QRect(70, 69, 580, 26) << "";
        QTest::newRow("BtnTabSave") << "BtnTabSave" << button << p1 << QRect(659, 68, 129, 25) << "変換後(&D)";
        QTest::newRow("RadioGroup2") << "RadioGroup2" << group << p1 << QRect(70, 105, 250, 50) << "ソート(&S)";
        QTest::newRow("RadioGroup3") << "RadioGroup3" << group << p1 << QRect(330, 105, 320, 50) << "重複(&M)";
        QTest::newRow("BtnTabConvert") << "BtnTabConvert" << button << p1 << QRect(659, 98, 129, 25) << "変換(&E)";
        QTest::newRow("Label6") << "Label6" << label << p2 << QRect(70, 10, 128, 18) << "文字コードの変換";
        QTest::newRow("Label4") << "Label4" << label << p2 << QRect(10, 40, 54, 18) << "変換前:";
        QTest::newRow("Label5") << "Label5" << label << p2 << QRect(10, 70, 54, 18) << "変換後:";
        QTest::newRow("ComboBox3") << "ComboBox3" << combo << p2 << QRect(70, 37, 580, 26) << "";
        QTest::newRow("BtnCodeRead") << "BtnCodeRead" << button << p2 << QRect(659, 38, 129, 25) << "変換前(&H)";
        QTest::newRow("ComboBox4") << "ComboBox4" << combo << p2 << QRect(70, 69, 580, 26) << "";
        QTest::newRow("BtnCodeSave") << "BtnCodeSave" << button << p2 << QRect(659, 68, 129, 25) << "変換後(&I)";
        QTest::newRow("RadioGroup1") << "RadioGroup1" << group << p2 << QRect(70, 105, 580, 73) << "文字コード選択(&K)";
        QTest::newRow("BtnCodeConvert") << "BtnCodeConvert" << button << p2 << QRect(659, 98, 129, 25) << "変換(&J)";
    }
    void controlsAreAsDesigned()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        // Searches the whole tree below the window by object name, so the lookup works however
        // deep the control lies; the parent is checked separately.
        auto* control = form->findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        // The meta-object gives the class name with its namespace, so a karvo::ComboBox cannot be
        // confused with a plain QComboBox.
        QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
        QCOMPARE(control->parentWidget()->objectName(), parent);
        QCOMPARE(control->geometry(), geometry);
        QVERIFY(control->isVisible());
        QVERIFY(control->isEnabled());
        // The order of the branches matters: QLabel inherits QFrame, so the frame test must come
        // last, or labels would be measured as raised panels.
        if (auto* l = qobject_cast<QLabel*>(control)) {
            QCOMPARE(l->text(), text);
            QCOMPARE(l->focusPolicy(), Qt::NoFocus);
            QVERIFY2(l->sizeHint().width() <= geometry.width(), "the text fits");
        } else if (auto* b = qobject_cast<QPushButton*>(control)) {
            QCOMPARE(b->text(), text);
        } else if (auto* g = qobject_cast<karvo::RadioGroup*>(control)) {
            QCOMPARE(g->title(), text);
        } else if (auto* c = qobject_cast<karvo::ComboBox*>(control)) {
            QCOMPARE(c->currentText(), text);
            // The test's folder holds no settings file, so the histories start empty.
            QCOMPARE(c->count(), 0);
            QVERIFY(c->isEditable());
        } else if (auto* f = qobject_cast<QFrame*>(control)) {
            QCOMPARE(f->frameShape(), QFrame::Panel);
            QCOMPARE(f->frameShadow(), QFrame::Raised);
            QCOMPARE(f->lineWidth(), 1);
        }
    }

    void radioGroupsHoldTheirItemsInColumns_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("RadioGroup1") << "RadioGroup1" << 3
                                     << QStringList {"UTF16 to Shift-Jis", "UTF16 to Jis",     "Jis to Shift-Jis",
                                                     "Jis to UTF16",       "Shift-Jis to Jis", "Shift-Jis to UTF16"};
        QTest::newRow("RadioGroup2") << "RadioGroup2" << 2 << QStringList {"ソートする", "ソートしない"};
        QTest::newRow("RadioGroup3") << "RadioGroup3" << 2 << QStringList {"重複を削除する", "重複を削除しない"};
    }
    void radioGroupsHoldTheirItemsInColumns()
    {
        QFETCH(QString, name);
        QFETCH(int, columns);
        QFETCH(QStringList, items);
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        auto* group = form->findChild<karvo::RadioGroup*>(name);
        QVERIFY(group != nullptr);
        QCOMPARE(group->Columns(), columns);
        QCOMPARE(group->ItemCount(), int(items.size()));
        // Rounds up: six items in three columns give (6 + 2) / 3 = 2 rows, two items in two
        // columns give (2 + 1) / 2 = 1.
        const int rows = (int(items.size()) + columns - 1) / columns;
        for (int i = 0; i < items.size(); ++i) {
            QRadioButton* button = group->Button(i);
            QCOMPARE(button->text(), items.at(i));
            QVERIFY(group->rect().contains(button->geometry()));
            QVERIFY2(button->sizeHint().width() <= button->width(), "the item's text fits");
            // Items fill a column before the next one starts. With two rows, items 1, 3 and 5 sit
            // below their predecessor and 2 and 4 open a column. With one row the remainder is 0
            // for each item, so each one after the first has to open a column.
            if (i % rows != 0) { // below the item before it, in the same column
                QCOMPARE(button->x(), group->Button(i - 1)->x());
                QVERIFY(button->y() > group->Button(i - 1)->y());
            } else if (i > 0) { // the top of the next column
                QVERIFY(button->x() > group->Button(i - 1)->x());
                QCOMPARE(button->y(), group->Button(0)->y());
            }
        }
    }

    void menuHoldsTheHistoryClear()
    {
        MainWindow* form = NewForm();
        // Pointers are compared as well as names, because the other tests drive the menu through
        // these members and they must be the objects that are really in the bar.
        QCOMPARE(form->mainMenu, form->menuBar());
        QCOMPARE(form->mainMenu->objectName(), QStringLiteral("MainMenu1"));
        const QList<QAction*> bar = form->mainMenu->actions();
        QCOMPARE(bar.size(), 1);
        QCOMPARE(bar.at(0)->menu(), form->fileMenu);
        QCOMPARE(form->fileMenu->objectName(), QStringLiteral("MenuFile"));
        QCOMPARE(form->fileMenu->title(), QStringLiteral("ファイル(&F)"));
        QCOMPARE(form->fileMenu->actions(), QList<QAction*> {form->clearHistoryAction});
        QCOMPARE(form->clearHistoryAction->objectName(), QStringLiteral("MenuHistoryClear"));
        QCOMPARE(form->clearHistoryAction->text(), QStringLiteral("履歴クリア(&H)"));
    }

    void fileFieldsShowSixteenRows()
    {
        MainWindow* form = NewForm();
        for (karvo::ComboBox* box : {form->dictInputBox, form->dictOutputBox, form->codeInputBox, form->codeOutputBox})
            QCOMPARE(box->DropDownCount(), 16);
        QVERIFY(form->WorkingLists() != nullptr);
        QCOMPARE(form->SettingsPath(), QFile::encodeName(SettingsPath()).toStdString());
    }

    // Tab walks the controls in the designed order, a radio group being one stop, and wraps.
    void tabOrderIsAsDesigned()
    {
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        const QStringList order = {"ComboBox1",   "BtnTabRead",    "ComboBox2",     "BtnTabSave",  "RadioGroup2",
                                   "RadioGroup3", "BtnTabConvert", "ComboBox3",     "BtnCodeRead", "ComboBox4",
                                   "BtnCodeSave", "RadioGroup1",   "BtnCodeConvert"};
        form->dictInputBox->setFocus(Qt::TabFocusReason);
        // The focus may arrive a moment after the call, so the walk starts only when the first
        // field has it.
        QTRY_COMPARE(FocusedControl(), QStringLiteral("ComboBox1"));
        QStringList visited {FocusedControl()};
        for (int i = 0; i < order.size(); ++i) {
            // Each key goes to whatever holds the focus now, since the previous Tab has moved it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << FocusedControl();
        }
        // Thirteen steps from the first control give fourteen entries. The last equals the first
        // only if the walk wraps, and a radio group that took two stops would push everything
        // after it out of place.
        QCOMPARE(visited, order + QStringList {order.first()});

        QStringList backwards {FocusedControl()};
        for (int i = 0; i < order.size(); ++i) {
            // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier still
            // set.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            backwards << FocusedControl();
        }
        QStringList reversed = order;
        std::reverse(reversed.begin(), reversed.end());
        // Going back, the first step wraps from ComboBox1 to BtnCodeConvert, and the last one
        // arrives at ComboBox1 again. The reversed order already ends with it, so it is added only
        // at the front.
        QCOMPARE(backwards, QStringList {order.first()} + reversed);
    }

    // Alt with the underlined letter presses the button or moves into the radio group.
    void acceleratorsReachTheirControls_data()
    {
        // The keys are the letters behind the & in the captions, as in 変換前(&C). They have to
        // differ across both tools, because a letter used twice in one window makes the shortcut
        // ambiguous. Alt+F belongs to the menu and is tested separately.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("control");
        QTest::newRow("Alt+C") << int(Qt::Key_C) << "BtnTabRead";
        QTest::newRow("Alt+D") << int(Qt::Key_D) << "BtnTabSave";
        QTest::newRow("Alt+E") << int(Qt::Key_E) << "BtnTabConvert";
        QTest::newRow("Alt+S") << int(Qt::Key_S) << "RadioGroup2";
        QTest::newRow("Alt+M") << int(Qt::Key_M) << "RadioGroup3";
        QTest::newRow("Alt+H") << int(Qt::Key_H) << "BtnCodeRead";
        QTest::newRow("Alt+I") << int(Qt::Key_I) << "BtnCodeSave";
        QTest::newRow("Alt+J") << int(Qt::Key_J) << "BtnCodeConvert";
        QTest::newRow("Alt+K") << int(Qt::Key_K) << "RadioGroup1";
    }
    void acceleratorsReachTheirControls()
    {
        QFETCH(int, key);
        QFETCH(QString, control);
        ScriptedFileDialogs dialogs; // the file buttons' dialogs are cancelled
        RecordingMessageBox boxes;
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        // The focus starts on a control that no row aims at, so reaching a radio group is a real
        // move.
        form->dictInputBox->setFocus();
        if (auto* button = form->findChild<QPushButton*>(control)) {
            QSignalSpy clicked(button, &QPushButton::clicked);
            QTest::keyClick(form, Qt::Key(key), Qt::AltModifier);
            // A button pressed through its shortcut is animated by Qt and sends clicked when the
            // animation ends, hence the wait.
            QTRY_COMPARE(clicked.count(), 1);
        } else {
            QTest::keyClick(form, Qt::Key(key), Qt::AltModifier);
            QTRY_COMPARE(FocusedControl(), control);
        }
        // The convert buttons, with no input named, say so; nothing else shows a box.
        const bool convert = control == QStringLiteral("BtnTabConvert") || control == QStringLiteral("BtnCodeConvert");
        QCOMPARE(boxes.boxes.size(), convert ? 1 : 0);
        if (convert)
            QCOMPARE(boxes.boxes.at(0).text, QStringLiteral("変換前のファイルが指定されていません."));
    }

    void altFOpensTheFileMenu()
    {
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        QTest::keyClick(form, Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(form->fileMenu->isVisible());
        // An open pop-up takes the keyboard, so the key is sent to the menu and not to the window
        // behind it.
        QTest::keyClick(form->fileMenu, Qt::Key_Escape);
        QTRY_VERIFY(!form->fileMenu->isVisible());
    }

    // --- the two tools -------------------------------------------------------------------------

    // The worked example: sorted and merged, written in Shift-JIS with CR LF.
    void dictionaryConversionThroughClicks()
    {
        const QString input = PathOf(QStringLiteral("words.txt"));
        const QString output = PathOf(QStringLiteral("words-out.txt"));
        // Holds a repeated line, a headword with two translations and two headwords that differ
        // only in case, so that sorting, merging and dropping duplicates each leave a trace in the
        // output.
        QVERIFY(WriteAll(input, QByteArray("\xEF\xBB\xBF") +
                                    QStringLiteral("dog\tわんこ\r\ndog\tいぬ\r\ncat\tねこ\r\nCat\tにゃんこ\r\n"
                                                   "dog\tわんこ\r\nbird\tとり\r\n")
                                        .toUtf8()));
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        RecordingMessageBox boxes(form);
        Type(form->dictInputBox, input);
        Type(form->dictOutputBox, output);
        ClickItem(form->sortChoice, 0);
        ClickItem(form->mergeChoice, 0);
        QTest::mouseClick(form->dictConvertButton, Qt::LeftButton);

        // The order ignores case first and then puts Cat before cat. The three dog lines become
        // one: the second わんこ is dropped, and いぬ stands before わんこ although it came later in the
        // input. The TAB has become " /// ".
        QCOMPARE(ReadAll(output), QByteArray("bird /// \x82\xc6\x82\xe8\r\n"
                                             "Cat /// \x82\xc9\x82\xe1\x82\xf1\x82\xb1\r\n"
                                             "cat /// \x82\xcb\x82\xb1\r\n"
                                             "dog /// \x82\xa2\x82\xca,\x82\xed\x82\xf1\x82\xb1\r\n"));
        QCOMPARE(boxes.boxes.size(), 1);
        const ShownBox& box = boxes.boxes.at(0);
        // The literal is the name of this test program, which has to change along with it. The
        // next line ties the same title to ApplicationTitle, which the other tests compare with.
        QCOMPARE(box.title, QStringLiteral("app_test_main_window"));
        QCOMPARE(box.title, karvo::ApplicationTitle());
        QCOMPARE(box.text, kCompleted);
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.parent.data(), form);
        QVERIFY2(!box.busyCursor, "the wait cursor is gone before the message");
        QVERIFY(QApplication::overrideCursor() == nullptr);

        // Neither the histories nor the choices change.
        QCOMPARE(form->dictInputBox->count(), 0);
        QCOMPARE(form->dictOutputBox->count(), 0);
        QCOMPARE(form->sortChoice->ItemIndex(), 0);

        // Without sorting and merging, the lines as they came.
        ClickItem(form->sortChoice, 1);
        ClickItem(form->mergeChoice, 1);
        QTest::mouseClick(form->dictConvertButton, Qt::LeftButton);
        // "dog /// わんこ", "dog /// いぬ", "cat /// ねこ", "Cat /// にゃんこ", "dog /// わんこ", "bird /// とり"
        QCOMPARE(ReadAll(output),
                 QByteArray::fromHex("646f67202f2f2f2082ed82f182b10d0a646f67202f2f2f2082a282ca0d0a636174202f2f2f2082cb"
                                     "82b10d0a436174202f2f2f2082c982e182f182b10d0a646f67202f2f2f2082ed82f182b10d0a6269"
                                     "7264202f2f2f2082c682e80d0a"));
        QCOMPARE(boxes.boxes.size(), 2);
    }

    void codeConversionThroughClicks_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("output");
        // FF FE is the mark of little-endian UTF-16, and 42 30 is U+3042. The three inputs hold
        // the same two lines and leave the last one without a line end; the expected outputs close
        // it with CR LF, and the UTF-16 one starts with the mark.
        const QByteArray utf16 = QByteArray::fromHex("fffe42300d000a004100"); // あ CR LF A
        const QByteArray sjis = QByteArray::fromHex("82a00d0a41");
        // In JIS the bytes 24 22 stand for あ only between the escape sequences 1B 24 42 and 1B 28
        // 42, which switch to the Japanese set and back to ASCII before the line end.
        const QByteArray jis = QByteArray::fromHex("1b244224221b28420d0a41");
        const QByteArray sjisOut = QByteArray::fromHex("82a00d0a410d0a");
        const QByteArray jisOut = QByteArray::fromHex("1b244224221b28420d0a410d0a");
        const QByteArray utf16Out = QByteArray::fromHex("fffe42300d000a0041000d000a00");
        // The number is the item's position in the radio group, so these rows have to follow the
        // group's order.
        QTest::newRow("UTF16 to Shift-Jis") << 0 << utf16 << sjisOut;
        QTest::newRow("UTF16 to Jis") << 1 << utf16 << jisOut;
        QTest::newRow("Jis to Shift-Jis") << 2 << jis << sjisOut;
        QTest::newRow("Jis to UTF16") << 3 << jis << utf16Out;
        QTest::newRow("Shift-Jis to Jis") << 4 << sjis << jisOut;
        QTest::newRow("Shift-Jis to UTF16") << 5 << sjis << utf16Out;
    }
    void codeConversionThroughClicks()
    {
        QFETCH(int, item);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, output);
        const QString in = PathOf(QStringLiteral("in.txt"));
        const QString out = PathOf(QStringLiteral("out.txt"));
        QVERIFY(WriteAll(in, input));
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        RecordingMessageBox boxes(form);
        Type(form->codeInputBox, in);
        Type(form->codeOutputBox, out);
        ClickItem(form->codeChoice, item);
        // Makes sure that the click has taken effect before converting, so that a wrong choice is
        // not mistaken for a wrong conversion.
        QCOMPARE(form->codeChoice->ItemIndex(), item);
        QTest::mouseClick(form->codeConvertButton, Qt::LeftButton);
        QCOMPARE(ReadAll(out), output);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.at(0).text, kCompleted);
        QCOMPARE(boxes.boxes.at(0).title, karvo::ApplicationTitle());
        QCOMPARE(boxes.boxes.at(0).icon, QMessageBox::NoIcon);
        QVERIFY(!boxes.boxes.at(0).busyCursor);
    }

    // What a conversion lost is told on a second line of the completion message, by both tools.
    void lossIsToldOnASecondLine_data()
    {
        QTest::addColumn<bool>("dictionary");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("message");
        // UTF-16LE: "A" CR LF U+301C (the wave dash Shift-JIS has no cell for).
        QTest::newRow("code, UTF16 to Shift-Jis")
            << false << QByteArray::fromHex("fffe41000d000a001c30")
            << QStringLiteral("変換が完了しました\n1 文字 (全体の 16.7%) を ? に置き換えました (最初は 2 行目)");
        // UTF-8 with its mark: "a" TAB "b" CR LF U+301C TAB "x".
        QTest::newRow("dictionary")
            << true << QByteArray::fromHex("efbbbf6109620d0ae3809c0978")
            << QStringLiteral("変換が完了しました\n1 文字 (全体の 12.5%) を ? に置き換えました (最初は 2 行目)");
    }
    void lossIsToldOnASecondLine()
    {
        QFETCH(bool, dictionary);
        QFETCH(QByteArray, input);
        QFETCH(QString, message);
        const QString in = PathOf(QStringLiteral("in.txt"));
        QVERIFY(WriteAll(in, input));
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        RecordingMessageBox boxes(form);
        Type(dictionary ? form->dictInputBox : form->codeInputBox, in);
        Type(dictionary ? form->dictOutputBox : form->codeOutputBox, PathOf(QStringLiteral("out.txt")));
        QTest::mouseClick(dictionary ? form->dictConvertButton : form->codeConvertButton, Qt::LeftButton);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.at(0).text, message);
        QCOMPARE(boxes.boxes.at(0).icon, QMessageBox::Warning); // done, but not as it may have been meant
    }

    // Before a conversion writes, its input is held to what the chosen item reads it as (the
    // dictionary: its mark, else Shift-JIS). When they disagree a question names what the file
    // looks like; いいえ, the default, writes nothing, はい converts as chosen.
    void aWrongSourceIsAskedAboutFirst_data()
    {
        QTest::addColumn<bool>("dictionary");
        QTest::addColumn<int>("item");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("question"); // %1: the input's path; empty: none
        QTest::addColumn<bool>("yes");
        const std::u16string text = u"あいうえお、漢字とカナ。\tABC 123\r\nかきくけこ\tさしすせそ\r\n";
        const auto in = [&text](karvo::CodePage codePage) {
            return QByteArray::fromStdString(karvo::EncodeAll(codePage, text + text));
        };
        const QByteArray sjis = in(karvo::CodePage::ShiftJis);
        const QByteArray utf8 = in(karvo::CodePage::Utf8);
        const QByteArray jis = in(karvo::CodePage::Jis);
        const QByteArray utf16 = in(karvo::CodePage::Utf16Le);
        const QString looks = QStringLiteral("\"%1\" は %2 のようです。このまま変換しますか？");
        const QString unreadable =
            QStringLiteral("\"%1\" は Shift-JIS として読めない文字を多く含んでいます。このまま変換しますか？");
        QTest::newRow("Shift-JIS, UTF16 to Shift-Jis, いいえ")
            << false << 0 << sjis << looks.arg(QStringLiteral("%1"), QStringLiteral("Shift-JIS")) << false;
        QTest::newRow("Shift-JIS, UTF16 to Shift-Jis, はい")
            << false << 0 << sjis << looks.arg(QStringLiteral("%1"), QStringLiteral("Shift-JIS")) << true;
        QTest::newRow("UTF-8, Shift-Jis to UTF16")
            << false << 5 << utf8 << looks.arg(QStringLiteral("%1"), QStringLiteral("UTF-8")) << false;
        QTest::newRow("Shift-JIS, Jis to Shift-Jis")
            << false << 2 << sjis << looks.arg(QStringLiteral("%1"), QStringLiteral("Shift-JIS")) << false;
        QTest::newRow("JIS, Shift-Jis to Jis")
            << false << 4 << jis << looks.arg(QStringLiteral("%1"), QStringLiteral("JIS")) << false;
        QTest::newRow("UTF-16 with its mark, Shift-Jis to UTF16")
            << false << 5 << QByteArray("\xFF\xFE") + utf16
            << looks.arg(QStringLiteral("%1"), QStringLiteral("UTF-16LE")) << false;
        QTest::newRow("mostly malformed, Shift-Jis to UTF16")
            << false << 5 << QByteArray("abcdefghijklmnopqrstuvwxyz\x81\n\x81\n\x81\n\x81\n") << unreadable << false;
        QTest::newRow("UTF-16 without a mark, UTF16 to Jis") << false << 1 << utf16 << QString() << false;
        QTest::newRow("Shift-JIS, Shift-Jis to UTF16") << false << 5 << sjis << QString() << false;
        QTest::newRow("JIS, Jis to UTF16") << false << 3 << jis << QString() << false;
        QTest::newRow("dictionary in UTF-8 without a mark, いいえ")
            << true << 0 << utf8 << looks.arg(QStringLiteral("%1"), QStringLiteral("UTF-8")) << false;
        QTest::newRow("dictionary in UTF-8 without a mark, はい")
            << true << 0 << utf8 << looks.arg(QStringLiteral("%1"), QStringLiteral("UTF-8")) << true;
        QTest::newRow("dictionary in UTF-8 with its mark")
            << true << 0 << QByteArray("\xEF\xBB\xBF") + utf8 << QString() << false;
        QTest::newRow("dictionary in Shift-JIS") << true << 0 << sjis << QString() << false;
    }
    void aWrongSourceIsAskedAboutFirst()
    {
        QFETCH(bool, dictionary);
        QFETCH(int, item);
        QFETCH(QByteArray, input);
        QFETCH(QString, question);
        QFETCH(bool, yes);
        const QString in = PathOf(QStringLiteral("in.txt"));
        const QString out = PathOf(QStringLiteral("out.txt"));
        const QByteArray old("old output\r\n");
        QVERIFY(WriteAll(in, input));
        QVERIFY(WriteAll(out, old));
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        RecordingMessageBox boxes(form);
        boxes.answers = {yes};
        Type(dictionary ? form->dictInputBox : form->codeInputBox, in);
        Type(dictionary ? form->dictOutputBox : form->codeOutputBox, out);
        ClickItem(form->codeChoice, item);
        QTest::mouseClick(dictionary ? form->dictConvertButton : form->codeConvertButton, Qt::LeftButton);

        QVERIFY(!boxes.boxes.isEmpty());
        if (question.isEmpty()) {
            QCOMPARE(boxes.boxes.size(), 1);
            QVERIFY(!boxes.boxes.at(0).question);
            QVERIFY(boxes.boxes.at(0).text.startsWith(kCompleted));
            QVERIFY(ReadAll(out) != old);
            return;
        }
        const ShownBox& asked = boxes.boxes.at(0);
        QVERIFY(asked.question);
        QCOMPARE(asked.text, question.arg(in));
        QCOMPARE(asked.parent.data(), form);
        QVERIFY(!asked.busyCursor); // asked before the work began
        if (!yes) {
            QCOMPARE(boxes.boxes.size(), 1);
            QCOMPARE(ReadAll(out), old);
            QCOMPARE(FolderEntries(folder_->path()),
                     (QStringList {QStringLiteral("in.txt"), QStringLiteral("out.txt")}));
            return;
        }
        QCOMPARE(boxes.boxes.size(), 2);
        QVERIFY(boxes.boxes.at(1).text.startsWith(kCompleted));
        QVERIFY(ReadAll(out) != old);
    }

    // An input that names no file: the click says so, naming the full path, and writes nothing.
    void convertingWithoutAnInputSaysWhy_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("codeTool");
        QTest::addColumn<QString>("message"); // %1: the test's folder, %2: the current folder
        const QString missing = QStringLiteral("ファイル \"%1/missing.txt\" が見つかりません.");
        const QString folder = QStringLiteral("\"%1/words\" はフォルダです.");
        const QString none = QStringLiteral("変換前のファイルが指定されていません.");
        const QString noOutput = QStringLiteral("変換後のファイルが指定されていません.");
        const QString out = QStringLiteral("%1/out.txt");
        for (const bool codeTool : {false, true}) {
            const char* tool = codeTool ? "code" : "dictionary";
            QTest::addRow("%s, empty name", tool) << "" << out << codeTool << none;
            QTest::addRow("%s, missing file", tool) << "%1/missing.txt" << out << codeTool << missing;
            QTest::addRow("%s, relative name of a missing file", tool)
                << "missing.txt" << out << codeTool << QStringLiteral("ファイル \"%2/missing.txt\" が見つかりません.");
            QTest::addRow("%s, a folder", tool) << "%1/words" << out << codeTool << folder;
            QTest::addRow("%s, empty output name", tool) << "%1/in.txt"
                                                         << "" << codeTool << noOutput;
            QTest::addRow("%s, both names empty", tool) << ""
                                                        << "" << codeTool << none;
        }
    }
    void convertingWithoutAnInputSaysWhy()
    {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QFETCH(bool, codeTool);
        QFETCH(QString, message);
        QVERIFY(QDir(folder_->path()).mkdir(QStringLiteral("words")));
        QVERIFY(WriteAll(PathOf(QStringLiteral("in.txt")), QByteArray("a\tb\r\n")));
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        RecordingMessageBox boxes(form);
        Type(codeTool ? form->codeInputBox : form->dictInputBox, input.replace(QStringLiteral("%1"), folder_->path()));
        Type(codeTool ? form->codeOutputBox : form->dictOutputBox,
             output.replace(QStringLiteral("%1"), folder_->path()));
        QTest::mouseClick(codeTool ? form->codeConvertButton : form->dictConvertButton, Qt::LeftButton);
        QCOMPARE(boxes.boxes.size(), 1);
        const ShownBox& shown = boxes.boxes.at(0);
        QCOMPARE(
            shown.text,
            message.replace(QStringLiteral("%1"), folder_->path()).replace(QStringLiteral("%2"), QDir::currentPath()));
        QCOMPARE(shown.icon, QMessageBox::Critical);
        QCOMPARE(shown.title, karvo::ApplicationTitle());
        QVERIFY(!shown.busyCursor);
        QCOMPARE(QDir(folder_->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList {QStringLiteral("in.txt"), QStringLiteral("words")}));
        QVERIFY(form->isVisible());
    }

    // A failure ends the handler: no completion message, the failure display instead, and the
    // window goes on working.
    void failureIsShownAndTheWindowStaysUsable_data()
    {
        QTest::addColumn<bool>("codeTool");
        QTest::newRow("dictionary") << false;
        QTest::newRow("code") << true;
    }
    void failureIsShownAndTheWindowStaysUsable()
    {
        QFETCH(bool, codeTool);
        const QString in = PathOf(QStringLiteral("in.txt"));
        // What each tool reads without loss: the code tool's first item reads UTF-16LE.
        QVERIFY(WriteAll(in, codeTool ? QByteArray::fromHex("610009006200") : QByteArray("a\tb\r\n")));
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        RecordingMessageBox boxes(form);
        karvo::ComboBox* input = codeTool ? form->codeInputBox : form->dictInputBox;
        karvo::ComboBox* output = codeTool ? form->codeOutputBox : form->dictOutputBox;
        QPushButton* convert = codeTool ? form->codeConvertButton : form->dictConvertButton;
        Type(input, in);
        Type(output, folder_->path()); // a folder cannot be written as a file
        QTest::mouseClick(convert, Qt::LeftButton);

        QCOMPARE(boxes.boxes.size(), 1);
        const ShownBox& failure = boxes.boxes.at(0);
        QCOMPARE(failure.icon, QMessageBox::Critical);
        QCOMPARE(failure.title, karvo::ApplicationTitle());
        QVERIFY2(failure.text.startsWith(QStringLiteral("ファイル \"") + folder_->path() + u'"'),
                 qPrintable(failure.text));
        QVERIFY(failure.text.contains(QStringLiteral("を作成できません。")));
        // Takes the closing point off, if there is one, and sends the rest through FailureText.
        // Getting the same text back shows that the box holds the text in the form that function
        // gives it.
        QCOMPARE(failure.text, karvo::FailureText(failure.text.chopped(failure.text.endsWith(u'.') ? 1 : 0)));
        QVERIFY(!failure.busyCursor);
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(form->isVisible());

        const QString out = PathOf(QStringLiteral("out.txt"));
        // Only the output name changes. Input and choices stay, so success now proves that the
        // failure left the window ready for work.
        Type(output, out);
        QTest::mouseClick(convert, Qt::LeftButton);
        QCOMPARE(boxes.boxes.size(), 2);
        QCOMPARE(boxes.boxes.at(1).text, kCompleted);
        QVERIFY(QFile::exists(out));
    }

    // Memory that runs out during a conversion (the worker's allocation refused) is said in the
    // program's words, the old output as it was, and the window goes on.
    void memoryThatRunsOutIsSaidInWords_data()
    {
        QTest::addColumn<bool>("codeTool");
        QTest::newRow("dictionary") << false;
        QTest::newRow("code") << true;
    }
    void memoryThatRunsOutIsSaidInWords()
    {
        QFETCH(bool, codeTool);
        const QString in = PathOf(QStringLiteral("in.txt"));
        const QString out = PathOf(QStringLiteral("out.txt"));
        QVERIFY(WriteAll(in, codeTool ? QByteArray::fromHex("610009006200") : QByteArray("a\tb\r\n")));
        QVERIFY(WriteAll(out, QByteArray("old")));
        const QStringList entries = FolderEntries(folder_->path());
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        RecordingMessageBox boxes(form);
        Type(codeTool ? form->codeInputBox : form->dictInputBox, in);
        Type(codeTool ? form->codeOutputBox : form->dictOutputBox, out);
        karvo::ConversionWork::SetProgressObserver([](std::string_view, int) { throw std::bad_alloc(); });
        QTest::mouseClick(codeTool ? form->codeConvertButton : form->dictConvertButton, Qt::LeftButton);
        karvo::ConversionWork::SetProgressObserver({});

        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.at(0).icon, QMessageBox::Critical);
        QCOMPARE(boxes.boxes.at(0).text, QStringLiteral("メモリが足りません."));
        QCOMPARE(ReadAll(out), QByteArray("old"));
        QCOMPARE(FolderEntries(folder_->path()), entries);
        QVERIFY(form->isVisible());
    }

    // A save of the output that died earlier left its old content in a backup: the window says
    // where, in a box of its own before the work's own message, however the work ends, and only
    // for the work that found it. The backup stays.
    void aDeadSavesBackupIsToldOf_data()
    {
        QTest::addColumn<bool>("codeTool");
        QTest::addColumn<bool>("stopped"); // 中止 once the save has begun
        QTest::newRow("dictionary") << false << false;
        QTest::newRow("code") << true << false;
        QTest::newRow("code, 中止") << true << true;
    }
    void aDeadSavesBackupIsToldOf()
    {
        QFETCH(bool, codeTool);
        QFETCH(bool, stopped);
        const QString in = PathOf(QStringLiteral("in.txt"));
        const QString out = PathOf(QStringLiteral("out.txt"));
        const QString backup = PathOf(QStringLiteral(".out.txt.k3Zq9x.karvo-bak"));
        QVERIFY(WriteAll(in, codeTool ? QByteArray::fromHex("610009006200") : QByteArray("a\tb\r\n")));
        QVERIFY(WriteAll(out, QByteArray("half")));
        QVERIFY(WriteAll(backup, QByteArray("whole old content")));
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        RecordingMessageBox boxes(form);
        Type(codeTool ? form->codeInputBox : form->dictInputBox, in);
        Type(codeTool ? form->codeOutputBox : form->dictOutputBox, out);
        QPushButton* convert = codeTool ? form->codeConvertButton : form->dictConvertButton;
        if (stopped) {
            HeldWork held("converting", 0);
            QVERIFY(DuringHeldWork(
                held, [&] { QTest::mouseClick(convert, Qt::LeftButton); },
                [&] {
                    QTRY_VERIFY(form->Work().Dialog()->isVisible());
                    QTest::mouseClick(form->Work().Dialog()->CancelButton(), Qt::LeftButton);
                }));
        } else {
            QTest::mouseClick(convert, Qt::LeftButton);
        }

        QCOMPARE(boxes.boxes.size(), stopped ? 1 : 2);
        QCOMPARE(boxes.boxes.at(0).icon, QMessageBox::Warning);
        QCOMPARE(boxes.boxes.at(0).text, QStringLiteral("ファイル \"%1\" の保存が途中で終わっています。元の内容は "
                                                        "\"%2\" にあります")
                                             .arg(out, backup));
        if (!stopped)
            QCOMPARE(boxes.boxes.at(1).text, kCompleted);
        QCOMPARE(ReadAll(out) == QByteArray("half"), stopped);
        QCOMPARE(ReadAll(backup), QByteArray("whole old content"));
        if (stopped)
            return;
        // Told once: the next conversion (which removes the backup, now older than a whole save)
        // has nothing more to say.
        const qsizetype shown = boxes.boxes.size();
        QTest::mouseClick(convert, Qt::LeftButton);
        QCOMPARE(boxes.boxes.size(), shown + 1);
        QCOMPARE(boxes.boxes.last().text, kCompleted);
    }

    // --- long work --------------------------------------------------------------------------------

    // A big sorted and merged conversion: while it runs the event loop goes on (timers fire, the
    // window repaints), the progress dialog shows the input's name, the phase and how far the
    // whole work has come, and the window takes no input. The result is the engine's.
    void longConversionKeepsTheWindowAlive()
    {
        const QString input = PathOf(QStringLiteral("big.txt"));
        const QString output = PathOf(QStringLiteral("big-out.txt"));
        const QString reference = PathOf(QStringLiteral("reference.txt"));
        QVERIFY(WriteAll(input, GeneratedDictionary(200000)));
        karvo::TabConverter engine;
        QVERIFY(engine.Convert(QFile::encodeName(input).toStdString(), QFile::encodeName(reference).toStdString(), true,
                               true));

        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        RecordingMessageBox boxes(form);
        Type(form->dictInputBox, input);
        Type(form->dictOutputBox, output);
        Type(form->codeInputBox, QStringLiteral("/code/in.txt"));
        ClickItem(form->sortChoice, 0);
        ClickItem(form->mergeChoice, 0);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(10);
        PaintCounter paints(form->dictTitle);

        HeldWork held("sorting", 1);
        const bool acted = DuringHeldWork(
            held, [&] { QTest::mouseClick(form->dictConvertButton, Qt::LeftButton); },
            [&] {
                QVERIFY(form->Work().IsRunning());
                QVERIFY(QApplication::overrideCursor() != nullptr);
                QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
                karvo::ProgressDialog* dialog = form->Work().Dialog();
                QVERIFY(dialog != nullptr);
                QTRY_VERIFY(dialog->isVisible()); // after half a second
                QVERIFY(dialog->isWindow());
                QCOMPARE(dialog->parentWidget(), form);
                QCOMPARE(dialog->windowModality(), Qt::NonModal); // blocks no window: see closingDuringWork
                QCOMPARE(dialog->windowTitle(), karvo::ApplicationTitle());
                QCOMPARE(dialog->CancelButton()->text(), QStringLiteral("中止"));
                const auto [phase, percent] = held.ReportBefore();
                QCOMPARE(phase, std::string("sorting"));
                QTRY_COMPARE(dialog->PhaseLabel()->text(), QStringLiteral("ソートしています…"));
                // One bar across the phases: sorting comes after reading and converting.
                const int permille = karvo::ProgressPlan::Dictionary(true, true).Permille("sorting", percent);
                QVERIFY(permille >= 360);
                QCOMPARE(dialog->Bar()->value(), permille);
                QCOMPARE(dialog->Bar()->text(), QStringLiteral("%1%").arg(permille / 10));
                QCOMPARE(dialog->FileLabel()->text(), QStringLiteral("big.txt"));

                QTRY_VERIFY(ticks >= 3);
                const int before = paints.paints;
                form->dictTitle->update();
                QTRY_VERIFY(paints.paints > before);

                // Clicks, typing and accelerators do nothing meanwhile.
                QTest::mouseClick(form->codeConvertButton, Qt::LeftButton);
                QTest::keyClicks(form->codeInputBox->lineEdit(), QStringLiteral("x"));
                QTest::keyClick(form, Qt::Key_F, Qt::AltModifier);
                QTest::qWait(50);
                QVERIFY(!form->fileMenu->isVisible());
                QCOMPARE(form->codeInputBox->currentText(), QStringLiteral("/code/in.txt"));
                QVERIFY(boxes.boxes.isEmpty());
            });
        QVERIFY(acted);

        QCOMPARE(ReadAll(output), ReadAll(reference));
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.at(0).text, kCompleted);
        QVERIFY(!boxes.boxes.at(0).busyCursor);
        QVERIFY(!form->Work().IsRunning());
        QVERIFY(form->Work().Dialog() == nullptr);
        QVERIFY(form->findChild<karvo::ProgressDialog*>() == nullptr);
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QTest::keyClicks(form->codeInputBox->lineEdit(), QStringLiteral("x")); // input is taken again
        QCOMPARE(form->codeInputBox->currentText(), QStringLiteral("/code/in.txtx"));
    }

    // When the work ends with no window of the program active (another program in front), the
    // desktop is told that it finished or failed; a user who watched it end, or stopped it,
    // needs no notice.
    void theDesktopIsToldWhenNobodyWatches_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("away");
        QTest::addColumn<QStringList>("notice"); // empty: none
        const QString in = QStringLiteral("in.txt");
        QTest::newRow("finished, away") << "finish" << true << QStringList {kCompleted, in, QString()};
        QTest::newRow("finished, watched") << "finish" << false << QStringList();
        QTest::newRow("failed, away") << "fail" << true
                                      << QStringList {QStringLiteral("変換できませんでした"),
                                                      in + QStringLiteral("\n%1"), QStringLiteral("failed")};
        QTest::newRow("failed, watched") << "fail" << false << QStringList();
        QTest::newRow("stopped, away") << "stop" << true << QStringList();
    }
    void theDesktopIsToldWhenNobodyWatches()
    {
        QFETCH(QString, end);
        QFETCH(bool, away);
        QFETCH(QStringList, notice);
        const QString input = PathOf(QStringLiteral("in.txt"));
        // A folder where the output goes cannot be replaced: the conversion fails at the end.
        const QString output = end == QStringLiteral("fail") ? folder_->path() : PathOf(QStringLiteral("out.txt"));
        QVERIFY(WriteAll(input, GeneratedDictionary(3000)));
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        RecordingMessageBox boxes(form);
        RecordingNotifier notifier;
        Type(form->dictInputBox, input);
        Type(form->dictOutputBox, output);
        HeldWork held("sorting", 1);
        const bool acted = DuringHeldWork(
            held, [&] { QTest::mouseClick(form->dictConvertButton, Qt::LeftButton); },
            [&] {
                if (away)
                    QApplication::setActiveWindow(nullptr); // another program's window in front
                if (end == QStringLiteral("stop"))
                    form->Work().RequestCancel();
            });
        QVERIFY(acted);
        if (notice.isEmpty()) {
            QCOMPARE(notifier.notices.size(), 0);
            return;
        }
        QCOMPARE(notifier.notices.size(), 1);
        if (end == QStringLiteral("fail")) {
            QCOMPARE(boxes.boxes.size(), 1);
            notice[1] = notice[1].arg(boxes.boxes.at(0).text.chopped(1)); // the failure's message, without its "."
        }
        QCOMPARE(notifier.notices.at(0), notice);
        QCOMPARE(boxes.boxes.size(), 1); // the window's own box as ever
    }

    // 中止 (or Escape) stops the work at its next report: an output that
    // was there is byte for byte as it was, nothing else is left behind, no box is shown and the
    // window is as it was before the click.
    void cancelLeavesTheOldOutputAsItWas_data()
    {
        QTest::addColumn<bool>("codeTool");
        QTest::addColumn<int>("sortIndex");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<int>("ordinal");
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("oldOutput");
        QTest::newRow("dictionary, reading, 中止") << false << 0 << "reading" << 1 << "button" << true;
        QTest::newRow("dictionary, sorting, Escape") << false << 0 << "sorting" << 1 << "escape" << true;
        QTest::newRow("dictionary, merging, 中止") << false << 0 << "merging" << 1 << "button" << true;
        QTest::newRow("dictionary, writing, no old output") << false << 0 << "writing" << 0 << "button" << false;
        QTest::newRow("dictionary unsorted, converting, Escape") << false << 1 << "converting" << 1 << "escape" << true;
        QTest::newRow("dictionary unsorted, writing, 中止") << false << 1 << "writing" << 0 << "button" << true;
        QTest::newRow("code, converting, 中止") << true << 0 << "converting" << 1 << "button" << true;
        QTest::newRow("code, converting, no old output") << true << 0 << "converting" << 0 << "escape" << false;
    }
    void cancelLeavesTheOldOutputAsItWas()
    {
        QFETCH(bool, codeTool);
        QFETCH(int, sortIndex);
        QFETCH(QString, phase);
        QFETCH(int, ordinal);
        QFETCH(QString, way);
        QFETCH(bool, oldOutput);
        const QString input = PathOf(QStringLiteral("in.txt"));
        const QString output = PathOf(QStringLiteral("out.txt"));
        const QByteArray old("old output\r\n\x82\xa0\r\n");
        QVERIFY(WriteAll(input, codeTool ? QByteArray::fromHex("fffe42300d000a004100") : GeneratedDictionary(3000)));
        if (oldOutput)
            QVERIFY(WriteAll(output, old));
        const QStringList entries = FolderEntries(folder_->path());

        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        RecordingMessageBox boxes(form);
        karvo::ComboBox* in = codeTool ? form->codeInputBox : form->dictInputBox;
        karvo::ComboBox* out = codeTool ? form->codeOutputBox : form->dictOutputBox;
        Type(in, input);
        Type(out, output);
        ClickItem(form->sortChoice, sortIndex);
        ClickItem(form->mergeChoice, 0);
        QPushButton* convert = codeTool ? form->codeConvertButton : form->dictConvertButton;
        convert->setFocus();

        HeldWork held(phase.toStdString(), ordinal);
        const bool acted = DuringHeldWork(
            held, [&] { QTest::mouseClick(convert, Qt::LeftButton); },
            [&] {
                karvo::ProgressDialog* dialog = form->Work().Dialog();
                QVERIFY(dialog != nullptr);
                QTRY_VERIFY(dialog->isVisible());
                if (way == QStringLiteral("button"))
                    QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
                else
                    QTest::keyClick(dialog, Qt::Key_Escape);
                // It stays up, saying so, until the work has ended.
                QVERIFY(dialog->isVisible());
                QCOMPARE(dialog->PhaseLabel()->text(), QStringLiteral("中止しています…"));
                QVERIFY(!dialog->CancelButton()->isEnabled());
            });
        QVERIFY(acted);

        if (oldOutput)
            QCOMPARE(ReadAll(output), old);
        else
            QVERIFY(!QFile::exists(output));
        QCOMPARE(FolderEntries(folder_->path()), entries);
        QVERIFY(boxes.boxes.isEmpty());
        QVERIFY(form->isVisible());
        QVERIFY(!form->Work().IsRunning());
        QVERIFY(form->Work().Dialog() == nullptr);
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QCOMPARE(in->currentText(), input);
        QCOMPARE(out->currentText(), output);
        QCOMPARE(form->sortChoice->ItemIndex(), sortIndex);
        QCOMPARE(form->mergeChoice->ItemIndex(), 0);
        QCOMPARE(in->count(), 0);

        // The next click converts as ever.
        QTest::mouseClick(convert, Qt::LeftButton);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.at(0).text, kCompleted);
        QVERIFY(ReadAll(output) != old);
    }

    // Closing the window during work asks first: はい stops the work and ends as a close does
    // (settings written); いいえ lets the work finish and keeps the window.
    void closingDuringWorkAsks_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("はい") << true;
        QTest::newRow("いいえ") << false;
    }
    void closingDuringWorkAsks()
    {
        QFETCH(bool, stop);
        ScriptedFileDialogs dialogs;
        const QString input = PathOf(QStringLiteral("in.txt"));
        const QString output = PathOf(QStringLiteral("out.txt"));
        const QByteArray old("old\r\n");
        QVERIFY(WriteAll(input, GeneratedDictionary(3000)));
        QVERIFY(WriteAll(output, old));
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        RecordingMessageBox boxes(form);
        // The scripted answer to the question: true stands for はい, false for いいえ.
        boxes.answers = {stop};
        // The input is chosen through the button because only such names enter the history. A
        // typed one could not be looked for in the settings file afterwards.
        dialogs.answers = {input};
        QTest::mouseClick(form->dictInputButton, Qt::LeftButton); // a name that the settings keep
        Type(form->dictOutputBox, output);

        HeldWork held("sorting", 1);
        const bool acted = DuringHeldWork(
            held, [&] { QTest::mouseClick(form->dictConvertButton, Qt::LeftButton); },
            [&] {
                // The question is asked and answered within this call. Even after はい the close is
                // put off, because the worker is still held and has to stop first.
                form->close();
                QCOMPARE(boxes.boxes.size(), 1);
                QVERIFY(boxes.boxes.at(0).question);
                QCOMPARE(boxes.boxes.at(0).text, QStringLiteral("変換を中止して終了しますか？"));
                QCOMPARE(boxes.boxes.at(0).parent.data(), form);
                QVERIFY(form->isVisible()); // not before the work has ended
            });
        QVERIFY(acted);

        if (stop) {
            // Still the question alone: stopping shows neither a completion nor a failure box.
            QCOMPARE(boxes.boxes.size(), 1);
            QVERIFY(!form->isVisible());
            QCOMPARE(ReadAll(output), old);
            karvo::DestroyMainWindow(form_); // what the program does once its window has closed
            // A stopped conversion writes no settings itself, so the name can only have come from
            // the end of the run.
            QVERIFY(ReadAll(SettingsPath()).contains(QFile::encodeName(input)));
        } else {
            // The question came first, then the completion message of the work that was allowed to
            // finish.
            QCOMPARE(boxes.boxes.size(), 2);
            QCOMPARE(boxes.boxes.at(1).text, kCompleted);
            QVERIFY(form->isVisible());
            QVERIFY(ReadAll(output) != old);
        }
    }

    // Ended by the system during work: nothing is asked, the work stops, the window closes, and
    // a settings file that cannot be written shows no box that nobody could close.
    void signalDuringWorkStopsWithoutAsking()
    {
        // A plain file where the settings path needs a folder, so creating the settings file must
        // fail whatever rights the test runs with.
        QVERIFY(WriteAll(PathOf(QStringLiteral("not-a-folder")), QByteArray("x")));
        const QString input = PathOf(QStringLiteral("in.txt"));
        const QString output = PathOf(QStringLiteral("out.txt"));
        QVERIFY(WriteAll(input, GeneratedDictionary(3000)));
        MainWindow* form = NewForm(PathOf(QStringLiteral("not-a-folder/karvo.INI")));
        form->ShowCentred();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        RecordingMessageBox boxes(form);
        Type(form->dictInputBox, input);
        Type(form->dictOutputBox, output);

        HeldWork held("reading", 1);
        const bool acted = DuringHeldWork(
            held, [&] { QTest::mouseClick(form->dictConvertButton, Qt::LeftButton); }, [&] { form->EndBySignal(); });
        QVERIFY(acted);
        // EndBySignal came while the worker was held, so the window must have closed by itself
        // after the work stopped and before the click returned.
        QVERIFY(!form->isVisible());
        QVERIFY(!QFile::exists(output));
        karvo::DestroyMainWindow(form_);
        QVERIFY(form_ == nullptr);
        // Writing the settings failed here as well. After an ordinary close the same failure shows
        // one box; after a signal it has to stay silent.
        QVERIFY(boxes.boxes.isEmpty());
    }

    // Whichever window a close request reaches while work runs (the main window, the progress
    // dialog), delivered as the window system delivers it, the question is asked once, over the
    // progress dialog when that is up, and a click answers it: はい stops the work and closes as a
    // close does, いいえ goes on. A close in the first half second, before the dialog, is asked
    // the same way, and the dialog does not come up over the question. A SIGTERM while the
    // question is open ends the run as はい does.
    void closingDuringWork_data()
    {
        using Answer = QuestionWatcher::Answer;
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("early"); // within the first half second
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("phase"); // where the work is held meanwhile
        QTest::addColumn<int>("ordinal");
        QTest::newRow("window, はい") << "window" << false << int(Answer::Yes) << "sorting" << 1;
        QTest::newRow("window, いいえ") << "window" << false << int(Answer::No) << "sorting" << 1;
        QTest::newRow("progress dialog, はい") << "dialog" << false << int(Answer::Yes) << "sorting" << 1;
        QTest::newRow("progress dialog, いいえ") << "dialog" << false << int(Answer::No) << "sorting" << 1;
        QTest::newRow("progress dialog while writing, はい") << "dialog" << false << int(Answer::Yes) << "writing" << 0;
        QTest::newRow("window at 0.2 s, はい") << "window" << true << int(Answer::Yes) << "sorting" << 1;
        QTest::newRow("window at 0.2 s, いいえ") << "window" << true << int(Answer::No) << "sorting" << 1;
        QTest::newRow("window, SIGTERM while asked") << "window" << false << int(Answer::Signal) << "sorting" << 1;
        QTest::newRow("window at 0.2 s, SIGTERM while asked")
            << "window" << true << int(Answer::Signal) << "sorting" << 1;
    }
    void closingDuringWork()
    {
        using Answer = QuestionWatcher::Answer;
        QFETCH(QString, target);
        QFETCH(bool, early);
        QFETCH(int, answer);
        QFETCH(QString, phase);
        QFETCH(int, ordinal);
        ScriptedFileDialogs dialogs;
        const QString input = PathOf(QStringLiteral("in.txt"));
        const QString output = PathOf(QStringLiteral("out.txt"));
        const QByteArray old("old\r\n");
        QVERIFY(WriteAll(input, GeneratedDictionary(3000)));
        QVERIFY(WriteAll(output, old));
        const QStringList entries = FolderEntries(folder_->path());
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        karvo::TerminationSignals termination;
        connect(&termination, &karvo::TerminationSignals::Requested, form, [form] { karvo::EndRunBySignal(form); });
        RecordingMessageBox boxes(form);
        boxes.realQuestions = true;
        dialogs.answers = {input};
        QTest::mouseClick(form->dictInputButton, Qt::LeftButton); // a name that the settings keep
        Type(form->dictOutputBox, output);

        HeldWork held(phase.toStdString(), ordinal);
        const bool acted = DuringHeldWork(
            held, [&] { QTest::mouseClick(form->dictConvertButton, Qt::LeftButton); },
            [&] {
                karvo::ProgressDialog* dialog = form->Work().Dialog();
                QVERIFY(dialog != nullptr);
                if (early) {
                    QTest::qWait(200);
                    QVERIFY(!dialog->isVisible());
                } else {
                    QTRY_VERIFY(dialog->isVisible());
                }
                // Answered well after the dialog's half second.
                QuestionWatcher watcher(form, Answer(answer), early ? 800 : 100);
                QVERIFY(PlatformClose(target == QStringLiteral("dialog") ? static_cast<QWidget*>(dialog) : form));
                QTRY_VERIFY_WITH_TIMEOUT(watcher.answered && QApplication::activeModalWidget() == nullptr, 10000);
                QCOMPARE(watcher.questions, 1);
                QCOMPARE(watcher.text, QStringLiteral("変換を中止して終了しますか？"));
                QCOMPARE(watcher.over.data(), early ? static_cast<QWidget*>(form) : dialog);
                QVERIFY(!watcher.dialogCameOver);
                QVERIFY(!watcher.secondCloseGotThrough);
                QVERIFY(form->isVisible()); // not before the work has ended
                if (Answer(answer) == Answer::No)
                    QTRY_VERIFY(dialog->isVisible()); // now it comes up
            });
        QVERIFY(acted);

        if (Answer(answer) == Answer::No) {
            QCOMPARE(boxes.boxes.size(), 2);
            QCOMPARE(boxes.boxes.at(1).text, kCompleted);
            QVERIFY(form->isVisible());
            QVERIFY(ReadAll(output) != old);
            return;
        }
        QCOMPARE(boxes.boxes.size(), 1);
        QVERIFY(!form->isVisible());
        QCOMPARE(ReadAll(output), old);
        QCOMPARE(FolderEntries(folder_->path()), entries);
        karvo::DestroyMainWindow(form_); // what the program does once its window has closed
        QCOMPARE(boxes.boxes.size(), 1);
        QVERIFY(ReadAll(SettingsPath()).contains(QFile::encodeName(input)));
    }

    // A SIGTERM ends the run within a few seconds whatever is open: every dialog and box is
    // closed as if cancelled (no new one comes up), a running conversion is stopped, and the
    // window closes. Through the program's own handler, as the real signal reaches it.
    void signalEndsTheRunInEveryState_data()
    {
        QTest::addColumn<QString>("state");
        for (const char* state : {"idle", "file dialog", "completion message", "failure display", "history question",
                                  "context menu", "progress dialog"})
            QTest::newRow(state) << state;
    }
    void signalEndsTheRunInEveryState()
    {
        QFETCH(QString, state);
        const QString input = PathOf(QStringLiteral("in.txt"));
        const QString output = PathOf(QStringLiteral("out.txt"));
        const bool working = state == QStringLiteral("progress dialog");
        QVERIFY(WriteAll(input, working ? GeneratedDictionary(3000) : QByteArray("a\tb\r\n")));
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        karvo::TerminationSignals termination;
        connect(&termination, &karvo::TerminationSignals::Requested, form, [form] { karvo::EndRunBySignal(form); });
        Type(form->dictInputBox, state == QStringLiteral("failure display") ? PathOf(QStringLiteral("none")) : input);
        Type(form->dictOutputBox, output);

        // The signal goes once the state is reached; held work is let go once the program has it.
        std::optional<HeldWork> held;
        if (working)
            held.emplace("sorting", 1);
        bool raised = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (raised) {
                if (held && karvo::EndingBySignal())
                    held->Release();
                return;
            }
            const karvo::ProgressDialog* dialog = form->Work().Dialog();
            const bool reached =
                state == QStringLiteral("idle") || (working ? dialog != nullptr && dialog->isVisible()
                                                            : QApplication::activeModalWidget() != nullptr ||
                                                                  QApplication::activePopupWidget() != nullptr);
            if (reached) {
                raised = true;
                ::raise(SIGTERM);
            }
        });
        poll.start(20);

        if (state == QStringLiteral("file dialog"))
            QTest::mouseClick(form->dictInputButton, Qt::LeftButton);
        else if (state == QStringLiteral("history question"))
            form->clearHistoryAction->trigger();
        else if (state == QStringLiteral("context menu"))
            QTimer::singleShot(0, [form] {
                QLineEdit* edit = form->dictOutputBox->lineEdit();
                QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
                QApplication::sendEvent(edit, &menu);
            });
        else if (state != QStringLiteral("idle"))
            QTest::mouseClick(form->dictConvertButton, Qt::LeftButton);

        QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 5000);
        QVERIFY(raised);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(QApplication::activePopupWidget() == nullptr);
        QVERIFY(!form->Work().IsRunning());
        if (working)
            QVERIFY(!QFile::exists(output));
        karvo::DestroyMainWindow(form_);
        QVERIFY(QFile::exists(SettingsPath()));
    }

    // A conversion whose input waits (a FIFO whose writer sends nothing, or that no writer has
    // opened yet) reports no progress, yet 中止, closing the window (はい) and a signal each stop
    // it at once: the old output as it was, nothing left beside it. The window's next conversion
    // is not stopped by the request before it, nor are the settings written as the window closes.
    void aWaitingInputIsStoppedEveryWay_data()
    {
        QTest::addColumn<bool>("codeTool");
        QTest::addColumn<bool>("writer");
        QTest::addColumn<QString>("way");
        QTest::newRow("code, 中止") << true << true << "button";
        QTest::newRow("dictionary, 中止") << false << true << "button";
        QTest::newRow("code, no writer yet, 中止") << true << false << "button";
        QTest::newRow("dictionary, closed, はい") << false << true << "close";
        QTest::newRow("code, SIGTERM") << true << true << "SIGTERM";
        QTest::newRow("dictionary, no writer yet, SIGHUP") << false << false << "SIGHUP";
    }
    void aWaitingInputIsStoppedEveryWay()
    {
        QFETCH(bool, codeTool);
        QFETCH(bool, writer);
        QFETCH(QString, way);
        const QString input = PathOf(QStringLiteral("in.fifo"));
        SilentFifo fifo(QFile::encodeName(input).toStdString(), writer);
        QVERIFY(fifo.Ready());
        const QString output = PathOf(QStringLiteral("out.txt"));
        const QByteArray old("old output\r\n");
        QVERIFY(WriteAll(output, old));
        const QStringList entries = FolderEntries(folder_->path());

        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        karvo::TerminationSignals termination;
        connect(&termination, &karvo::TerminationSignals::Requested, form, [form] { karvo::EndRunBySignal(form); });
        RecordingMessageBox boxes(form);
        boxes.answers = {true};
        karvo::ComboBox* in = codeTool ? form->codeInputBox : form->dictInputBox;
        karvo::ComboBox* out = codeTool ? form->codeOutputBox : form->dictOutputBox;
        QPushButton* convert = codeTool ? form->codeConvertButton : form->dictConvertButton;
        Type(in, input);
        Type(out, output);

        bool acted = false;
        QTimer::singleShot(0, [&] {
            karvo::ProgressDialog* dialog = form->Work().Dialog();
            QVERIFY(dialog != nullptr);
            QTRY_VERIFY(dialog->isVisible());
            if (way == QStringLiteral("button"))
                QTest::mouseClick(dialog->CancelButton(), Qt::LeftButton);
            else if (way == QStringLiteral("close"))
                form->close();
            else
                ::raise(way == QStringLiteral("SIGTERM") ? SIGTERM : SIGHUP);
            acted = true;
        });
        QTest::mouseClick(convert, Qt::LeftButton);
        QVERIFY(acted);
        QVERIFY(!fifo.EndedByItself());
        QCOMPARE(ReadAll(output), old);
        QCOMPARE(FolderEntries(folder_->path()), entries);
        QVERIFY(!form->Work().IsRunning());

        if (way == QStringLiteral("button")) {
            QVERIFY(boxes.boxes.isEmpty());
            QVERIFY(form->isVisible());
            const QString file = PathOf(QStringLiteral("in.txt"));
            QVERIFY(WriteAll(file, codeTool ? QByteArray::fromHex("fffe41000d000a00") : QByteArray("a\tb\r\n")));
            Type(in, file);
            QTest::mouseClick(convert, Qt::LeftButton);
            QCOMPARE(boxes.boxes.size(), 1);
            QCOMPARE(boxes.boxes.at(0).text, kCompleted);
            QVERIFY(ReadAll(output) != old);
            return;
        }
        QCOMPARE(boxes.boxes.size(), way == QStringLiteral("close") ? 1 : 0);
        QVERIFY(!form->isVisible());
        karvo::DestroyMainWindow(form_);
        QVERIFY(QFile::exists(SettingsPath()));
        QCOMPARE(boxes.boxes.size(), way == QStringLiteral("close") ? 1 : 0);
    }

    // --- dropped files ------------------------------------------------------------------------------

    // A file manager's drop (text/uri-list): the field's text becomes the first file's local path,
    // replacing what was there; a section takes it into its input field; other URLs are refused.
    void droppedFilesFillTheField_data()
    {
        QTest::addColumn<QString>("target"); // a field, or a section of the window
        QTest::addColumn<QString>("field");  // the field that takes the path
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<bool>("accepted");
        // The blank and the Japanese letters in the name check that the URL is turned into a real
        // path and is not copied as text.
        const QString a = QStringLiteral("file://%1/辞書 a.txt");
        const QString b = QStringLiteral("file://%1/b.txt");
        const QString web = QStringLiteral("http://example.com/c.txt");
        const QString remote = QStringLiteral("file://otherhost/d.txt");
        for (const char* field : {"ComboBox1", "ComboBox2", "ComboBox3", "ComboBox4"}) {
            QTest::addRow("%s: one file", field) << field << field << QStringList {a} << true;
            QTest::addRow("%s: two files", field) << field << field << QStringList {b, a} << true;
            QTest::addRow("%s: a web URL", field) << field << field << QStringList {web} << false;
        }
        QTest::newRow("Panel1: one file") << "Panel1"
                                          << "ComboBox1" << QStringList {a} << true;
        QTest::newRow("Panel2: two files") << "Panel2"
                                           << "ComboBox3" << QStringList {b, a} << true;
        // The first URL decides alone. A file further down the list does not rescue a drop that
        // starts with a web address.
        QTest::newRow("Panel2: a web URL, then a file") << "Panel2"
                                                        << "ComboBox3" << QStringList {web, a} << false;
        // A file URL that names another host has no local path on this machine, so it is refused
        // like a web address.
        QTest::newRow("Panel1: a file on another machine") << "Panel1"
                                                           << "ComboBox1" << QStringList {remote} << false;
    }
    void droppedFilesFillTheField()
    {
        QFETCH(QString, target);
        QFETCH(QString, field);
        QFETCH(QStringList, urls);
        QFETCH(bool, accepted);
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        auto* box = form->findChild<karvo::ComboBox*>(field);
        // A real drop on a combo box lands on the line edit inside it, which has its own handling
        // of dropped text. A section gets the event itself and passes the path to its input field.
        QWidget* receiver = target.startsWith(QStringLiteral("ComboBox")) ? static_cast<QWidget*>(box->lineEdit())
                                                                          : form->findChild<QWidget*>(target);
        QVERIFY(receiver != nullptr);
        // Old text makes the difference visible between replacing the content, which is wanted,
        // and inserting at the cursor, which is what a line edit does with dropped text.
        Type(box, QStringLiteral("/old/text.txt"));
        const int items = box->count();

        // The events below only point to this object, so it has to outlive them.
        QMimeData mime;
        QList<QUrl> list;
        for (const QString& url : urls)
            list << QUrl(QString(url).replace(QStringLiteral("%1"), folder_->path()));
        mime.setUrls(list);
        mime.setText(list.first().toString()); // file managers offer the text too
        const QPoint at(5, 5);
        // Qt sends an enter event before a drop, and the receiver has to accept that one for the
        // drop to follow. sendEvent delivers at once, so the result can be read on the next line.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(receiver, &enter);
        QCOMPARE(enter.isAccepted(), accepted);
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(receiver, &drop);
        QCOMPARE(drop.isAccepted(), accepted);
        // Copy and move are both on offer, so the receiver must choose copy itself; a source told
        // "move" may delete the file.
        if (accepted)
            QCOMPARE(drop.dropAction(), Qt::CopyAction); // never a move of the user's file

        QCOMPARE(box->currentText(), accepted ? list.first().toLocalFile() : QStringLiteral("/old/text.txt"));
        QCOMPARE(box->count(), items); // as if typed: the history is the file buttons'
        for (karvo::ComboBox* other :
             {form->dictInputBox, form->dictOutputBox, form->codeInputBox, form->codeOutputBox})
            if (other != box)
                QCOMPARE(other->currentText(), QString());
    }

    // A file name is its bytes, UTF-8 or not (names unpacked from Windows archives are often
    // Shift-JIS): dropped, picked through the file buttons and kept in the settings over a
    // restart, or typed in the form the field shows it in, it names the file it named, and the
    // conversion reads and writes that file. The field shows the bytes that are not UTF-8 as \xhh.
    void fileNamesAreBytes_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QByteArray>("name"); // in the test's folder
        QTest::addColumn<QString>("shown");
        QByteArray low;  // every byte 80..BF
        QByteArray high; // every byte C0..FF
        QString lowShown;
        QString highShown;
        for (int b = 0x80; b <= 0xFF; ++b) {
            (b < 0xC0 ? low : high) += char(b);
            (b < 0xC0 ? lowShown : highShown) += QStringLiteral("\\x%1").arg(b, 2, 16, QLatin1Char('0'));
        }
        struct Name {
            QByteArray label;
            QByteArray bytes;
            QString shown;
        };
        const QList<Name> names = {
            {"82 A0", QByteArray("\x82\xA0.txt"), QStringLiteral("\\x82\\xa0.txt")},
            {"80..BF", low, lowShown},
            {"C0..FF", high, highShown},
            {"UTF-8 and a stray byte", QByteArray("\xE8\xBE\x9E\x82"), QStringLiteral("辞\\x82")},
            {"well-formed, with \\x in it", QByteArray("a\\x82"), QStringLiteral("a\\x82")},
        };
        for (const char* way : {"drop", "history and settings", "typed"})
            for (const Name& name : names)
                QTest::newRow((QByteArray(way) + ", " + name.label).constData()) << way << name.bytes << name.shown;
    }
    void fileNamesAreBytes()
    {
        QFETCH(QString, way);
        QFETCH(QByteArray, name);
        QFETCH(QString, shown);
        const std::string folder = QFile::encodeName(folder_->path()).toStdString() + "/";
        const std::string input = folder + name.toStdString();
        const std::string output = input + ".out";
        const QString shownInput = folder_->path() + u'/' + shown;
        const QString shownOutput = shownInput + QStringLiteral(".out");
        QVERIFY(WriteNamed(input, QByteArray("\x82\xA0\r\n"))); // Shift-JIS
        // There already: a typed "a\x82.out" then names this file rather than "a" and the byte 82.
        QVERIFY(WriteNamed(output, QByteArray("old")));
        ScriptedFileDialogs dialogs;
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        if (way == QStringLiteral("drop")) {
            DropFile(form->codeInputBox->lineEdit(), input);
            DropFile(form->codeOutputBox->lineEdit(), output);
        } else if (way == QStringLiteral("typed")) {
            for (const auto& [box, text] :
                 {std::pair(form->codeInputBox, shownInput), std::pair(form->codeOutputBox, shownOutput)}) {
                box->lineEdit()->selectAll();
                box->lineEdit()->insert(text); // as typed or pasted: QTest types ASCII only
            }
        } else {
            // The dialog gives the name as the field shows it.
            dialogs.answers = {shownInput, shownOutput};
            QTest::mouseClick(form->codeInputButton, Qt::LeftButton);
            QTest::mouseClick(form->codeOutputButton, Qt::LeftButton);
            CloseForm();
            form = ShownForm();
            QVERIFY(form != nullptr);
            QCOMPARE(Items(form->codeInputBox), QStringList {shownInput});
        }
        QCOMPARE(form->codeInputBox->currentText(), shownInput);
        QCOMPARE(form->codeOutputBox->currentText(), shownOutput);
        QCOMPARE(form->codeInputBox->FileName(), input);

        RecordingMessageBox boxes(form);
        ClickItem(form->codeChoice, 5); // Shift-Jis to UTF16
        QTest::mouseClick(form->codeConvertButton, Qt::LeftButton);
        QCOMPARE(boxes.boxes.size(), 1);
        QCOMPARE(boxes.boxes.at(0).text, kCompleted);
        QCOMPARE(ReadNamed(output), QByteArray::fromHex("fffe42300d000a00"));
    }

    // --- keyboard ----------------------------------------------------------------------------------

    // Tab and the group's accelerator land on the checked button, or the first when none is.
    void keyboardReachesTheCheckedRadioButton_data()
    {
        // -1 stands for no checked button. `before` names the control ahead of the group in the
        // tab order; for RadioGroup3 that is itself a group.
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("before"); // the control Tab leaves for the group
        QTest::addColumn<int>("checked");
        QTest::newRow("ソート, second checked") << "RadioGroup2" << int(Qt::Key_S) << "BtnTabSave" << 1;
        QTest::newRow("重複, second checked") << "RadioGroup3" << int(Qt::Key_M) << "RadioGroup2" << 1;
        QTest::newRow("文字コード, fifth checked") << "RadioGroup1" << int(Qt::Key_K) << "BtnCodeSave" << 4;
        QTest::newRow("文字コード, second checked") << "RadioGroup1" << int(Qt::Key_K) << "BtnCodeSave" << 1;
        QTest::newRow("ソート, none checked") << "RadioGroup2" << int(Qt::Key_S) << "BtnTabSave" << -1;
        QTest::newRow("文字コード, first checked") << "RadioGroup1" << int(Qt::Key_K) << "BtnCodeSave" << 0;
        QTest::newRow("文字コード, none checked") << "RadioGroup1" << int(Qt::Key_K) << "BtnCodeSave" << -1;
    }
    void keyboardReachesTheCheckedRadioButton()
    {
        QFETCH(QString, group);
        QFETCH(int, key);
        QFETCH(QString, before);
        QFETCH(int, checked);
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        auto* radio = form->findChild<karvo::RadioGroup*>(group);
        // An earlier visit to another button; then the check moves without the focus (as when
        // the settings are read, or the arrows move the focus through a group with no check).
        radio->Button(radio->ItemCount() - 1)->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(radio->Button(radio->ItemCount() - 1)->hasFocus());
        radio->SetItemIndex(checked);
        // A group without a check is entered at its first button, so -1 becomes 0 and other
        // indexes stand for themselves.
        QRadioButton* expected = radio->Button(checked < 0 ? 0 : checked);

        // Moves the focus out of the group, or the accelerator would start from within it.
        form->dictInputBox->setFocus();
        QTRY_VERIFY(form->dictInputBox->hasFocus());
        QTest::keyClick(form, Qt::Key(key), Qt::AltModifier);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(expected));

        // Tab from the control before the group, and Shift+Tab from the one after it.
        auto* previous = form->findChild<QWidget*>(before);
        previous->setFocus(Qt::TabFocusReason);
        // Focus on the group box is not focus on one of its buttons. FocusButton gives the button
        // from which a user would press Tab.
        if (auto* previousGroup = qobject_cast<karvo::RadioGroup*>(previous))
            previousGroup->FocusButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(expected));
        // One step on to whatever control comes next and one back, so the row does not have to
        // name that control. If Tab stopped at another button of the same group, the final
        // comparison could not tell, but the tab order test would.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(expected));
        QCOMPARE(radio->ItemIndex(), checked); // reaching the group checks nothing
    }

    // The arrow keys move the check through the group, as in any radio group, and Tab then
    // comes back to the newly checked button.
    void arrowKeysMoveTheCheck()
    {
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        karvo::RadioGroup* group = form->codeChoice; // three columns of two
        group->SetItemIndex(0);
        QTest::keyClick(form, Qt::Key_K, Qt::AltModifier);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(group->Button(0)));
        // The columns hold items 0 1, 2 3 and 4 5. Down goes from 0 to 1, Right keeps the row and
        // goes to 3 and then 5, Up goes to 4, and Left ends at 2.
        const QList<QPair<int, int>> steps = {
            {Qt::Key_Down, 1}, {Qt::Key_Right, 3}, {Qt::Key_Right, 5}, {Qt::Key_Up, 4}, {Qt::Key_Left, 2}};
        for (const auto& [key, item] : steps) {
            // The focus moves together with the check, so each key has to go to the button reached
            // by the one before.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
            QCOMPARE(group->ItemIndex(), item);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(group->Button(item)));
        }
        // Leaves the group for the control ahead of it. Tab must then return to item 2, where the
        // arrows ended, and not to item 0, where they began.
        form->codeOutputButton->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form->codeOutputButton, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(group->Button(2)));
    }

    // Enter and Return press the focused push button.
    void enterPressesTheFocusedButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        for (const char* button :
             {"BtnTabRead", "BtnTabSave", "BtnTabConvert", "BtnCodeRead", "BtnCodeSave", "BtnCodeConvert"}) {
            QTest::addRow("%s, Return", button) << button << int(Qt::Key_Return);
            QTest::addRow("%s, Enter", button) << button << int(Qt::Key_Enter);
        }
    }
    void enterPressesTheFocusedButton()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        ScriptedFileDialogs dialogs; // cancelled
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        RecordingMessageBox boxes(form);
        auto* pressed = form->findChild<QPushButton*>(button);
        pressed->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(pressed->hasFocus());
        QSignalSpy clicked(pressed, &QPushButton::clicked);
        // Key_Enter is the key on the number pad, which a real keyboard reports with the keypad
        // modifier.
        QTest::keyClick(pressed, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QCOMPARE(clicked.count(), 1);
        // A file button opens one dialog and shows no box. A convert button opens no dialog and
        // shows one box, since no input is named. The sum is 1 in both cases, which also rules out
        // a handler that runs twice.
        QCOMPARE(dialogs.opened.size() + boxes.boxes.size(), 1); // its dialog, or the convert's message
    }

    // --- file buttons, histories and the menu -------------------------------------------------

    void fileButtonsPutTheChosenNameFirst_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("box");
        // The mode travels as an int, so the enum does not have to be registered as a type for
        // test data.
        QTest::addColumn<int>("mode");
        QTest::newRow("BtnTabRead") << "BtnTabRead"
                                    << "ComboBox1" << int(FileDialog::Mode::Open);
        QTest::newRow("BtnTabSave") << "BtnTabSave"
                                    << "ComboBox2" << int(FileDialog::Mode::Save);
        QTest::newRow("BtnCodeRead") << "BtnCodeRead"
                                     << "ComboBox3" << int(FileDialog::Mode::Open);
        QTest::newRow("BtnCodeSave") << "BtnCodeSave"
                                     << "ComboBox4" << int(FileDialog::Mode::Save);
    }
    void fileButtonsPutTheChosenNameFirst()
    {
        QFETCH(QString, button);
        QFETCH(QString, box);
        QFETCH(int, mode);
        ScriptedFileDialogs dialogs;
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        auto* pressed = form->findChild<QPushButton*>(button);
        auto* field = form->findChild<karvo::ComboBox*>(box);
        // Neither path exists on the disk: the field takes what the dialog returns without looking
        // for the file.
        const QString first = QStringLiteral("/data/辞書/first.txt");
        const QString second = QStringLiteral("/data/second.txt");

        dialogs.answers = {first};
        QTest::mouseClick(pressed, Qt::LeftButton);
        QCOMPARE(dialogs.opened.size(), 1);
        QCOMPARE(int(dialogs.opened.at(0).mode), mode);
        QCOMPARE(dialogs.opened.at(0).initialPath, QString());
        // One name and 15 blanks make 16 rows. After the second pick it is two names and 14
        // blanks, so the list keeps its length.
        QCOMPARE(Items(field), QStringList {first} + QStringList(15, QString()));
        QCOMPARE(field->currentText(), first);

        // The same dialog opens with the path it gave last time.
        dialogs.answers = {second};
        QTest::mouseClick(pressed, Qt::LeftButton);
        QCOMPARE(dialogs.opened.at(1).initialPath, first);
        QCOMPARE(Items(field), (QStringList {second, first} + QStringList(14, QString())));
        QCOMPARE(field->currentText(), second);

        // Cancelling leaves text and items as they were, typed text included.
        Type(field, QStringLiteral("/typed"));
        // A queued nullopt is an explicit cancel. It must not clear the dialog's memory either, so
        // the next opening would still start from `second`.
        dialogs.answers = {std::nullopt};
        QTest::mouseClick(pressed, Qt::LeftButton);
        QCOMPARE(dialogs.opened.at(2).initialPath, second);
        QCOMPARE(field->currentText(), QStringLiteral("/typed"));
        QCOMPARE(Items(field), (QStringList {second, first} + QStringList(14, QString())));

        // Choosing a name already there moves it to the head; nothing is dropped.
        dialogs.answers = {first};
        QTest::mouseClick(pressed, Qt::LeftButton);
        // The name is moved, not added again: two names and 14 blanks as before, with their order
        // swapped.
        QCOMPARE(Items(field), (QStringList {first, second} + QStringList(14, QString())));

        // The other three fields are untouched.
        for (karvo::ComboBox* other :
             {form->dictInputBox, form->dictOutputBox, form->codeInputBox, form->codeOutputBox})
            if (other != field)
                QCOMPARE(other->count(), 0);
    }

    // Each dialog object remembers its own path; a new window starts them all empty.
    void dialogsRememberTheirOwnPathsForOneRun()
    {
        ScriptedFileDialogs dialogs;
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        // One answer for four dialogs: the script is empty after the first click, so the other
        // three are cancelled but still recorded.
        dialogs.answers = {QStringLiteral("/a/in.txt")};
        QTest::mouseClick(form->dictInputButton, Qt::LeftButton);
        for (QPushButton* other : {form->dictOutputButton, form->codeInputButton, form->codeOutputButton})
            QTest::mouseClick(other, Qt::LeftButton);
        QCOMPARE(dialogs.opened.size(), 4);
        for (int i = 1; i < 4; ++i)
            QCOMPARE(dialogs.opened.at(i).initialPath, QString());

        CloseForm();
        // The same settings path as the closed window, so the history returns. The dialog's own
        // path is not part of the settings and starts empty.
        form = ShownForm();
        QVERIFY(form != nullptr);
        QTest::mouseClick(form->dictInputButton, Qt::LeftButton);
        QCOMPARE(dialogs.opened.size(), 5);
        QCOMPARE(dialogs.opened.at(4).initialPath, QString());
        QCOMPARE(form->dictInputBox->currentText(), QStringLiteral("/a/in.txt")); // the history came back
    }

    void menuClearsEveryHistoryAndKeepsTheChoices()
    {
        ScriptedFileDialogs dialogs;
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        RecordingMessageBox boxes(form);
        // Clearing asks for confirmation, and true is the yes.
        boxes.answers = {true};
        // Handed out in the order of the clicks below, so each field gets a name of its own.
        dialogs.answers = {QStringLiteral("/1"), QStringLiteral("/2"), QStringLiteral("/3"), QStringLiteral("/4")};
        for (QPushButton* b :
             {form->dictInputButton, form->dictOutputButton, form->codeInputButton, form->codeOutputButton})
            QTest::mouseClick(b, Qt::LeftButton);
        ClickItem(form->codeChoice, 4);
        ClickItem(form->sortChoice, 1);

        // Through the keyboard, as a user would: Alt+F, then H.
        QTest::keyClick(form, Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(form->fileMenu->isVisible());
        // In an open menu the underlined letter works without Alt.
        QTest::keyClick(form->fileMenu, Qt::Key_H);
        QTRY_VERIFY(!form->fileMenu->isVisible());

        for (karvo::ComboBox* box :
             {form->dictInputBox, form->dictOutputBox, form->codeInputBox, form->codeOutputBox}) {
            // No blank rows are left either: a cleared field is like one of a first start, not a
            // list of 16 empty names.
            QCOMPARE(box->count(), 0);
            QCOMPARE(box->currentText(), QString());
        }
        QCOMPARE(form->codeChoice->ItemIndex(), 4);
        QCOMPARE(form->sortChoice->ItemIndex(), 1);
        QCOMPARE(form->mergeChoice->ItemIndex(), 0);

        // Stored as empty histories: the next start shows four empty fields.
        CloseForm();
        // The window reads its settings while it is built, so it does not have to be shown.
        form = NewForm();
        for (karvo::ComboBox* box : {form->dictInputBox, form->dictOutputBox, form->codeInputBox, form->codeOutputBox})
            QCOMPARE(box->count(), 0);
        QCOMPARE(form->codeChoice->ItemIndex(), 4);
    }

    // The histories are written as soon as a conversion has succeeded: a kill afterwards loses
    // none of the names picked. A failed or stopped one writes nothing.
    void settingsAreWrittenAfterAConversion()
    {
        ScriptedFileDialogs dialogs;
        const QString input = PathOf(QStringLiteral("in.txt"));
        const QString output = PathOf(QStringLiteral("out.txt"));
        QVERIFY(WriteAll(input, QByteArray("a\tb\r\n")));
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        RecordingMessageBox boxes(form);
        dialogs.answers = {input, output};
        QTest::mouseClick(form->dictInputButton, Qt::LeftButton);
        QTest::mouseClick(form->dictOutputButton, Qt::LeftButton);
        ClickItem(form->mergeChoice, 1);
        // Choosing names alone writes nothing; the file appears only with the first successful
        // conversion.
        QVERIFY(!QFile::exists(SettingsPath()));

        // A failure (the output is a folder) writes nothing.
        Type(form->dictOutputBox, folder_->path());
        QTest::mouseClick(form->dictConvertButton, Qt::LeftButton);
        QCOMPARE(boxes.boxes.size(), 1);
        QVERIFY(!QFile::exists(SettingsPath()));

        // Takes the output path back from the history, where the file button had put it. The
        // folder typed over it did not enter the list.
        form->dictOutputBox->setCurrentIndex(0);
        QTest::mouseClick(form->dictConvertButton, Qt::LeftButton);
        QCOMPARE(boxes.boxes.size(), 2);
        QCOMPARE(boxes.boxes.at(1).text, kCompleted);
        const QByteArray written = ReadAll(SettingsPath());
        // Key 0 is the head of a history, the name chosen last. File names are stored in the file
        // system's encoding, so the comparison works on bytes.
        QVERIFY2(written.contains("0=" + QFile::encodeName(input)), written.constData());
        QVERIFY(written.contains("0=" + QFile::encodeName(output)));
        QVERIFY(written.contains("[Double]\r\nIndex=1"));

        // What a new window reads, the first one never having closed.
        MainWindow second(QFile::encodeName(SettingsPath()).toStdString());
        QCOMPARE(second.dictInputBox->currentText(), input);
        QCOMPARE(second.dictOutputBox->currentText(), output);
        QCOMPARE(second.mergeChoice->ItemIndex(), 1);
        second.hide();
    }

    // A settings file that cannot be written is said once, at the first write that fails; the
    // conversions and the clearing go on. The end of the run says it again, as it always has.
    void refusedSettingsWriteIsShownOnce()
    {
        QVERIFY(WriteAll(PathOf(QStringLiteral("not-a-folder")), QByteArray("x")));
        const QString unwritable = PathOf(QStringLiteral("not-a-folder/karvo.INI"));
        const QString input = PathOf(QStringLiteral("in.txt"));
        QVERIFY(WriteAll(input, QByteArray("a\tb\r\n")));
        MainWindow* form = NewForm(unwritable);
        form->ShowCentred();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        RecordingMessageBox boxes(form);
        boxes.answers = {true};
        Type(form->dictInputBox, input);
        // Two successful conversions mean two attempts at writing the settings, of which just the
        // first may report the refusal.
        for (const char* name : {"out1.txt", "out2.txt"}) {
            Type(form->dictOutputBox, PathOf(QString::fromLatin1(name)));
            QTest::mouseClick(form->dictConvertButton, Qt::LeftButton);
            QVERIFY(QFile::exists(PathOf(QString::fromLatin1(name))));
        }
        form->clearHistoryAction->trigger();
        const QString refused = unwritable + QStringLiteral(" に書き込めません.");
        QStringList texts;
        for (const ShownBox& box : boxes.boxes)
            texts << box.text;
        // The refusal follows the first completion message. The second conversion and the clearing
        // fail to write as well but stay silent, so the question is the last of the four.
        QCOMPARE(texts, (QStringList {kCompleted, refused, kCompleted,
                                      QStringLiteral("ファイル名の履歴をすべて消去しますか？")}));
        QCOMPARE(boxes.boxes.at(1).icon, QMessageBox::Critical);
        QVERIFY(form->isVisible());

        form->close();
        // The fifth box comes from here: the write at the end of the run reports its failure even
        // though the same refusal was shown before.
        karvo::DestroyMainWindow(form_);
        QCOMPARE(boxes.boxes.size(), 5);
        QCOMPARE(boxes.boxes.at(4).text, refused);
    }

    // 履歴クリア asks first; いいえ keeps everything, はい clears and writes the settings at once.
    void historyClearAsksFirst()
    {
        ScriptedFileDialogs dialogs;
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        RecordingMessageBox boxes(form);
        // Names in two fields, one from each tool, so that the clearing is seen to cover both.
        dialogs.answers = {QStringLiteral("/1"), QStringLiteral("/2")};
        QTest::mouseClick(form->dictInputButton, Qt::LeftButton);
        QTest::mouseClick(form->codeOutputButton, Qt::LeftButton);

        boxes.answers = {false};
        form->clearHistoryAction->trigger();
        QCOMPARE(boxes.boxes.size(), 1);
        QVERIFY(boxes.boxes.at(0).question);
        QCOMPARE(boxes.boxes.at(0).text, QStringLiteral("ファイル名の履歴をすべて消去しますか？"));
        QCOMPARE(boxes.boxes.at(0).title, karvo::ApplicationTitle());
        QCOMPARE(boxes.boxes.at(0).parent.data(), form);
        QCOMPARE(form->dictInputBox->currentText(), QStringLiteral("/1"));
        // All 16 rows, blanks included, are still there, so a refused clearing did not touch the
        // list.
        QCOMPARE(form->codeOutputBox->count(), 16);
        QVERIFY(!QFile::exists(SettingsPath()));

        boxes.answers = {true};
        form->clearHistoryAction->trigger();
        QCOMPARE(boxes.boxes.size(), 2);
        QCOMPARE(form->dictInputBox->count(), 0);
        QCOMPARE(form->codeOutputBox->currentText(), QString());
        const QByteArray written = ReadAll(SettingsPath());
        // An emptied history is still written as a section, with an empty value under key 0.
        QVERIFY(written.contains("[FileNameReadTab]\r\n0=\r\n"));
        QVERIFY(!written.contains("=/1"));
    }

    // A save dialog opens in the folder of its tool's input file until it has a path of its own;
    // the open dialogs are left to the system.
    void saveDialogsOpenInTheInputFolder_data()
    {
        // `input` is the field to type into, or empty for typing nothing. An empty `folder` means
        // that the dialog gets no folder to start in.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("folder"); // %1: the test's folder
        QTest::newRow("BtnTabSave, a file") << "BtnTabSave"
                                            << "ComboBox1"
                                            << "%1/in";
        QTest::newRow("BtnCodeSave, a file") << "BtnCodeSave"
                                             << "ComboBox3"
                                             << "%1/in";
        QTest::newRow("BtnTabSave, a name in a missing folder") << "BtnTabSave"
                                                                << "ComboBox1"
                                                                << "";
        QTest::newRow("BtnCodeSave, no input") << "BtnCodeSave"
                                               << ""
                                               << "";
        QTest::newRow("BtnTabRead") << "BtnTabRead"
                                    << "ComboBox1"
                                    << "";
        QTest::newRow("BtnCodeRead") << "BtnCodeRead"
                                     << "ComboBox3"
                                     << "";
    }
    void saveDialogsOpenInTheInputFolder()
    {
        QFETCH(QString, button);
        QFETCH(QString, input);
        QFETCH(QString, folder);
        QVERIFY(QDir(folder_->path()).mkdir(QStringLiteral("in")));
        ScriptedFileDialogs dialogs;
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        // The row's name decides which path is typed: a row with "missing" in its name gets one
        // below a folder that does not exist. Renaming such a row changes what it tests.
        const bool missingFolder = QString::fromLatin1(QTest::currentDataTag()).contains(QStringLiteral("missing"));
        if (!input.isEmpty())
            Type(form->findChild<karvo::ComboBox*>(input),
                 PathOf(missingFolder ? QStringLiteral("nowhere/x.txt") : QStringLiteral("in/words.txt")));
        auto* pressed = form->findChild<QPushButton*>(button);
        // The first opening returns a path, the second is cancelled. That path need not exist, as
        // the dialog only has to remember it.
        dialogs.answers = {PathOf(QStringLiteral("chosen/out.txt")), std::nullopt};
        QTest::mouseClick(pressed, Qt::LeftButton);
        QTest::mouseClick(pressed, Qt::LeftButton);
        QCOMPARE(dialogs.opened.size(), 2);
        QCOMPARE(dialogs.opened.at(0).initialPath, QString());
        QCOMPARE(dialogs.opened.at(0).initialFolder, folder.replace(QStringLiteral("%1"), folder_->path()));
        // Then the path it gave last.
        QCOMPARE(dialogs.opened.at(1).initialPath, PathOf(QStringLiteral("chosen/out.txt")));
        // A remembered path takes the place of the input's folder, so the two are not passed
        // together.
        QCOMPARE(dialogs.opened.at(1).initialFolder, QString());
    }

    // --- settings at start and at the end -----------------------------------------------------

    void firstStartWithoutASettingsFile()
    {
        QVERIFY(!QFile::exists(SettingsPath()));
        MainWindow* form = NewForm();
        for (karvo::ComboBox* box :
             {form->dictInputBox, form->dictOutputBox, form->codeInputBox, form->codeOutputBox}) {
            QCOMPARE(box->count(), 0);
            QCOMPARE(box->currentText(), QString());
        }
        // Item 0 is the choice of a first start in each group; -1 would mean that nothing is
        // checked.
        for (karvo::RadioGroup* group : {form->codeChoice, form->sortChoice, form->mergeChoice})
            QCOMPARE(group->ItemIndex(), 0);
        QVERIFY(!QFile::exists(SettingsPath())); // reading creates nothing

        CloseForm();
        const QByteArray written = ReadAll(SettingsPath());
        // All the sections are written even though nothing was chosen in this run. Their names
        // belong to the file's format and are compared exactly as spelled here.
        for (const char* section : {"[FileNameReadTab]", "[FileNameSaveTab]", "[FileNameReadCode]",
                                    "[FileNameSaveCode]", "[CharactorCode]", "[Sort]", "[Double]"})
            QVERIFY2(written.contains(section), section);
    }

    void historiesAndChoicesSurviveARestart()
    {
        ScriptedFileDialogs dialogs;
        MainWindow* form = ShownForm();
        QVERIFY(form != nullptr);
        // Two paths for the first dictionary button and one for each of the other three, used in
        // the order of the clicks.
        dialogs.answers = {QStringLiteral("/r/1.txt"), QStringLiteral("/r/2.txt"), QStringLiteral("/w/ファイル.txt"),
                           QStringLiteral("/c/in.txt"), QStringLiteral("/c/out.txt")};
        QTest::mouseClick(form->dictInputButton, Qt::LeftButton);
        QTest::mouseClick(form->dictInputButton, Qt::LeftButton);
        QTest::mouseClick(form->dictOutputButton, Qt::LeftButton);
        QTest::mouseClick(form->codeInputButton, Qt::LeftButton);
        QTest::mouseClick(form->codeOutputButton, Qt::LeftButton);
        // Typed over a chosen name. The new window has to show the chosen one again, since typed
        // text is not stored.
        Type(form->codeInputBox, QStringLiteral("/typed/never/stored.txt"));
        ClickItem(form->codeChoice, 5);
        ClickItem(form->sortChoice, 1);
        ClickItem(form->mergeChoice, 1);
        CloseForm();
        QVERIFY(form_ == nullptr);

        form = NewForm();
        // The latest name comes first, and the list now has just its two names: the blank rows of
        // the running window do not come back from the file.
        QCOMPARE(Items(form->dictInputBox), (QStringList {QStringLiteral("/r/2.txt"), QStringLiteral("/r/1.txt")}));
        QCOMPARE(form->dictInputBox->currentText(), QStringLiteral("/r/2.txt"));
        QCOMPARE(Items(form->dictOutputBox), QStringList {QStringLiteral("/w/ファイル.txt")});
        QCOMPARE(Items(form->codeInputBox), QStringList {QStringLiteral("/c/in.txt")});
        QCOMPARE(form->codeInputBox->currentText(), QStringLiteral("/c/in.txt"));
        QCOMPARE(Items(form->codeOutputBox), QStringList {QStringLiteral("/c/out.txt")});
        QCOMPARE(form->codeChoice->ItemIndex(), 5);
        QCOMPARE(form->sortChoice->ItemIndex(), 1);
        QCOMPARE(form->mergeChoice->ItemIndex(), 1);
    }

    // A file written by hand (or by an older run): gaps closed, values trimmed, indexes brought
    // into range.
    void settingsAreReadAtStart()
    {
        // Keys 2 and 7 become rows 0 and 1, and the blanks after /b.txt are dropped. Index 9 lies
        // past the six items and becomes 5, the last one; -3 becomes -1, which checks nothing.
        QVERIFY(WriteAll(SettingsPath(), QByteArray("[FileNameReadTab]\r\n2=/b.txt  \r\n7=/c.txt\r\n"
                                                    "[FileNameSaveCode]\r\n0=/out.txt\r\n"
                                                    "[CharactorCode]\r\nIndex=9\r\n"
                                                    "[Sort]\r\nIndex=1\r\n"
                                                    "[Double]\r\nIndex=-3\r\n")));
        MainWindow* form = NewForm();
        QCOMPARE(Items(form->dictInputBox), (QStringList {QStringLiteral("/b.txt"), QStringLiteral("/c.txt")}));
        QCOMPARE(form->dictInputBox->currentText(), QStringLiteral("/b.txt"));
        QCOMPARE(form->dictOutputBox->count(), 0);
        QCOMPARE(form->codeInputBox->count(), 0);
        QCOMPARE(Items(form->codeOutputBox), QStringList {QStringLiteral("/out.txt")});
        QCOMPARE(form->codeChoice->ItemIndex(), 5);
        QCOMPARE(form->sortChoice->ItemIndex(), 1);
        QCOMPARE(form->mergeChoice->ItemIndex(), -1);
        // Looks at the buttons themselves, as the index alone would not show one that is still
        // checked.
        for (int i = 0; i < 2; ++i)
            QVERIFY(!form->mergeChoice->Button(i)->isChecked());

        // Written back as they stand: -1 stays -1.
        CloseForm();
        form = NewForm();
        QCOMPARE(form->codeChoice->ItemIndex(), 5);
        QCOMPARE(form->mergeChoice->ItemIndex(), -1);
    }

    // The window disappears first; a failure writing the settings is shown after it has gone,
    // and the end of the run goes on. The system may end the run with the window still up.
    void failureWritingTheSettingsIsShownAfterTheWindowHasGone_data()
    {
        QTest::addColumn<bool>("closedByUser");
        QTest::newRow("window closed") << true;
        QTest::newRow("run ended by the system") << false;
    }
    void failureWritingTheSettingsIsShownAfterTheWindowHasGone()
    {
        QFETCH(bool, closedByUser);
        // A file where its folder should be: no one, root included, can create the file.
        QVERIFY(WriteAll(PathOf(QStringLiteral("not-a-folder")), QByteArray("x")));
        const QString unwritable = PathOf(QStringLiteral("not-a-folder/karvo.INI"));
        MainWindow* form = NewForm(unwritable);
        form->ShowCentred();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        RecordingMessageBox boxes(form);
        // Becomes null when the window is really deleted. Looking at form_ alone would only show
        // that the owner was emptied.
        QPointer<MainWindow> watched(form);
        if (closedByUser)
            form->close();
        karvo::DestroyMainWindow(form_);
        QVERIFY(form_ == nullptr);
        QVERIFY(watched.isNull());
        QCOMPARE(boxes.boxes.size(), 1);
        const ShownBox& failure = boxes.boxes.at(0);
        // In the row without a close the window is still on the screen when DestroyMainWindow
        // starts, so that function has to take it away before it reports the failure.
        QVERIFY(!failure.mainWindowVisible);
        // The box must stand without a parent, because the window that would be its parent is
        // gone.
        QVERIFY(!failure.parentGiven);
        QCOMPARE(failure.icon, QMessageBox::Critical);
        QCOMPARE(failure.title, karvo::ApplicationTitle());
        QCOMPARE(failure.text, unwritable + QStringLiteral(" に書き込めません."));
        QVERIFY(!QFile::exists(unwritable));
    }
};

// The class is declared in a .cpp file, so the code that moc generates for Q_OBJECT has to be
// included here, after the class is complete.
KARVO_QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
