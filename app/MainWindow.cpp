#include "app/MainWindow.h"

#include "app/AppTitle.h"
#include "app/CompletionText.h"
#include "app/DesktopNotice.h"
#include "app/FailureMessage.h"
#include "app/FileDrop.h"
#include "app/FileRoute.h"
#include "app/MessageBox.h"
#include "app/Windowed.h"
#include "engine/codec/CodePages.h"
#include "engine/codec/DetectCodePage.h"
#include "engine/codec/Encoding.h"
#include "engine/codec/SourceCheck.h"
#include "engine/convert/CodeConversion.h"
#include "engine/io/FileIo.h"
#include "settings/ConversionChoices.h"
#include "settings/FileNameText.h"
#include "settings/History.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStringList>

#include <filesystem>
#include <system_error>

namespace karvo {

namespace {

// The rows each file field's list shows; also the length of a history.
constexpr int kDropDownCount = kHistoryLength;

// The path in a file field, as the bytes the file system takes.
std::string FileNameOf(const ComboBox& box)
{
    return box.FileName();
}

// A failure of the window's own, in its language.
[[noreturn]] void Throw(const QString& message)
{
    throw Exception(message.toStdString());
}

// A file's full name as the window's messages show it, bytes that are not UTF-8 as \xhh.
QString FullName(const std::string& name)
{
    return QString::fromStdU16String(ReadableText(ExpandFileName(name)));
}

// Says why an input name leads nowhere, naming its full path as the file messages do: a typo
// must not look like a program that does nothing.
[[noreturn]] void ThrowNoInput(const std::string& name)
{
    if (name.empty())
        Throw(QCoreApplication::translate("karvo::MainWindow", "変換前のファイルが指定されていません"));
    std::error_code error;
    if (std::filesystem::is_directory(name, error))
        Throw(QCoreApplication::translate("karvo::MainWindow", "\"%1\" はフォルダです").arg(FullName(name)));
    Throw(QCoreApplication::translate("karvo::MainWindow", "ファイル \"%1\" が見つかりません").arg(FullName(name)));
}

// The input field's name, checked before any work starts.
std::string InputFileNameOf(const ComboBox& box)
{
    std::string name = FileNameOf(box);
    if (!FileExists(name))
        ThrowNoInput(name);
    return name;
}

// The output field's name: an empty one would only fail to be created, with a message about ""
// that says nothing of the field.
std::string OutputFileNameOf(const ComboBox& box)
{
    std::string name = FileNameOf(box);
    if (name.empty())
        Throw(QCoreApplication::translate("karvo::MainWindow", "変換後のファイルが指定されていません"));
    return name;
}

// Where a save dialog opens before it has a path of its own: the folder of the tool's input file,
// where an output usually goes; empty (the system's choice) when the field names no folder.
QString FolderOfInput(const ComboBox& inputBox)
{
    // Qt's dialog lists no name that is not UTF-8, and opens in no such folder either.
    const std::u16string name = inputBox.Text();
    if (name.empty() || HasRawBytes(name))
        return {};
    const QString text = QString::fromStdU16String(name);
    const QFileInfo input(text);
    if (input.isDir())
        return input.absoluteFilePath();
    const QString folder = input.absolutePath();
    return QFileInfo(folder).isDir() ? folder : QString();
}

template <typename Widget>
Widget* Place(Widget* widget, const char* name, int left, int top, int width, int height)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

QFrame* NewPanel(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* panel = Place(new QFrame(parent), name, left, top, width, height);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(1);
    return panel;
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width, int height)
{
    return Place(new QLabel(text, parent), name, left, top, width, height);
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& text, int left, int top)
{
    auto* button = Place(new QPushButton(text, parent), name, left, top, 129, 25);
    // Enter and Return press the focused button, as Space does.
    button->setAutoDefault(true);
    return button;
}

ComboBox* NewComboBox(QWidget* parent, const char* name, int top, ComboBox::Completion completion)
{
    auto* box = Place(new ComboBox(parent, completion), name, 70, top, 580, 26);
    AcceptFileDrops(box, box);
    return box;
}

} // namespace

QFont DesignFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP"), QStringLiteral("IPAexGothic"),
                      QStringLiteral("IPAGothic"), QStringLiteral("TakaoGothic"), QStringLiteral("VL Gothic"),
                      QStringLiteral("Droid Sans Fallback")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

MainWindow::MainWindow(std::string settingsPath, QWidget* parent)
    : QMainWindow(parent), settingsPath_(std::move(settingsPath)), work_(std::make_unique<ConversionWork>(this))
{
    SetEndingBySignal(false);
    CreateControls();
    BindHandlers();
    RunHandler([this] { StartUp(); });
}

MainWindow::~MainWindow() = default;

void MainWindow::CreateControls()
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("KARVO Ver100"));
    // A title bar with the system menu, minimize and close; no maximize.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(DesignFont());
    StayWindowed(this);

    mainMenu = menuBar();
    mainMenu->setObjectName(QStringLiteral("MainMenu1"));
    fileMenu = mainMenu->addMenu(tr("ファイル(&F)"));
    fileMenu->setObjectName(QStringLiteral("MenuFile"));
    fileMenu->setFont(DesignFont()); // a pop-up is a window of its own and inherits no font
    clearHistoryAction = fileMenu->addAction(tr("履歴クリア(&H)"));
    clearHistoryAction->setObjectName(QStringLiteral("MenuHistoryClear"));

    // The client area has the designed size in device-independent pixels, so the whole design
    // scales with the screen; the window is as large as it and the menu bar, and no larger.
    clientArea = new QWidget(this);
    clientArea->setObjectName(QStringLiteral("ClientArea"));
    clientArea->setFixedSize(802, 359);
    setCentralWidget(clientArea);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Widgets are created in tab order: Qt's focus chain follows creation.
    dictPanel = NewPanel(clientArea, "Panel1", 0, 0, 802, 170);
    dictTitle = NewLabel(dictPanel, "Label3", tr("[TAB] を[ /// ]に変換"), 70, 13, 140, 18);
    dictInputLabel = NewLabel(dictPanel, "Label1", tr("変換前:"), 10, 40, 54, 18);
    dictOutputLabel = NewLabel(dictPanel, "Label2", tr("変換後:"), 10, 70, 54, 18);
    dictInputBox = NewComboBox(dictPanel, "ComboBox1", 37, ComboBox::Completion::Inline);
    dictInputButton = NewButton(dictPanel, "BtnTabRead", tr("変換前(&C)"), 659, 38);
    dictOutputBox = NewComboBox(dictPanel, "ComboBox2", 69, ComboBox::Completion::Popup);
    dictOutputButton = NewButton(dictPanel, "BtnTabSave", tr("変換後(&D)"), 659, 68);
    sortChoice = Place(new RadioGroup(tr("ソート(&S)"), {tr("ソートする"), tr("ソートしない")}, 2, dictPanel),
                       "RadioGroup2", 70, 105, 250, 50);
    mergeChoice = Place(new RadioGroup(tr("重複(&M)"), {tr("重複を削除する"), tr("重複を削除しない")}, 2, dictPanel),
                        "RadioGroup3", 330, 105, 320, 50);
    dictConvertButton = NewButton(dictPanel, "BtnTabConvert", tr("変換(&E)"), 659, 98);

    codePanel = NewPanel(clientArea, "Panel2", 0, 170, 802, 189);
    codeTitle = NewLabel(codePanel, "Label6", tr("文字コードの変換"), 70, 10, 128, 18);
    codeInputLabel = NewLabel(codePanel, "Label4", tr("変換前:"), 10, 40, 54, 18);
    codeOutputLabel = NewLabel(codePanel, "Label5", tr("変換後:"), 10, 70, 54, 18);
    codeInputBox = NewComboBox(codePanel, "ComboBox3", 37, ComboBox::Completion::Inline);
    codeInputButton = NewButton(codePanel, "BtnCodeRead", tr("変換前(&H)"), 659, 38);
    codeOutputBox = NewComboBox(codePanel, "ComboBox4", 69, ComboBox::Completion::Popup);
    codeOutputButton = NewButton(codePanel, "BtnCodeSave", tr("変換後(&I)"), 659, 68);
    codeChoice = Place(new RadioGroup(tr("文字コード選択(&K)"),
                                      {QStringLiteral("UTF16 to Shift-Jis"), QStringLiteral("UTF16 to Jis"),
                                       QStringLiteral("Jis to Shift-Jis"), QStringLiteral("Jis to UTF16"),
                                       QStringLiteral("Shift-Jis to Jis"), QStringLiteral("Shift-Jis to UTF16")},
                                      3, codePanel),
                       "RadioGroup1", 70, 105, 580, 73);
    codeConvertButton = NewButton(codePanel, "BtnCodeConvert", tr("変換(&J)"), 659, 98);

    // A file dropped anywhere else on a section is its input.
    AcceptFileDrops(dictPanel, dictInputBox);
    AcceptFileDrops(codePanel, codeInputBox);
}

