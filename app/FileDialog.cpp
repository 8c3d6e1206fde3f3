/*
 * Runs the window's open and save dialogs through one replaceable function. Execute hands the
 * presenter, or ShowQtDialog when none is set, the path confirmed last or else the suggested
 * folder, and keeps a confirmed path for its next call. All dialog objects share the presenter;
 * each has its own path.
 */
#include "app/FileDialog.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QStringList>

namespace karvo {

namespace {
// Built on first use, so a presenter can be set even during static initialisation.
FileDialog::Presenter& PresenterStorage()
{
    static FileDialog::Presenter presenter;
    return presenter;
}
} // namespace

bool FileDialog::Execute(QWidget* parent, const QString& folder)
{
    const Presenter& presenter = PresenterStorage();
    // With "/a/x.txt" remembered, the folder is passed empty and the path alone decides where the
    // dialog opens.
    const QString initialFolder = fileName_.isEmpty() ? folder : QString();
    std::optional<QString> chosen = presenter ? presenter(mode_, fileName_, initialFolder, parent)
                                              : ShowQtDialog(mode_, fileName_, initialFolder, parent);
    if (!chosen)
        return false;
    fileName_ = *chosen;
    return true;
}

void FileDialog::SetPresenter(Presenter presenter)
{
    PresenterStorage() = std::move(presenter);
}

QString FileDialog::NameFilter()
{
    // On Linux "*.*" would hide every name without a dot; the shown text stays "*.*" (the pattern
    // in brackets is not shown).
    return QCoreApplication::translate("karvo::FileDialog", "*.* (*)");
}

std::optional<QString> FileDialog::ShowQtDialog(Mode mode, const QString& initialPath, const QString& initialFolder,
                                                QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(mode == Mode::Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // ExistingFile would refuse a name that is not there yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    if (mode == Mode::Save)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(NameFilter());
    if (!initialPath.isEmpty())
        dialog.selectFile(initialPath);
    else if (!initialFolder.isEmpty())
        dialog.setDirectory(initialFolder);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    // first() must not be called on an empty list.
    if (files.isEmpty())
        return std::nullopt;
    return files.first();
}

} // namespace karvo
