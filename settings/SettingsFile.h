#pragma once
// The settings file: the four histories and the three choices, kept between runs in an INI file
// named after the program.

#include "settings/Controls.h"

#include <functional>
#include <string>

namespace karvo {

// The controls whose state the settings file keeps, in the file's order.
struct SettingsControls {
    IComboBox* readTab = nullptr;      // dictInputBox, "FileNameReadTab"
    IComboBox* saveTab = nullptr;      // dictOutputBox, "FileNameSaveTab"
    IComboBox* readCode = nullptr;     // codeInputBox, "FileNameReadCode"
    IComboBox* saveCode = nullptr;     // codeOutputBox, "FileNameSaveCode"
    IRadioGroup* codeChoice = nullptr; // codeChoice, "CharactorCode"
    IRadioGroup* sort = nullptr;       // sortChoice, "Sort"
    IRadioGroup* duplicates = nullptr; // mergeChoice, "Double"
};

// The program's path with its extension replaced by ".INI" ("karvo" -> "karvo.INI").
std::string IniPathBesideProgram(const std::string& programPath);

// What the choice of the settings file's place asks of the file system. The default answers
// look at the real files; tests give their own.
struct SettingsLocationProbe {
    std::function<bool(const std::string& file)> exists;
    // An existing file that the save may replace: a regular file reached without a symbolic link,
    // within the reading limit (kIniFileReadLimit), that the user may write.
    std::function<bool(const std::string& file)> canWrite;
    std::function<bool(const std::string& folder)> canCreateFileIn; // a new file, the replacement
};
SettingsLocationProbe RealSettingsLocationProbe();

// Where the settings live, and what the user is told about the choice.
struct SettingsFileChoice {
    std::string path;
    // Not empty when a settings file beside the program is left alone for the user's own one:
    // one message that says which and where the settings go instead.
    std::string notice;
    // That file, with the notice: a front end that words the notice itself names it and `path`.
    std::string leftAlone;
};

// Beside the program when a settings file that the save can replace in one step is there already
// (canWrite, and its folder takes new files), or when the program lies outside the system's
// program folders (/usr, /opt, ...) in a folder that takes new files; otherwise
// $XDG_CONFIG_HOME/karvo (~/.config/karvo) with the same file name.
SettingsFileChoice ChooseSettingsFile(const std::string& programPath);
SettingsFileChoice ChooseSettingsFile(const std::string& programPath, const SettingsLocationProbe& probe);
// ChooseSettingsFile's path.
std::string SettingsFilePath(const std::string& programPath);
std::string SettingsFilePath(const std::string& programPath, const SettingsLocationProbe& probe);

// The running program's own file (/proc/self/exe); empty when the system does not say.
std::string ProgramFilePath();

// Never fails: what cannot be read gives the defaults (see IniFile::Load).
void LoadSettings(const std::string& iniPath, const SettingsControls& controls);
// All 67 values in one atomic replace of the file (see IniFile::Save); EIniFileException
// "%s に書き込めません".
void SaveSettings(const std::string& iniPath, const SettingsControls& controls);

} // namespace karvo