void MainWindow::BindHandlers()
{
    const auto bind = [this](QAbstractButton* button, void (MainWindow::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, [this, handler] { RunHandler([&] { (this->*handler)(); }); });
    };
    bind(dictInputButton, &MainWindow::ChooseDictionaryInput);
    bind(dictOutputButton, &MainWindow::ChooseDictionaryOutput);
    bind(dictConvertButton, &MainWindow::ConvertDictionary);
    bind(codeInputButton, &MainWindow::ChooseCodeInput);
    bind(codeOutputButton, &MainWindow::ChooseCodeOutput);
    bind(codeConvertButton, &MainWindow::ConvertCode);
    connect(clearHistoryAction, &QAction::triggered, this, [this] { RunHandler([this] { ClearAllHistories(); }); });
    // Closing the progress dialog is closing the program, as closing the window is.
    connect(work_.get(), &ConversionWork::CloseRequested, this, &QWidget::close);
}

void MainWindow::ShowCentred()
{
    adjustSize();
    if (const QScreen* s = screen(); s != nullptr) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
    show();
}

SettingsControls MainWindow::Controls() const
{
    return {dictInputBox, dictOutputBox, codeInputBox, codeOutputBox, codeChoice, sortChoice, mergeChoice};
}

void MainWindow::StartUp()
{
    workingLists_ = std::make_unique<TabConverter>();
    for (ComboBox* box : {dictInputBox, dictOutputBox, codeInputBox, codeOutputBox})
        box->SetDropDownCount(kDropDownCount);
    LoadSettings();
}

