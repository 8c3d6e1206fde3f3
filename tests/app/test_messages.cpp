// The message box and the failure display: caption, text, icon, button, and the catching of
// failures where Qt dispatches events.

#include "RecordingMessageBox.h"
#include "TestMain.h"
#include "app/AppTitle.h"
#include "app/MessageBox.h"
#include "engine/io/Exceptions.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

// Acts on the modal box that `show` opens, once it is up; fails the test if none comes.
template <typename Show, typename Act>
void WithModalBox(Show&& show, Act&& act)
{
    // The flag is shared with the timer callback by reference. It stays false unless the callback
    // gets all the way through act, so the last check also catches a box that never came up.
    bool acted = false;
    // The timer has to be armed before show(), because show() blocks in the modal box's own event
    // loop. That loop is what fires the zero-length timer.
    QTimer::singleShot(0, [&] {
        // Polls while events keep running, since the box may not be the active modal widget yet on
        // the first pass. On a timeout the macro returns from the lambda, so act never gets a null
        // box.
        QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr);
        act(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
        acted = true;
    });
    // Comes back only after the box is closed, so every act passed in must end by closing it.
    show();
    QVERIFY(acted);
}

class ThrowingObject : public QObject {
public:
    // The first event number Qt leaves to applications, so it can't collide with a built-in event.
    static constexpr QEvent::Type kThrow = QEvent::User;
    bool event(QEvent* e) override
    {
        if (e->type() == kThrow)
            throw karvo::EWriteError("ストリームへの書き込みエラー");
        return QObject::event(e);
    }
};

} // namespace

