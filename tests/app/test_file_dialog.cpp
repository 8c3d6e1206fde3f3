// The real file dialogs, answered in their own modal loop: filter, path remembered per dialog
// object, open accepting a new name, save not asking before overwriting.

#include "TestMain.h"
#include "app/FileDialog.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

using karvo::FileDialog;

namespace {

// Runs `act` on the file dialog that `dialog.Execute` opens; a dialog still open after a few
// seconds (an unexpected question, say) is rejected so that the test fails instead of hanging.
template <typename Act>
bool ExecuteAnswering(FileDialog& dialog, Act&& act, bool* acted, const QString& folder = {})
{
    *acted = false;
    QTimer::singleShot(0, [&dialog, &act, acted] {
        QTRY_VERIFY(qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr);
        auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        act(shown);
        *acted = true;
        (void)dialog;
    });
    QTimer watchdog; // repeats: a question box first, then the dialog behind it
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    watchdog.start(5000);
    const bool confirmed = dialog.Execute(nullptr, folder);
    while (QWidget* modal = QApplication::activeModalWidget())
        modal->close(); // a question box left behind by the dialog
    return confirmed;
}

} // namespace

class TestFileDialog : public QObject {
    Q_OBJECT
private:
    QTemporaryDir folder_;

    QString PathOf(const char* name) const { return folder_.filePath(QString::fromLatin1(name)); }

private slots:
    void initTestCase() { QVERIFY(folder_.isValid()); }

    void dialogsListEveryFileUnderTheFilterStarDotStar_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("open") << int(FileDialog::Mode::Open);
        QTest::newRow("save") << int(FileDialog::Mode::Save);
    }
    void dialogsListEveryFileUnderTheFilterStarDotStar()
    {
        QFETCH(int, mode);
        FileDialog dialog {FileDialog::Mode(mode)};
        bool acted = false;
        const bool confirmed = ExecuteAnswering(
            dialog,
            [mode](QFileDialog* shown) {
                QCOMPARE(shown->acceptMode(),
                         mode == int(FileDialog::Mode::Open) ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
                QCOMPARE(shown->fileMode(), QFileDialog::AnyFile);
                QVERIFY(shown->testOption(QFileDialog::DontUseNativeDialog));
                QCOMPARE(shown->testOption(QFileDialog::DontConfirmOverwrite), mode == int(FileDialog::Mode::Save));
                QCOMPARE(shown->nameFilters(), QStringList {QStringLiteral("*.* (*)")});
                auto* filterBox = shown->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                QVERIFY(filterBox != nullptr);
                QCOMPARE(filterBox->currentText(), QStringLiteral("*.*"));
                QVERIFY(QDir::match(QStringList {QStringLiteral("*")}, QStringLiteral("README")));
                shown->reject();
            },
            &acted);
        QVERIFY(acted);
        QVERIFY(!confirmed);
        QCOMPARE(dialog.FileName(), QString());
    }

    // The open dialog takes the name of a file that does not exist; the next time this same
    // dialog opens with that full path; cancelling keeps it.
    void openDialogAcceptsANewNameAndRemembersIt()
    {
        FileDialog dialog(FileDialog::Mode::Open);
        const QString missing = PathOf("not-there-yet.txt");
        bool acted = false;
        QVERIFY(ExecuteAnswering(
            dialog,
            [&missing](QFileDialog* shown) {
                shown->selectFile(missing);
                QVERIFY(QMetaObject::invokeMethod(shown, "accept"));
            },
            &acted));
        QVERIFY(acted);
        QCOMPARE(dialog.FileName(), missing);

        QVERIFY(!ExecuteAnswering(
            dialog,
            [&missing](QFileDialog* shown) {
                QCOMPARE(shown->selectedFiles(), QStringList {missing});
                shown->reject();
            },
            &acted));
        QVERIFY(acted);
        QCOMPARE(dialog.FileName(), missing);

        // Another dialog object does not share it.
        FileDialog other(FileDialog::Mode::Open);
        QVERIFY(!ExecuteAnswering(
            other,
            [&missing](QFileDialog* shown) {
                QVERIFY(!shown->selectedFiles().contains(missing));
                shown->reject();
            },
            &acted));
        QVERIFY(acted);
    }

    // The save dialog takes an existing file without asking first.
    void saveDialogChoosesAnExistingFileWithoutAsking()
    {
        const QString existing = PathOf("existing.txt");
        {
            QFile file(existing);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("keep");
        }
        FileDialog dialog(FileDialog::Mode::Save);
        bool acted = false;
        QVERIFY(ExecuteAnswering(
            dialog,
            [&existing](QFileDialog* shown) {
                shown->selectFile(existing);
                QVERIFY(QMetaObject::invokeMethod(shown, "accept"));
            },
            &acted));
        QVERIFY(acted);
        QCOMPARE(dialog.FileName(), existing);
        QFile file(existing);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep")); // choosing writes nothing
    }

    // The folder the window suggests (the input file's) is where the dialog opens until it has a
    // path of its own; from then on it opens with that path.
    void dialogOpensInTheSuggestedFolderUntilItHasAPath()
    {
        QVERIFY(QDir(folder_.path()).mkpath(QStringLiteral("input")));
        const QString suggested = PathOf("input");
        FileDialog dialog(FileDialog::Mode::Save);
        const QString chosen = PathOf("chosen.txt");
        bool acted = false;
        QVERIFY(ExecuteAnswering(
            dialog,
            [&](QFileDialog* shown) {
                QCOMPARE(shown->directory().absolutePath(), suggested);
                shown->selectFile(chosen);
                QVERIFY(QMetaObject::invokeMethod(shown, "accept"));
            },
            &acted, suggested));
        QVERIFY(acted);
        QCOMPARE(dialog.FileName(), chosen);

        QVERIFY(!ExecuteAnswering(
            dialog,
            [&](QFileDialog* shown) {
                QCOMPARE(shown->directory().absolutePath(), folder_.path());
                QCOMPARE(shown->selectedFiles(), QStringList {chosen});
                shown->reject();
            },
            &acted, suggested));
        QVERIFY(acted);
    }
};

KARVO_QTEST_MAIN(TestFileDialog)
#include "test_file_dialog.moc"