void MainWindow::ShutDown()
{
    SaveSettings();
    workingLists_.reset();
}

void MainWindow::LoadSettings()
{
    karvo::LoadSettings(settingsPath_, Controls());
}

void MainWindow::SaveSettings()
{
    karvo::SaveSettings(settingsPath_, Controls());
}

void MainWindow::ChooseFile(FileDialog& dialog, ComboBox& box, const ComboBox* inputBox)
{
    // A name typed into the dialog in the shown form (\x escapes) stands for its bytes.
    if (dialog.Execute(this, inputBox != nullptr ? FolderOfInput(*inputBox) : QString()))
        AddFileNameToHistory(box, NameFromShown(dialog.FileName()), workingLists_->inputLines);
}

void MainWindow::ChooseDictionaryInput()
{
    ChooseFile(dictInputDialog, *dictInputBox);
}

void MainWindow::ChooseDictionaryOutput()
{
    ChooseFile(dictOutputDialog, *dictOutputBox, dictInputBox);
}

void MainWindow::ChooseCodeInput()
{
    ChooseFile(codeInputDialog, *codeInputBox);
}

void MainWindow::ChooseCodeOutput()
{
    ChooseFile(codeOutputDialog, *codeOutputBox, codeInputBox);
}

bool MainWindow::TabConversionWork(const TabJob& job, const ProgressFn& progress, LossReport& loss)
{
    return workingLists_->Convert(job.input, job.output, SortChosen(job.sortIndex), MergeChosen(job.mergeIndex),
                                  progress, &loss);
}