// Qt Test runs the private slots in order and calls a test once for each row of its _data slot.
// The application title is state shared by all of them, so a test that changes it must put it
// back.
class TestMessages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { karvo::SetApplicationTitle(QStringLiteral("Karvo")); }

    // The expected values follow one rule on the last UTF-16 unit: a full stop is added when it is
    // above '.' (0x2E). So '/' (0x2F), digits, letters and Japanese text gain one, while space,
    // '!', ')', ',', '-', '.' and line feed don't.
    void failureTextGainsAFullStop_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty stays empty") << ""
                                           << "";
        QTest::newRow("letter") << "abc"
                                << "abc.";
        QTest::newRow("digit") << "(12)3"
                               << "(12)3.";
        QTest::newRow("colon") << "x:"
                               << "x:.";
        QTest::newRow("question mark") << "x?"
                                       << "x?.";
        QTest::newRow("solidus, just after the full stop") << "a/"
                                                           << "a/.";
        // The ideographic full stop is U+3002, not '.', so it counts as ordinary text and a second
        // stop follows it.
        QTest::newRow("Japanese full stop") << "コード ページが無効です。"
                                            << "コード ページが無効です。.";
        QTest::newRow("Japanese text") << "ストリームへの書き込みエラー"
                                       << "ストリームへの書き込みエラー.";
        // The character takes two UTF-16 units, D842 and DFB7. The last one is above 0x2E, and the
        // stop must go after the pair, not inside it.
        QTest::newRow("surrogate pair") << "𠮷"
                                        << "𠮷.";
        QTest::newRow("space") << "ファイル x は開けません。 y "
                               << "ファイル x は開けません。 y ";
        QTest::newRow("exclamation mark") << "x!"
                                          << "x!";
        QTest::newRow("closing parenthesis") << "(5)"
                                             << "(5)";
        QTest::newRow("comma") << "x,"
                               << "x,";
        QTest::newRow("hyphen") << "x-"
                                << "x-";
        QTest::newRow("full stop") << "x."
                                   << "x.";
        QTest::newRow("line feed") << "x\n"
                                   << "x\n";
    }
    void failureTextGainsAFullStop()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(karvo::FailureText(message), shown);
    }

    void messageBoxHasTheTitleTheTextNoIconAndOk()
    {
        WithModalBox([] { karvo::ShowMessage(nullptr, QStringLiteral("変換が完了しました")); },
                     [](QMessageBox* box) {
                         QCOMPARE(box->windowTitle(), QStringLiteral("Karvo"));
                         QCOMPARE(box->text(), QStringLiteral("変換が完了しました"));
                         QCOMPARE(box->icon(), QMessageBox::NoIcon);
                         QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
                         // The two calls return different pointer types, and QCOMPARE needs both
                         // sides to have the same one.
                         QCOMPARE(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::Ok));
                         // The distance is |dx| + |dy|, so being one pixel off both ways, 1 + 1 =
                         // 2, still passes. This leaves room for rounding when a size is odd.
                         const QPoint offCentre =
                             box->frameGeometry().center() - box->screen()->availableGeometry().center();
                         QVERIFY2(offCentre.manhattanLength() <= 2, "the box is centred on the screen");
                         QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                     });
    }

    void messageBoxClosesWithEscapeAndEnter_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("escape") << int(Qt::Key_Escape);
        QTest::newRow("enter") << int(Qt::Key_Return);
    }
    void messageBoxClosesWithEscapeAndEnter()
    {
        QFETCH(int, key);
        // Nothing is compared here: ShowMessage returning after the key press is the proof that
        // the key closed the box.
        WithModalBox([] { karvo::ShowMessage(nullptr, QStringLiteral("x")); },
                     [key](QMessageBox* box) { QTest::keyClick(box, Qt::Key(key)); });
    }

    // A question (stop and close? convert a file that looks like another code page?) is answered
    // はい only by choosing it: Enter, Escape and the close button answer いいえ.
    void questionAnswersNoUnlessYesIsChosen_data()
    {
        // Holds either a word for a key or for closing, or the exact label of the button to click.
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("yes");
        QTest::newRow("はい") << "はい" << true;
        QTest::newRow("いいえ") << "いいえ" << false;
        QTest::newRow("Enter") << "enter" << false;
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("closed") << "close" << false;
    }
    void questionAnswersNoUnlessYesIsChosen()
    {
        QFETCH(QString, way);
        QFETCH(bool, yes);
        // Starts as the opposite of the expected answer, so the final comparison can't pass unless
        // AskYesNo really returned the right value.
        bool answer = !yes;
        WithModalBox([&answer] { answer = karvo::AskYesNo(nullptr, QStringLiteral("続けますか？")); },
                     [&way](QMessageBox* box) {
                         QCOMPARE(box->icon(), QMessageBox::Question);
                         // Any other value is looked up among the button texts, which makes the
                         // labels はい and いいえ part of what is tested.
                         if (way == QStringLiteral("enter"))
                             QTest::keyClick(box, Qt::Key_Return);
                         else if (way == QStringLiteral("escape"))
                             QTest::keyClick(box, Qt::Key_Escape);
                         else if (way == QStringLiteral("close"))
                             box->close();
                         else
                             for (QAbstractButton* button : box->buttons())
                                 if (button->text() == way)
                                     QTest::mouseClick(button, Qt::LeftButton);
                     });
        QCOMPARE(answer, yes);
    }

    void failureDisplayHasTheStopIconAndTheFullStop()
    {
        WithModalBox([] { karvo::ShowFailure(QStringLiteral("コード ページが無効です")); },
                     [](QMessageBox* box) {
                         QCOMPARE(box->windowTitle(), QStringLiteral("Karvo"));
                         QCOMPARE(box->text(), QStringLiteral("コード ページが無効です."));
                         QCOMPARE(box->icon(), QMessageBox::Critical);
                         QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
                         QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                     });
    }

    // The title is the application's, whatever it is, never a window caption.
    void boxesCarryTheApplicationTitle()
    {
        // While the recorder is in place the calls below need nobody to press a button, and the
        // boxes are listed in call order.
        RecordingMessageBox recorder;
        karvo::SetApplicationTitle(QStringLiteral("Tool"));
        QWidget window;
        window.setWindowTitle(QStringLiteral("KARVO Ver100"));
        karvo::ShowMessage(&window, QStringLiteral("a"));
        karvo::ShowFailure(QStringLiteral("b"));
        // Put back before the comparisons, because a failing QCOMPARE leaves the function at once
        // and later tests expect "Karvo".
        karvo::SetApplicationTitle(QStringLiteral("Karvo"));
        QCOMPARE(recorder.boxes.size(), 2);
        QCOMPARE(recorder.boxes.at(0).title, QStringLiteral("Tool"));
        QCOMPARE(recorder.boxes.at(0).parent.data(), &window);
        QCOMPARE(recorder.boxes.at(1).title, QStringLiteral("Tool"));
        QCOMPARE(recorder.boxes.at(1).text, QStringLiteral("b."));
    }

    // A failure escaping an event handler is shown and the program goes on, whether the event
    // is sent directly or comes through the event loop.
    void failureEscapingAnEventIsShown()
    {
        RecordingMessageBox recorder;
        ThrowingObject object;
        QEvent sent(ThrowingObject::kThrow);
        // sendEvent runs the handler before it returns. The false result shows that the exception
        // was turned into an unhandled event and did not reach this caller.
        QVERIFY(!QCoreApplication::sendEvent(&object, &sent));
        // The event queue takes ownership of a posted event, so this one is on the heap, unlike
        // the one sent above. It is delivered only by processEvents.
        QCoreApplication::postEvent(&object, new QEvent(ThrowingObject::kThrow));
        QCoreApplication::processEvents();
        QCOMPARE(recorder.boxes.size(), 2);
        for (const ShownBox& box : recorder.boxes) {
            QCOMPARE(box.title, QStringLiteral("Karvo"));
            QCOMPARE(box.text, QStringLiteral("ストリームへの書き込みエラー."));
            QCOMPARE(box.icon, QMessageBox::Critical);
            QVERIFY(!box.parentGiven);
        }
    }

    // A handler run as the window runs its handlers: what it did before the failure stays done.
    void failureEndsTheHandlerWhereItIsRaised()
    {
        RecordingMessageBox recorder;
        QStringList done;
        karvo::RunHandler([&] {
            done << QStringLiteral("before");
            throw karvo::EFCreateError("ファイル \"/x\" を作成できません。");
            done << QStringLiteral("after");
        });
        // "after" would appear here if the handler had carried on past the throw.
        QCOMPARE(done, QStringList {QStringLiteral("before")});
        QCOMPARE(recorder.boxes.size(), 1);
        QCOMPARE(recorder.boxes.at(0).text, QStringLiteral("ファイル \"/x\" を作成できません。."));
    }

    // Owned by the active window; with no window visible, by none.
    void failureDisplayOwnerIsTheActiveWindow()
    {
        RecordingMessageBox recorder;
        QWidget window;
        window.show();
        QApplication::setActiveWindow(&window);
        // Activation is asynchronous, so the owner can be tested only once the window system has
        // made the window active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        karvo::ShowFailure(QStringLiteral("a"));
        // With the only window of this test hidden, the second failure has no owner to take.
        window.hide();
        karvo::ShowFailure(QStringLiteral("b"));
        QCOMPARE(recorder.boxes.size(), 2);
        QCOMPARE(recorder.boxes.at(0).parent.data(), &window);
        QVERIFY(!recorder.boxes.at(1).parentGiven);
    }
};

KARVO_QTEST_MAIN(TestMessages)
#include "test_messages.moc"
