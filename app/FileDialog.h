#pragma once
// A file dialog object of the window: open or save, listing every file ("*.*"), opening with the
// full path that this same object returned last in this run, or, until it has one, in a folder the
// caller suggests (the save dialogs: the input file's folder). An open dialog accepts a name that
// does not exist; a save dialog does not ask before an existing file is chosen. How the dialog
// is shown can be replaced, so tests answer it without a user.

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace karvo {

class FileDialog {
public:
    enum class Mode { Open, Save };

    explicit FileDialog(Mode mode) : mode_(mode) {}

    // Shows the dialog modally: true when the user confirmed, FileName then holding the full
    // path; false when cancelled, FileName unchanged. `folder`, if not empty, is where the dialog
    // opens while it has no path of its own.
    bool Execute(QWidget* parent, const QString& folder = {});

    Mode GetMode() const { return mode_; }
    const QString& FileName() const { return fileName_; }

    // What a presenter is given: the mode, the path to show at first (empty at first use) and,
    // when that is empty, the folder to open in (empty for the system's choice). It gives the
    // chosen full path, or nothing when the user cancelled.
    using Presenter = std::function<std::optional<QString>(Mode mode, const QString& initialPath,
                                                           const QString& initialFolder, QWidget* parent)>;
    // An empty presenter puts back the real dialog.
    static void SetPresenter(Presenter presenter);
    // The real dialog, Qt's own (the same on every desktop, so the rules above always hold).
    static std::optional<QString> ShowQtDialog(Mode mode, const QString& initialPath, const QString& initialFolder,
                                               QWidget* parent);

    // The filter: one entry, shown as "*.*" (in English "All files"), that lists every file
    // (names without a dot too).
    static QString NameFilter();

private:
    Mode mode_;
    QString fileName_;
};

} // namespace karvo
