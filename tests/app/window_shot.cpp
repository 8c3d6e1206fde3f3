// Renders the main window to a PNG, as a new user sees it with a few files chosen, for the
// README. Run by scripts/screenshot.sh in Qt's offscreen platform:
//   karvo_window_shot <output.png>

#include "app/Application.h"
#include "app/FormMain.h"

#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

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
    karvo::TFormMain form(QFile::encodeName(settings.filePath(QStringLiteral("karvo.INI"))).toStdString());
    form.ComboBox1->SetText(u"/home/user/辞書/words.txt");
    form.ComboBox2->SetText(u"/home/user/辞書/words-converted.txt");
    form.ComboBox3->SetText(u"/home/user/documents/メモ-utf16.txt");
    form.ComboBox4->SetText(u"/home/user/documents/メモ-sjis.txt");
    form.ShowCentred();
    QApplication::processEvents();
    const QPixmap shot = form.grab();
    if (!shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    form.FormDestroy();
    return 0;
}