bool MainWindow::CodeConversionWork(const CodeJob& job, const ProgressFn& progress, LossReport& loss)
{
    const CodePagePair codePages = CodePagesForItem(job.itemIndex);
    return CodeConvert(job.input, job.output, codePages.source, codePages.target, progress, &loss);
}

bool MainWindow::InputMayBe(const std::string& inputName, std::optional<CodePage> source)
{
    const SourceCheck check = CheckFileSource(inputName, source);
    if (check.agrees)
        return true;
    const QString file = QString::fromStdU16String(ShownFileName(FileNameText(ExpandFileName(inputName))));
    const auto name = [](CodePage codePage) { return QString::fromLatin1(CodePageName(codePage)); };
    const QString question =
        check.looksLike != CodePage {}
            //: %1: the input file; %2: the code page it looks like (Shift-JIS, UTF-8, JIS, UTF-16LE...)
            ? tr("\"%1\" は %2 のようです。このまま変換しますか？").arg(file, name(check.looksLike))
            //: %1: the input file; %2: the code page it was to be read as
            : tr("\"%1\" は %2 として読めない文字を多く含んでいます。このまま変換しますか？")
                  .arg(file, name(source.value_or(kAnsiCodePage)));
    return AskYesNo(this, question);
}

void MainWindow::ConvertDictionary()
{
    if (work_->IsRunning())
        return;
    const TabJob job {InputFileNameOf(*dictInputBox), OutputFileNameOf(*dictOutputBox), sortChoice->ItemIndex(),
                      mergeChoice->ItemIndex()};
    // Read by its byte-order mark, else as the ANSI code page.
    if (!InputMayBe(job.input, std::nullopt))
        return;
    RunConversion(
        job.input, ProgressPlan::Dictionary(job.sortIndex == 0, job.mergeIndex == 0),
        [this, &job](const ProgressFn& progress, LossReport& loss) { return TabConversionWork(job, progress, loss); });
}

void MainWindow::ConvertCode()
{
    if (work_->IsRunning())
        return;
    const CodeJob job {InputFileNameOf(*codeInputBox), OutputFileNameOf(*codeOutputBox), codeChoice->ItemIndex()};
    if (!InputMayBe(job.input, CodePagesForItem(job.itemIndex).source))
        return;
    RunConversion(job.input, ProgressPlan::Code(), [&job](const ProgressFn& progress, LossReport& loss) {
        return CodeConversionWork(job, progress, loss);
    });
}

void MainWindow::RunConversion(const std::string& inputName, const ProgressPlan& plan, const ConversionFn& work)
{
    bool converted = false;
    LossReport loss;
    const ConversionWork::Outcome outcome =
        work_->Run([&work, &converted, &loss](const ProgressFn& progress) { converted = work(progress, loss); },
                   FileNameText(inputName), plan);
    // What the saves told is about the user's files, whatever became of the work: said first.
    QStringList notices;
    for (const SaveNotice& notice : work_->Notices())
        notices << SaveNoticeMessage(notice);
    if (!notices.isEmpty())
        ShowNotice(notices.join(u'\n'));
    if (closeAfterWork_) {
        // The user (or the system) chose to end meanwhile: how the work ended no longer matters.
        closeAfterWork_ = false;
        close();
        return;
    }
    if (outcome == ConversionWork::Outcome::Cancelled)
        return; // the window is as it was before the click
    // Nobody saw the work end: the desktop says so, and the window's box waits for the user.
    const QString file = QString::fromStdU16String(ShownFileName(FileNameText(inputName)));
    const QString fileName = file.mid(file.lastIndexOf(u'/') + 1);
    try {
        if (outcome == ConversionWork::Outcome::Failed)
            std::rethrow_exception(work_->Failure());
        if (!converted) // the input went away after it was checked
            ThrowNoInput(inputName);
    } catch (const std::exception& failure) {
        if (work_->EndedUnseen())
            NotifyDesktop(tr("変換できませんでした"), fileName + u'\n' + FailureMessage(failure), true);
        throw;
    }
    if (work_->EndedUnseen())
        NotifyDesktop(tr("変換が完了しました"), fileName, false);
    const std::optional<QString> refusal = SaveSettingsNow();
    // A lossy conversion is done, but not as it may have been meant: it says so with the warning sign.
    ShowMessage(this, CompletionText(loss), loss.Any() ? QMessageBox::Warning : QMessageBox::NoIcon);
    if (refusal)
        ShowFailure(*refusal);
}

