#include "settings/SettingsFile.h"

#include "settings/History.h"
#include "settings/IniFile.h"
#include "settings/StoredFileName.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace karvo {

namespace {

struct HistorySection {
    IComboBox* SettingsControls::*box;
    std::u16string_view section;
};

constexpr HistorySection kHistorySections[] = {
    {&SettingsControls::readTab, u"FileNameReadTab"},
    {&SettingsControls::saveTab, u"FileNameSaveTab"},
    {&SettingsControls::readCode, u"FileNameReadCode"},
    {&SettingsControls::saveCode, u"FileNameSaveCode"},
};

struct ChoiceSection {
    IRadioGroup* SettingsControls::*group;
    std::u16string_view section;
};

constexpr ChoiceSection kChoiceSections[] = {
    {&SettingsControls::codeChoice, u"CharactorCode"},
    {&SettingsControls::sort, u"Sort"},
    {&SettingsControls::duplicates, u"Double"},
};

constexpr std::u16string_view kIndexKey = u"Index";

// Removes every trailing character up to U+0020: spaces, tabs, line breaks, other controls.
std::u16string TrimRight(std::u16string s)
{
    while (!s.empty() && s.back() <= u' ')
        s.pop_back();
    return s;
}

std::u16string HistoryKey(int position)
{
    const std::string digits = std::to_string(position);
    return std::u16string(digits.begin(), digits.end());
}

// Whether a new file can be made in `folder`, found out by making one: permission bits alone do
// not tell, since root may write under any of them yet not on a read-only file system.
bool CanCreateFileIn(const std::string& folder)
{
    std::string probe = (folder.empty() ? std::string(".") : folder) + "/.karvo-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

// An existing settings file is used only when the save can replace it: the save refuses what is
// not a regular file of its own name (a link, a FIFO, a device), a file beyond the reading limit
// and a file the effective user may not write (AT_EACCESS), and so does this.
bool CanWriteFile(const std::string& file)
{
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           static_cast<std::uint64_t>(st.st_size) <= kIniFileReadLimit &&
           ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0;
}

// A link counts as there even when it leads nowhere: it is not a file the settings may use.
bool PathExists(const std::string& file)
{
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0;
}

// Folders where a package manager or an administrator puts programs for every user: a settings
// file there would be shared by all users, owned by no package, and written by whoever runs the
// program as root. /usr covers /usr/local and /usr/games; /bin, /sbin and /lib* are the
// unmerged-/usr layouts; /app, /snap, /nix and /gnu hold the programs of Flatpak, Snap, Nix and
// Guix. A program anywhere else (a build tree, a folder unpacked in $HOME) counts as portable.
bool UnderSystemPrefix(const std::string& programPath)
{
    static constexpr std::string_view kPrefixes[] = {"/usr/",    "/bin/", "/sbin/", "/lib/",  "/lib32/", "/lib64/",
                                                     "/libx32/", "/opt/", "/app/",  "/snap/", "/nix/",   "/gnu/"};
    for (const std::string_view prefix : kPrefixes) {
        if (programPath.starts_with(prefix))
            return true;
    }
    return false;
}

// The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
std::string ConfigFolder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return xdg;
    std::string home;
    if (const char* h = std::getenv("HOME"); h != nullptr)
        home = h;
    if (home.empty()) {
        if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr)
            home = pw->pw_dir;
    }
    if (home.empty())
        return {};
    return home + "/.config";
}

} // namespace

std::string IniPathBesideProgram(const std::string& programPath)
{
    const std::size_t last = programPath.find_last_of("./");
    std::string path =
        (last != std::string::npos && programPath[last] == '.') ? programPath.substr(0, last) : programPath;
    return path + ".INI";
}

SettingsLocationProbe RealSettingsLocationProbe()
{
    return {PathExists, CanWriteFile, CanCreateFileIn};
}

SettingsFileChoice ChooseSettingsFile(const std::string& programPath)
{
    return ChooseSettingsFile(programPath, RealSettingsLocationProbe());
}

SettingsFileChoice ChooseSettingsFile(const std::string& programPath, const SettingsLocationProbe& probe)
{
    // An installed program's folder (/usr/bin) takes no file from its users, and a file left there
    // by hand that cannot be written would make every exit fail: the user's configuration folder
    // serves instead. A portable copy keeps its settings with it. The file is always replaced in
    // one step, which needs a new name in its folder.
    const std::string beside = IniPathBesideProgram(programPath);
    const std::size_t slash = beside.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : beside.substr(0, slash);
    const bool exists = probe.exists(beside);
    const bool useBeside = exists ? probe.canWrite(beside) && probe.canCreateFileIn(folder)
                                  : !UnderSystemPrefix(programPath) && probe.canCreateFileIn(folder);
    if (useBeside)
        return {beside, {}, {}};
    const std::string config = ConfigFolder();
    if (config.empty())
        return {beside, {}, {}};
    SettingsFileChoice location {
        config + "/karvo/" + beside.substr(slash == std::string::npos ? 0 : slash + 1), {}, {}};
    if (exists) {
        location.notice =
            "\"" + beside + "\" は設定ファイルとして使えません。設定は \"" + location.path + "\" に保存します";
        location.leftAlone = beside;
    }
    return location;
}

std::string SettingsFilePath(const std::string& programPath)
{
    return ChooseSettingsFile(programPath).path;
}

std::string SettingsFilePath(const std::string& programPath, const SettingsLocationProbe& probe)
{
    return ChooseSettingsFile(programPath, probe).path;
}

std::string ProgramFilePath()
{
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

void LoadSettings(const std::string& iniPath, const SettingsControls& controls)
{
    const IniFile ini = IniFile::Load(iniPath);
    for (const HistorySection& h : kHistorySections) {
        IComboBox& box = *(controls.*h.box);
        box.ClearItems();
        for (int position = 0; position < kHistoryLength; ++position) {
            std::u16string name = TrimRight(ReadStoredFileName(ini, h.section, HistoryKey(position)));
            if (!name.empty())
                box.AddItem(name);
        }
        if (const std::u16string first = box.Item(0); !first.empty())
            box.SetText(first);
    }
    for (const ChoiceSection& c : kChoiceSections)
        (controls.*c.group)->SetItemIndex(ini.ReadInteger(c.section, kIndexKey, 0));
}

void SaveSettings(const std::string& iniPath, const SettingsControls& controls)
{
    // The file is loaded first so that whatever else it holds (comments, other keys) stays, and
    // all 67 values reach it in a single replacement of the file.
    IniFile ini = IniFile::Load(iniPath);
    for (const HistorySection& h : kHistorySections) {
        const IComboBox& box = *(controls.*h.box);
        for (int position = 0; position < kHistoryLength; ++position)
            WriteStoredFileName(ini, h.section, HistoryKey(position), TrimRight(box.Item(position)));
    }
    for (const ChoiceSection& c : kChoiceSections)
        ini.WriteInteger(c.section, kIndexKey, (controls.*c.group)->ItemIndex());
    ini.Save(iniPath);
}

} // namespace karvo
