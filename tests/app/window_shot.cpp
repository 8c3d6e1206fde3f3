// Renders the main window to a PNG, as a new user sees it with a few files chosen and a long
// conversion under way: its progress dialog over the window. For the README. Run by
// scripts/screenshot.sh in Qt's offscreen platform:
//   karvo_window_shot <output.png>

#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/ProgressDialog.h"

#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

int main(int argc, char* argv[])
{
    karvo::Application app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
        return 2;
    }
    QTemporaryDir settings;
    if (!settings.isValid())
        return 1;
    karvo::MainWindow form(QFile::encodeName(settings.filePath(QStringLiteral("karvo.INI"))).toStdString());
    form.dictInputBox->SetText(u"/home/user/辞書/words.txt");
    form.dictOutputBox->SetText(u"/home/user/辞書/words-converted.txt");
    form.codeInputBox->SetText(u"/home/user/documents/メモ-utf16.txt");
    form.codeOutputBox->SetText(u"/home/user/documents/メモ-sjis.txt");
    form.ShowCentred();
    QApplication::processEvents();

    // The window's own progress dialog, shown by the window's own wait, halfway through sorting;
    // the work stands still until the picture is taken. A minute and a quarter in, as a big file
    // would be, so that the dialog has the time left to show.
    std::atomic<bool> taken {false};
    bool saved = false;
    QTimer::singleShot(karvo::ConversionWork::kDialogDelayMs + 300, [&] {
        if (karvo::ProgressDialog* dialog = form.Work().Dialog(); dialog != nullptr)
            dialog->SetProgress("sorting", 42, 75000);
        QApplication::processEvents();
        QPixmap shot = form.grab();
        if (karvo::ProgressDialog* dialog = form.Work().Dialog(); dialog != nullptr && dialog->isVisible()) {
            const QPixmap over = dialog->grab();
            QPainter painter(&shot);
            const QPoint at((shot.width() - over.width()) / 2, (shot.height() - over.height()) / 2);
            painter.drawPixmap(at, over);
            painter.setPen(QColor(0x55, 0x55, 0x55));
            painter.drawRect(QRect(at, over.size()).adjusted(-1, -1, 0, 0));
        }
        saved = shot.save(QString::fromLocal8Bit(argv[1]), "PNG");
        taken = true;
    });
    form.Work().Run(
        [&taken](const karvo::ProgressFn& progress) {
            progress("sorting", 42);
            while (!taken)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        },
        form.dictInputBox->Text(), karvo::ProgressPlan::Dictionary(true, true));
    if (!saved) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    form.ShutDown();
    return 0;
}