std::optional<QString> MainWindow::SaveSettingsNow()
{
    // Written at once, so that a crash or a kill later loses none of the names picked so far.
    // A refusal is said once: the user knows then, and the work goes on.
    try {
        SaveSettings();
    } catch (const EIniFileException& refused) {
        if (settingsRefusalShown_)
            return std::nullopt;
        settingsRefusalShown_ = true;
        return FailureMessage(refused);
    }
    return std::nullopt;
}

void MainWindow::ClearAllHistories()
{
    if (!AskYesNo(this, tr("ファイル名の履歴をすべて消去しますか？")))
        return;
    IComboBox* const boxes[] = {dictInputBox, dictOutputBox, codeInputBox, codeOutputBox};
    ClearHistories(boxes, 4);
    if (const std::optional<QString> refusal = SaveSettingsNow())
        ShowFailure(*refusal);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!work_->IsRunning()) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The window goes only once the work has ended: the worker uses the window's lists.
    event->ignore();
    if (closeAfterWork_ || work_->Asking())
        return; // asked once: a second close waits for that answer
    // A signal that arrives while the question is open answers it.
    if (EndingBySignal() || work_->Ask(tr("変換を中止して終了しますか？")) || EndingBySignal()) {
        closeAfterWork_ = true;
        work_->RequestCancel();
    }
}

void MainWindow::EndBySignal()
{
    SetEndingBySignal(true);
    if (work_->IsRunning()) {
        // The window closes once the work has stopped (RunConversion).
        closeAfterWork_ = true;
        work_->RequestCancel();
        return;
    }
    close();
}

void EndRunBySignal(MainWindow* form)
{
    SetEndingBySignal(true);
    // Every modal loop ends: menus and lists that are open, then the dialogs and boxes (a file
    // dialog, a question, a message), each answered as if cancelled. The handlers that opened them
    // return, and no new box opens, so nothing is left waiting for a user who is not there.
    // Popups stack (a submenu over its menu); one that would not close must not hold the end up.
    for (int i = 0; i < 16 && QApplication::activePopupWidget() != nullptr; ++i)
        QApplication::activePopupWidget()->close();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog != nullptr && dialog->isVisible())
            dialog->reject();
    }
    if (form != nullptr)
        form->EndBySignal();
}

void DestroyMainWindow(std::unique_ptr<MainWindow>& form)
{
    form->hide();
    // Ended by the system, the failure display writes to standard error (see SetEndingBySignal).
    RunHandler([&form] { form->ShutDown(); });
    form.reset();
}

void MainWindow::OpenFiles(const std::vector<std::string>& fileNames)
{
    bool dictionaryTaken = false;
    bool codeTaken = false;
    for (const std::string& name : fileNames) {
        const FileRoute route = RouteFile(name, codeChoice->ItemIndex());
        bool& taken = route.tool == Tool::Dictionary ? dictionaryTaken : codeTaken;
        if (taken)
            continue;
        taken = true;
        // The full path, as a file dialog gives it: the field then means the same file wherever
        // the program runs from.
        ComboBox* box = route.tool == Tool::Dictionary ? dictInputBox : codeInputBox;
        box->setEditText(QFile::decodeName(QByteArray::fromStdString(ExpandFileName(name))));
        if (route.codeItem.has_value())
            codeChoice->SetItemIndex(*route.codeItem);
    }
}

} // namespace karvo
