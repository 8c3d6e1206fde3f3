#pragma once
// The main window: both tools, their file fields with histories, the menu, the four file dialogs.
// It holds no conversion logic: each handler reads its controls and calls the engine or the
// settings code. A conversion runs on a worker thread while the window waits for it with its
// event loop running (see ConversionWork).

#include "app/ComboBox.h"
#include "app/ConversionWork.h"
#include "app/FileDialog.h"
#include "app/RadioGroup.h"
#include "engine/codec/CodePage.h"
#include "engine/dictionary/TabConversion.h"
#include "settings/SettingsFile.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;

namespace karvo {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Builds the window and every control as designed, then runs StartUp, which reads the
    // settings from `settingsPath`. A failure in StartUp is shown and the window is built on.
    explicit MainWindow(std::string settingsPath, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Shows the window centred on the screen.
    void ShowCentred();
    // The files the program was started with (`karvo FILE...`): each goes into the input field
    // of the tool it is for, the first one for each tool, and selects the code conversion's item
    // that reads it where its code page is beyond doubt (RouteFile).
    void OpenFiles(const std::vector<std::string>& fileNames);

    void StartUp();
    // Writes the settings, then releases the working lists. Throws what writing throws.
    void ShutDown();
    void LoadSettings();
    void SaveSettings();

    void ChooseDictionaryInput();
    void ChooseDictionaryOutput();
    void ConvertDictionary();
    void ChooseCodeInput();
    void ChooseCodeOutput();
    void ConvertCode();
    void ClearAllHistories();

    // The system asks the program to end (a signal): no question is asked, a running conversion
    // is stopped, and the window closes once it has ended. See EndRunBySignal.
    void EndBySignal();

    // The conversion under way, if any, with its progress dialog.
    ConversionWork& Work() { return *work_; }

    const std::string& SettingsPath() const { return settingsPath_; }
    // The working lists, there from StartUp to ShutDown.
    TabConverter* WorkingLists() const { return workingLists_.get(); }

    // The controls, under their designed names (also their object names).
    QWidget* clientArea = nullptr;
    QFrame* dictPanel = nullptr;
    QFrame* codePanel = nullptr;
    QLabel* dictInputLabel = nullptr;
    QLabel* dictOutputLabel = nullptr;
    QLabel* dictTitle = nullptr;
    QLabel* codeInputLabel = nullptr;
    QLabel* codeOutputLabel = nullptr;
    QLabel* codeTitle = nullptr;
    QPushButton* dictInputButton = nullptr;
    QPushButton* dictOutputButton = nullptr;
    QPushButton* dictConvertButton = nullptr;
    QPushButton* codeInputButton = nullptr;
    QPushButton* codeOutputButton = nullptr;
    QPushButton* codeConvertButton = nullptr;
    RadioGroup* codeChoice = nullptr;
    RadioGroup* sortChoice = nullptr;
    RadioGroup* mergeChoice = nullptr;
    FileDialog dictInputDialog {FileDialog::Mode::Open};
    FileDialog codeInputDialog {FileDialog::Mode::Open};
    FileDialog dictOutputDialog {FileDialog::Mode::Save};
    FileDialog codeOutputDialog {FileDialog::Mode::Save};
    ComboBox* dictInputBox = nullptr;
    ComboBox* dictOutputBox = nullptr;
    ComboBox* codeInputBox = nullptr;
    ComboBox* codeOutputBox = nullptr;
    QMenuBar* mainMenu = nullptr;
    QMenu* fileMenu = nullptr;
    QAction* clearHistoryAction = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // What one run of a tool reads from the window when its button is clicked.
    struct TabJob {
        std::string input;
        std::string output;
        int sortIndex;
        int mergeIndex;
    };
    struct CodeJob {
        std::string input;
        std::string output;
        int itemIndex;
    };

    void CreateControls();
    void BindHandlers();
    SettingsControls Controls() const;
    void ChooseFile(FileDialog& dialog, ComboBox& box, const ComboBox* inputBox = nullptr);

    // Before a conversion writes: whether the input can be what it is about to be read as
    // (`source`; nothing: its mark, else the ANSI code page), and when not, whether the user wants
    // it converted so all the same (いいえ by default). A wrong pair writes garbage as a success.
    bool InputMayBe(const std::string& inputName, std::optional<CodePage> source);

    // What the worker runs for each tool: the window's only calls into the conversions.
    bool TabConversionWork(const TabJob& job, const ProgressFn& progress, LossReport& loss);
    static bool CodeConversionWork(const CodeJob& job, const ProgressFn& progress, LossReport& loss);
    // Runs `work` off the window's thread and ends the click as the tool ends: the completion
    // message, the failure display, or nothing after a stop.
    // `work` fills in what its conversion lost; the completion message says so.
    using ConversionFn = std::function<bool(const ProgressFn&, LossReport&)>;
    void RunConversion(const std::string& inputName, const ProgressPlan& plan, const ConversionFn& work);

    // Writes the settings now; the text of a refused write, the first time only.
    std::optional<QString> SaveSettingsNow();

    std::string settingsPath_;
    std::unique_ptr<TabConverter> workingLists_;
    std::unique_ptr<ConversionWork> work_;
    bool closeAfterWork_ = false;
    bool settingsRefusalShown_ = false;
};

// The window's face: the designed "System" face at 11 pixels does not exist on Linux, so a
// Japanese face stands in for it, with any face that has Japanese glyphs behind it.
QFont DesignFont();

// What the program does when the system asks it to end (SIGTERM at log-out or shut-down, SIGINT,
// SIGHUP), in whatever state it is: no box is shown any more, open menus, dialogs and boxes are
// closed as if cancelled, a running conversion is stopped (its output left as it was), and the
// window closes once it has ended. `form` is null while the window is being built.
void EndRunBySignal(MainWindow* form);

// The end of a run: the window disappears, then ShutDown writes the settings; a failure there
// is shown with no window left, and the window is released all the same. When the run ends
// because the system asked (EndRunBySignal), nobody may be there to close a box, so the failure
// goes to standard error instead.
void DestroyMainWindow(std::unique_ptr<MainWindow>& form);

} // namespace karvo
