/*
 * Checks that the window's four name histories and three group choices go into an INI file and
 * come back, and that the right place for that file is chosen. The file tests put bytes into a
 * folder of their own, run LoadSettings or SaveSettings on a Window of fake controls, and compare
 * the controls or the exact bytes. The location tests give ChooseSettingsFile scripted answers
 * through a probe, or let it ask the real file system. Work that could block or needs another user
 * runs in a forked child and is judged by its exit status. Environment variables and the file size
 * limit belong to the whole process, so a fixture and a guard object put them back.
 */
#include "settings/SettingsFile.h"

#include "FakeControls.h"
#include "engine/io/Exceptions.h"
#include "settings/IniFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace karvo {
namespace {

using test::FakeComboBox;
using test::FakeRadioGroup;
using Names = std::vector<std::u16string>;
namespace fs = std::filesystem;

// The order is that in which a fresh file gets its sections; the first-start test compares the
// whole file byte for byte and depends on it.
const char* const kHistorySections[] = {"FileNameReadTab", "FileNameSaveTab", "FileNameReadCode", "FileNameSaveCode"};

// The window's seven controls as they are designed: empty boxes, groups without a selection.
struct Window {
    FakeComboBox boxes[4];
    // The sizes set the upper bound for a stored index: 5 for the first group, 1 for the other
    // two.
    FakeRadioGroup groups[3] = {FakeRadioGroup(6), FakeRadioGroup(2), FakeRadioGroup(2)};

    // Hands out addresses of this object's own members, so the Window must stay in place for as
    // long as the result is used.
    SettingsControls Controls()
    {
        return {&boxes[0], &boxes[1], &boxes[2], &boxes[3], &groups[0], &groups[1], &groups[2]};
    }
};

// Starts with the little-endian byte order mark, then puts the low byte of each unit first: 辞
// (U+8F9E) becomes 9E 8F. Characters outside the basic plane pass through as their two surrogate
// units.
std::string Utf16Le(std::u16string_view text)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// A literal's bytes, NULs included.
template <std::size_t N>
std::string Bytes(const char (&literal)[N])
{
    // The length is given because a constructor taking only the pointer would stop at the first
    // NUL, and the Binary case begins with one. N - 1 drops the terminator.
    return std::string(literal, N - 1);
}

// Gives each test a fresh folder and the name of a settings file in it. The file itself does not
// exist until a test calls Put or saves.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/karvo-settings-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/karvo.INI";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The temporary stream is closed at the end of the statement, so the bytes are on file when
    // Put returns. Binary mode and the default truncation make the file exactly these bytes.
    void Put(const std::string& bytes) const { std::ofstream(path_, std::ios::binary) << bytes; }
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::string Get() const
    {
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string dir_;
    std::string path_;
};

// ---- first start and round trip ----

TEST_F(SettingsFileTest, FirstStartGivesDefaultsAndTheFileAllSevenSections)
{
    Window w;
    // The groups start at -1, so the 0 checked below comes from loading: a missing Index counts as
    // 0, not as "no selection".
    LoadSettings(path_, w.Controls());
    for (const FakeComboBox& box : w.boxes) {
        EXPECT_EQ(box.ItemCount(), 0);
        EXPECT_EQ(box.Text(), u"");
    }
    for (const FakeRadioGroup& group : w.groups)
        EXPECT_EQ(group.ItemIndex(), 0);
    EXPECT_FALSE(fs::exists(path_)); // reading creates nothing

    SaveSettings(path_, w.Controls());

    // The whole file is 74 lines: four sections of a header and 16 keys make 68, three sections of
    // a header and Index make 6.
    std::string expected;
    for (const char* section : kHistorySections) {
        expected += std::string("[") + section + "]\r\n";
        for (int key = 0; key < 16; ++key)
            expected += std::to_string(key) + "=\r\n";
    }
    expected += "[CharactorCode]\r\nIndex=0\r\n[Sort]\r\nIndex=0\r\n[Double]\r\nIndex=0\r\n";
    EXPECT_EQ(Get(), expected);
}

TEST_F(SettingsFileTest, WrittenSettingsReadBackExactly)
{
    // Fills all the keys from 0 to 15, with names from /data/a.txt to /data/p.txt.
    Names sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.push_back(u"/data/" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u".txt");
    Window before;
    before.boxes[0] = FakeComboBox({u"/a/one.txt", u"/a/two.txt", u"/a/three.txt"}, u"typed");
    before.boxes[1] = FakeComboBox(sixteen);
    // Names that INI syntax or encoding could damage: a surrogate pair, a leading space, quotes
    // that belong to the name, and the characters =, ;, [ and ].
    before.boxes[2] =
        FakeComboBox({u"/ホーム/辞書 𠮷.txt", u" /leading space", u"\"/quoted\"", u"/a=b;c.txt", u"/[x]/;y"});
    before.boxes[3] = FakeComboBox({}, u"typed, never stored");
    before.groups[0].SetItemIndex(5);
    before.groups[1].SetItemIndex(1);
    // A stored -1 has to come back as -1, unlike a missing Index, which loads as 0.
    before.groups[2].SetItemIndex(-1);

    SaveSettings(path_, before.Controls());
    Window after;
    LoadSettings(path_, after.Controls());

    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(after.boxes[i].Items(), before.boxes[i].Items()) << i;
        // The typed text is not stored; loading shows the first name instead, so box 0 comes back
        // with /a/one.txt and not "typed". For the empty box 3 this relies on Item(0) giving an
        // empty text.
        EXPECT_EQ(after.boxes[i].Text(), before.boxes[i].Item(0)) << i;
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(after.groups[i].ItemIndex(), before.groups[i].ItemIndex()) << i;

    // Three names go under the keys 0 to 2, and the keys 3 to 15 are there, empty.
    const IniFile ini = IniFile::Load(path_);
    EXPECT_EQ(ini.ReadString(u"FileNameReadTab", u"2", u""), u"/a/three.txt");
    for (int key = 3; key < 16; ++key) {
        // Digits are ASCII, so widening char by char gives the right UTF-16 key.
        const std::string k = std::to_string(key);
        EXPECT_EQ(ini.ReadString(u"FileNameReadTab", std::u16string(k.begin(), k.end()), u"<none>"), u"") << key;
    }
}

TEST_F(SettingsFileTest, UpdatedHistoryStoresSixteenNamesAndTrimsTrailingBlanks)
{
    Window w;
    // Saving keeps positions: the empty second item becomes an empty key 1 and /b.txt stays under
    // 2. Closing such gaps is left to loading. The space and tab after /a.txt are cut before
    // writing.
    w.boxes[0] = FakeComboBox({u"/a.txt \t", u"", u"/b.txt"});
    SaveSettings(path_, w.Controls());
    const IniFile ini = IniFile::Load(path_);
    EXPECT_EQ(ini.ReadString(u"FileNameReadTab", u"0", u""), u"/a.txt");
    EXPECT_EQ(ini.ReadString(u"FileNameReadTab", u"1", u"<none>"), u"");
    EXPECT_EQ(ini.ReadString(u"FileNameReadTab", u"2", u""), u"/b.txt");
    // Groups without a selection store -1.
    EXPECT_EQ(ini.ReadString(u"Double", u"Index", u""), u"-1");
}

// ---- files as a user or another system left them ----

struct ReadCase {
    // Also becomes the test's name, so it must be unique and made of letters, digits and
    // underscores only.
    const char* what;
    std::string file;
    Names items;         // of dictInputBox
    std::u16string text; // of dictInputBox, which held "typed" before
    int codeChoice;      // codeChoice
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.what;
}

// The fixture already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SettingsRead : public SettingsFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SettingsRead, FillsTheControls)
{
    const ReadCase& c = GetParam();
    Put(c.file);
    Window w;
    // The preset text tells two outcomes apart: names in the file replace it with the first one,
    // while a file without names leaves it alone.
    w.boxes[0].SetText(u"typed");
    LoadSettings(path_, w.Controls());
    // Names come in the order of their keys, not of the file, and blank ones are dropped: 7=/seven
    // followed by 2=/two gives /two, /seven. Equal names are both kept.
    EXPECT_EQ(w.boxes[0].Items(), c.items);
    EXPECT_EQ(w.boxes[0].Text(), c.text);
    // Numbers are clamped to -1 up to the last item, here 5: 9 gives 5 and -3 gives -1. Hex 0x3
    // gives 3, while letters or an empty value give 0.
    EXPECT_EQ(w.groups[0].ItemIndex(), c.codeChoice);
}

const std::string kTab = "[FileNameReadTab]\r\n";
const std::string kCode = "[CharactorCode]\r\n";

// Keys must match as text after trimming: " 1 " is key 1, but "00" is not key 0. In the Shift-JIS
// case the second byte of ソ and 表 is 5C, the same as a backslash, so the bytes have to be decoded
// as pairs and not searched singly. When adding bytes, mind that a \x escape swallows every hex
// digit that follows it; a letter from a to f after one needs a split literal.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsRead,
    ::testing::Values(
        ReadCase {"TrailingBlanksRemoved",
                  kTab + "0=/a.txt \t \r\n1=\"/b.txt \t\"\r\n2=\"/c.txt\x01\"\r\n",
                  {u"/a.txt", u"/b.txt", u"/c.txt"},
                  u"/a.txt",
                  0},
        ReadCase {"GapsClosed", kTab + "2=/two\r\n7=/seven\r\n", {u"/two", u"/seven"}, u"/two", 0},
        ReadCase {"KeysInFileOrderDoNotMatter", kTab + "7=/seven\r\n2=/two\r\n", {u"/two", u"/seven"}, u"/two", 0},
        ReadCase {"OnlyKeys0To15", kTab + "00=/x\r\n16=/y\r\n-1=/z\r\n 1 =/one\r\n", {u"/one"}, u"/one", 0},
        ReadCase {"DuplicatesKept", kTab + "0=/a\r\n1=/a\r\n", {u"/a", u"/a"}, u"/a", 0},
        ReadCase {"BlankValuesAreNoNames", kTab + "0=   \r\n1=\"  \"\r\n2=/a\r\n", {u"/a"}, u"/a", 0},
        ReadCase {"NoNamesTextStays", kTab, {}, u"typed", 0},
        ReadCase {"IndexBeyondLastItem", kCode + "Index=9\r\n", {}, u"typed", 5},
        ReadCase {"IndexBelowMinusOne", kCode + "Index=-3\r\n", {}, u"typed", -1},
        ReadCase {"IndexHex", kCode + "Index=0x3\r\n", {}, u"typed", 3},
        ReadCase {"IndexLetters", kCode + "Index=abc\r\n", {}, u"typed", 0},
        ReadCase {"IndexEmpty", kCode + "Index=\r\n", {}, u"typed", 0},
        ReadCase {"IndexWithSpaces", kCode + "  Index = 4 \r\n", {}, u"typed", 4},
        ReadCase {
            "LookupIgnoresCase", "[charactorcode]\r\nINDEX=2\r\n[FILENAMEREADTAB]\r\n0=/a\r\n", {u"/a"}, u"/a", 2},
        ReadCase {"Truncated", kTab + "0=/a\r\n1=/b", {u"/a", u"/b"}, u"/a", 0},
        ReadCase {"TruncatedHeader", "[FileNameRea", {}, u"typed", 0},
        // As Windows leaves it: Shift-JIS (ソ 83 5C, 表 95 5C, 辞書 8E AB 8F 91).
        ReadCase {"WindowsCp932",
                  kTab + "0=C:\\\x83\x5C\x95\x5C\\\x8E\xAB\x8F\x91.txt\r\n1=D:\\a.txt\r\n" + kCode + "Index=4\r\n",
                  {u"C:\\ソ表\\辞書.txt", u"D:\\a.txt"},
                  u"C:\\ソ表\\辞書.txt",
                  4},
        ReadCase {"WindowsUtf16",
                  Utf16Le(u"[FileNameReadTab]\r\n0=C:\\ソ表\\辞書.txt\r\n1=\r\n[CharactorCode]\r\nIndex=2\r\n"),
                  {u"C:\\ソ表\\辞書.txt"},
                  u"C:\\ソ表\\辞書.txt",
                  2},
        ReadCase {"Utf8WithMark", "\xEF\xBB\xBF" + kTab + "0=/\xE8\xBE\x9E\r\n", {u"/辞"}, u"/辞", 0},
        ReadCase {"Binary", Bytes("\x00\x01\xFF\x80[\xFE\x00=\x8E\r\x1A\xC3\x28"), {}, u"typed", 0}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.what); });

TEST_F(SettingsFileTest, ClampedIndexesAreWrittenBackClamped)
{
    // $7FFFFFFF is hex for 2147483647. It ends as 1, the last item of a group of two; had it not
    // been read as a number, the result would be 0.
    Put("[CharactorCode]\r\nIndex=9\r\n[Sort]\r\nIndex=-3\r\n[Double]\r\nIndex=$7FFFFFFF\r\n");
    Window w;
    LoadSettings(path_, w.Controls());
    SaveSettings(path_, w.Controls());
    const IniFile ini = IniFile::Load(path_);
    EXPECT_EQ(ini.ReadString(u"CharactorCode", u"Index", u""), u"5");
    EXPECT_EQ(ini.ReadString(u"Sort", u"Index", u""), u"-1");
    EXPECT_EQ(ini.ReadString(u"Double", u"Index", u""), u"1");
}

TEST_F(SettingsFileTest, CommentsAndOtherKeysSurviveAWrite)
{
    // An unknown section, an unknown key, a blank line and comments, all of which have to keep
    // their places.
    Put("; kept by hand\r\n[Other]\r\nx=1\r\n\r\n[FileNameReadTab]\r\nnote=keep\r\n0=/old\r\n; after\r\n"
        "[Sort]\r\nIndex=1\r\n");
    Window w;
    w.boxes[0] = FakeComboBox({u"/new"});
    w.groups[1].SetItemIndex(0);
    // Nothing was loaded before, so the lines to keep must be picked up from the disk by the save
    // itself.
    SaveSettings(path_, w.Controls());

    std::string expected = "; kept by hand\r\n[Other]\r\nx=1\r\n\r\n[FileNameReadTab]\r\nnote=keep\r\n0=/new\r\n";
    // Key 0 is changed where it stands, ahead of this comment. The missing keys 1 to 15 go to the
    // end of their section, after the comment and before [Sort].
    expected += "; after\r\n";
    for (int key = 1; key < 16; ++key)
        expected += std::to_string(key) + "=\r\n";
    expected += "[Sort]\r\nIndex=0\r\n";
    // Only the front is compared, since the sections the file lacked are added behind it.
    EXPECT_EQ(Get().substr(0, expected.size()), expected);
    EXPECT_EQ(IniFile::Load(path_).ReadString(u"Other", u"x", u""), u"1");
}

TEST_F(SettingsFileTest, WindowsFileIsRewrittenAsUtf8)
{
    Put(kTab + "0=C:\\\x8E\xAB\x8F\x91.txt\r\n");
    Window w;
    LoadSettings(path_, w.Controls());
    SaveSettings(path_, w.Controls());
    // 8E AB 8F 91 in Shift-JIS and E8 BE 9E E6 9B B8 in UTF-8 are both 辞書. The file starts
    // directly with the section header, so no UTF-8 mark is written.
    const std::string expected = kTab + "0=C:\\\xE8\xBE\x9E\xE6\x9B\xB8.txt\r\n";
    EXPECT_EQ(Get().substr(0, expected.size()), expected);
}

// ---- refused writes ----

TEST_F(SettingsFileTest, RefusedWriteNamesTheFile)
{
    // /proc takes no new files, not even from root.
    Window w;
    try {
        SaveSettings("/proc/self/karvo/karvo.INI", w.Controls());
        FAIL() << "no exception";
    } catch (const EIniFileException& e) {
        // The path stands first, exactly as it was passed in, followed by the Japanese for "cannot
        // write to".
        EXPECT_STREQ(e.what(), "/proc/self/karvo/karvo.INI に書き込めません");
    }
}

// Lowers the file size limit, so that writing fails even for root, and raises it again after.
class FileSizeLimit {
public:
    // Holds for the whole process, so an object of this class should live only around the write
    // under test.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // Exceeding the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
        // the write fail with an error instead. This has to come before the limit is lowered.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit changes. The hard one stays, because without privileges a lowered
        // hard limit could not be raised again.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        // Comes after the limit is back, so that no write meets the low limit with the signal
        // active again.
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_ {};
    void (*previous_)(int) = nullptr;
};

TEST_F(SettingsFileTest, FailedWriteLeavesTheOldFileWhole)
{
    // 38 bytes, which fit the limit of 64 below.
    const std::string old = kTab + "0=/old\r\n; comment\r\n";
    Put(old);
    Window w;
    w.boxes[0] = FakeComboBox({u"/new"});
    {
        // The new content cannot fit: the added empty keys alone take 66 bytes, nine lines of 4
        // and six of 5. The inner block lifts the limit before the checks that follow.
        FileSizeLimit limit(64);
        try {
            SaveSettings(path_, w.Controls());
            // Unlike FAIL, this does not return, so the state of the old file is still checked.
            ADD_FAILURE() << "no exception";
        } catch (const EIniFileException& e) {
            EXPECT_EQ(std::string(e.what()), path_ + " に書き込めません");
        }
    }
    EXPECT_EQ(Get(), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 1); // no temporary file left
}

// ---- where the file lives ----

struct PathCase {
    std::string program;
    std::string ini;
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay beside
// PathCase.
void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.program;
}

class IniBesideProgram : public ::testing::TestWithParam<PathCase> {};

TEST_P(IniBesideProgram, ReplacesTheExtension)
{
    EXPECT_EQ(IniPathBesideProgram(GetParam().program), GetParam().ini);
}

// Only the last dot of the last path component counts: karvo.tar.gz becomes karvo.tar.INI, and the
// dot in /opt/karvo.d/karvo is left alone. A leading dot counts too, so .karvo becomes .INI,
// whereas std::filesystem would see no extension there.
INSTANTIATE_TEST_SUITE_P(Cases, IniBesideProgram,
                         ::testing::Values(PathCase {"/usr/bin/karvo", "/usr/bin/karvo.INI"},
                                           PathCase {"/opt/karvo.d/karvo", "/opt/karvo.d/karvo.INI"},
                                           PathCase {"/opt/a.b/c.d/karvo", "/opt/a.b/c.d/karvo.INI"},
                                           PathCase {"/opt/app/karvo.exe", "/opt/app/karvo.INI"},
                                           PathCase {"/opt/app/Karvo.Exe", "/opt/app/Karvo.INI"},
                                           PathCase {"/opt/app/karvo.tar.gz", "/opt/app/karvo.tar.INI"},
                                           PathCase {"/opt/app/karvo.", "/opt/app/karvo.INI"},
                                           PathCase {"/opt/app/.karvo", "/opt/app/.INI"},
                                           PathCase {"karvo", "karvo.INI"}, PathCase {"./karvo", "./karvo.INI"}));

struct LocationCase {
    const char* what;
    std::string program; // "{dir}" stands for the test's folder
    // This and the next two are the probe's scripted answers; no such file or folder has to exist.
    bool iniExists;
    bool iniWritable;
    bool folderWritable;
    // No value means the variable is unset, which is a different case from set but empty.
    std::optional<std::string> xdgConfigHome;
    std::string expected;
};

void PrintTo(const LocationCase& c, std::ostream* os)
{
    *os << c.what;
}

// Keeps the environment the location depends on, and gives HOME a folder of the test's own.
class SettingsEnvTest : public SettingsFileTest {
protected:
    void SetUp() override
    {
        // Has to run first, since HOME is placed inside the folder it creates.
        SettingsFileTest::SetUp();
        for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            // The value is copied because a later setenv may invalidate the pointer from getenv.
            // Without a value the variable was unset, and TearDown unsets it again.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("HOME", (dir_ + "/home").c_str(), 1);
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
        SettingsFileTest::TearDown();
    }

    // The names are pointers to string literals, so they stay valid until TearDown.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

class SettingsLocation : public SettingsEnvTest, public ::testing::WithParamInterface<LocationCase> {
protected:
    // Replaces the first "{dir}" only, five characters long; text without it comes back unchanged.
    std::string Expand(std::string s) const
    {
        if (const auto at = s.find("{dir}"); at != std::string::npos)
            s.replace(at, 5, dir_);
        return s;
    }
};

TEST_P(SettingsLocation, BesideTheProgramOrInTheUsersConfiguration)
{
    const LocationCase& c = GetParam();
    if (c.xdgConfigHome)
        ::setenv("XDG_CONFIG_HOME", Expand(*c.xdgConfigHome).c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    const std::string program = Expand(c.program);
    const std::string beside = IniPathBesideProgram(program);
    const std::string folder = fs::path(program).parent_path().string();
    std::vector<std::string> asked; // every question, in order, with what it was about
    // The answers stand in the order exists, canWrite, canCreateFileIn. The lambdas refer to
    // locals of this test, so the probe must not outlive it.
    const SettingsLocationProbe probe {
        [&](const std::string& file) {
            asked.push_back("exists " + file);
            return c.iniExists;
        },
        [&](const std::string& file) {
            asked.push_back("canWrite " + file);
            return c.iniWritable;
        },
        [&](const std::string& f) {
            asked.push_back("canCreateFileIn " + f);
            return c.folderWritable;
        },
    };
    const SettingsFileChoice where = ChooseSettingsFile(program, probe);
    EXPECT_EQ(where.path, Expand(c.expected));
    EXPECT_EQ(SettingsFilePath(program, probe), where.path);
    // A file beside the program that is left alone is said once, with where the settings go.
    EXPECT_EQ(where.notice,
              c.iniExists && where.path != beside
                  ? "\"" + beside + "\" は設定ファイルとして使えません。設定は \"" + where.path + "\" に保存します"
                  : "");
    EXPECT_EQ(where.leftAlone, where.notice.empty() ? "" : beside);
    // Fatal, because front() on an empty vector is undefined.
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), "exists " + beside);
    // The per-user place is never asked about; it is taken without a trial. The space before the
    // path makes the whole path match, not just its tail.
    for (const std::string& question : asked)
        EXPECT_TRUE(question.ends_with(" " + beside) || question == "canCreateFileIn " + folder) << question;
}

// Cases under /usr, /opt and such never touch those folders: every answer comes from the probe.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsLocation,
    ::testing::Values(
        LocationCase {"PortableWritableFolder", "{dir}/karvo", false, false, true, "{dir}/cfg", "{dir}/karvo.INI"},
        LocationCase {"PortableUnwritableFolder", "{dir}/karvo", false, false, false, "{dir}/cfg",
                      "{dir}/cfg/karvo/karvo.INI"},
        LocationCase {"WritableFileInWritableFolder", "{dir}/karvo", true, true, true, "{dir}/cfg", "{dir}/karvo.INI"},
        // It could only be rewritten in place, never replaced in one step.
        LocationCase {"WritableFileInUnwritableFolder", "{dir}/karvo", true, true, false, "{dir}/cfg",
                      "{dir}/cfg/karvo/karvo.INI"},
        LocationCase {"ReadOnlyFileInWritableFolder", "{dir}/karvo", true, false, true, "{dir}/cfg",
                      "{dir}/cfg/karvo/karvo.INI"},
        LocationCase {"InstalledInUsrBin", "/usr/bin/karvo", false, false, true, "{dir}/cfg",
                      "{dir}/cfg/karvo/karvo.INI"},
        LocationCase {"InstalledInUsrLocal", "/usr/local/bin/karvo", false, false, true, "{dir}/cfg",
                      "{dir}/cfg/karvo/karvo.INI"},
        LocationCase {"InstalledInOpt", "/opt/karvo/karvo", false, false, true, "{dir}/cfg",
                      "{dir}/cfg/karvo/karvo.INI"},
        LocationCase {"InstalledInBin", "/bin/karvo", false, false, true, "{dir}/cfg", "{dir}/cfg/karvo/karvo.INI"},
        LocationCase {"InstalledWithWritableFileThere", "/usr/bin/karvo", true, true, true, "{dir}/cfg",
                      "/usr/bin/karvo.INI"},
        LocationCase {"InstalledWithWritableFileInUnwritableFolder", "/usr/bin/karvo", true, true, false, "{dir}/cfg",
                      "{dir}/cfg/karvo/karvo.INI"},
        LocationCase {"InstalledWithReadOnlyFileThere", "/usr/bin/karvo", true, false, true, "{dir}/cfg",
                      "{dir}/cfg/karvo/karvo.INI"},
        LocationCase {"OnlyWholeFolderNamesArePrefixes", "/usr2/optical/karvo", false, false, true, "{dir}/cfg",
                      "/usr2/optical/karvo.INI"},
        LocationCase {"SystemNamesDeeperDown", "{dir}/usr/bin/karvo", false, false, true, "{dir}/cfg",
                      "{dir}/usr/bin/karvo.INI"},
        LocationCase {"ExtensionReplaced", "{dir}/karvo.bin", false, false, false, "{dir}/cfg",
                      "{dir}/cfg/karvo/karvo.INI"},
        LocationCase {"NoXdgConfigHome", "{dir}/karvo", false, false, false, std::nullopt,
                      "{dir}/home/.config/karvo/karvo.INI"},
        LocationCase {"EmptyXdgConfigHome", "{dir}/karvo", false, false, false, "",
                      "{dir}/home/.config/karvo/karvo.INI"},
        LocationCase {"RelativeXdgConfigHome", "{dir}/karvo", false, false, false, "cfg",
                      "{dir}/home/.config/karvo/karvo.INI"}),
    [](const ::testing::TestParamInfo<LocationCase>& info) { return std::string(info.param.what); });

TEST_F(SettingsEnvTest, WritableFolderIsFoundByTrying)
{
    ::setenv("XDG_CONFIG_HOME", (dir_ + "/cfg").c_str(), 1);
    EXPECT_EQ(SettingsFilePath(dir_ + "/karvo"), dir_ + "/karvo.INI");
    // This also shows that choosing a path creates neither the cfg nor the home folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 0); // the trial leaves nothing
    // /proc takes no new file even from root, which permission bits would not tell.
    EXPECT_EQ(SettingsFilePath("/proc/self/karvo"), dir_ + "/cfg/karvo/karvo.INI");
    // A missing program folder is not created either; it counts as one that takes no files.
    EXPECT_EQ(SettingsFilePath(dir_ + "/missing/karvo"), dir_ + "/cfg/karvo/karvo.INI");
}

TEST_F(SettingsEnvTest, ExistingFileIsFoundAndJudgedAsTheSaveWouldJudgeIt)
{
    ::setenv("XDG_CONFIG_HOME", (dir_ + "/cfg").c_str(), 1);
    // An empty file is enough, since being there is what counts.
    Put("");
    const SettingsLocationProbe probe = RealSettingsLocationProbe();
    EXPECT_TRUE(probe.exists(path_));
    EXPECT_FALSE(probe.exists(dir_ + "/other.INI"));
    EXPECT_EQ(SettingsFilePath(dir_ + "/karvo"), path_);

    // Read-only: an ordinary user may not save it, root may; the probe must say the same.
    fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // What a real save does is the reference, so the test holds whichever user runs it.
    bool saved = true;
    try {
        Window w;
        SaveSettings(path_, w.Controls());
    } catch (const EIniFileException&) {
        saved = false;
    }
    EXPECT_EQ(probe.canWrite(path_), saved);
    EXPECT_EQ(SettingsFilePath(dir_ + "/karvo"), saved ? path_ : dir_ + "/cfg/karvo/karvo.INI");
}

TEST_F(SettingsEnvTest, FirstWriteMakesTheConfigurationFolder)
{
    ::setenv("XDG_CONFIG_HOME", (dir_ + "/cfg").c_str(), 1);
    const std::string path = SettingsFilePath("/proc/self/karvo");
    Window w;
    w.groups[0].SetItemIndex(3);
    // Neither cfg nor cfg/karvo exists yet, so the save has to make both levels.
    SaveSettings(path, w.Controls());
    Window again;
    LoadSettings(path, again.Controls());
    // 3 differs from the -1 of a fresh window and the 0 of a missing file, so it can only come
    // from the saved one.
    EXPECT_EQ(again.groups[0].ItemIndex(), 3);
}

// Whatever the file beside the program is, if not a regular file of its own name that can be
// replaced in one step, it is left as it is: the per-user file serves, the user is told once, a
// save of that name is refused at once (never blocked, never written through), and reading it
// gives the defaults.
TEST_F(SettingsEnvTest, OnlyARegularFileThatCanBeReplacedIsUsed)
{
    ::setenv("XDG_CONFIG_HOME", (dir_ + "/cfg").c_str(), 1);
    const std::string perUser = dir_ + "/cfg/karvo/karvo.INI";
    const std::string history = "[FileNameReadTab]\r\n0=/kept\r\n";
    struct Case {
        const char* what;
        // Returns void because ASSERT_EQ leaves its function with a plain return.
        std::function<void()> make; // puts something at path_
        std::string left;           // what is then to be found behind path_, unchanged after all
        int read;                   // the names reading it gives
    };
    // The history stands at the front, within the limit, so its one name is still read. Each line
    // adds 1003 bytes until the size first passes the limit.
    std::string big = history;
    while (big.size() <= kIniFileReadLimit)
        big += ";" + std::string(1000, 'x') + "\r\n";
    // The link to a file gives 0 names although its target holds /kept: links are not followed
    // even for reading.
    const Case cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0); }, "", 0},
        {"link to a file",
         [&] {
             std::ofstream(dir_ + "/shadow", std::ios::binary) << history;
             fs::create_symlink(dir_ + "/shadow", path_);
         },
         history, 0},
        {"link to an endless device", [&] { fs::create_symlink("/dev/zero", path_); }, "", 0},
        // Read as far as the limit goes, as any file is.
        {"file beyond the reading limit", [&] { Put(big); }, big, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_ + "/cfg");
        c.make();
        // Runs in the test process itself, outside the time limit below, so choosing must not
        // block on the FIFO either.
        const SettingsFileChoice where = ChooseSettingsFile(dir_ + "/karvo");
        EXPECT_EQ(where.path, perUser);
        EXPECT_FALSE(where.notice.empty());
        // In a child: a save that waited on the FIFO would hold the test, and is ended after a minute.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child reports only through its exit status, as a failed EXPECT in it would not reach
        // the parent. It leaves with _exit so that it does not run the rest of the tests or delete
        // the shared folder.
        if (pid == 0) {
            Window w;
            w.boxes[0].AddItem(u"/new");
            bool refused = false;
            try {
                SaveSettings(path_, w.Controls());
            } catch (const EIniFileException& e) {
                refused = std::string(e.what()) == path_ + " に書き込めません";
            }
            Window read;
            LoadSettings(path_, read.Controls());
            ::_exit(refused && read.boxes[0].ItemCount() == c.read ? 0 : 1);
        }
        int status = 0;
        // 6000 waits of 10 ms make the minute. The loop ends early once the child has been
        // collected.
        for (int tick = 0; tick < 6000 && ::waitpid(pid, &status, WNOHANG) != pid; ++tick)
            ::usleep(10000);
        // 0 means the child is still running. One already collected gives -1 here, so no signal
        // goes to a process id that is no longer ours.
        if (::waitpid(pid, &status, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // Follows links, so the linked file's target is compared as well. The FIFO and the device
        // are skipped, since Get would wait on the one and never finish the other.
        if (fs::is_regular_file(path_)) {
            // EXPECT_TRUE keeps a mismatch from printing the whole big file.
            EXPECT_TRUE(Get() == c.left);
        }
        // Removes a link and not its target, and frees the name: mkfifo and create_symlink fail if
        // it is taken.
        fs::remove(path_);
    }
}

// A file whose folder takes no new files cannot be replaced in one step: it is not rewritten in
// place either, but left as it was. As another user, since root writes in any folder.
TEST_F(SettingsEnvTest, AFileInAFolderWithoutNewNamesIsNeverRewrittenInPlace)
{
    // mkdtemp makes the folder accessible to its owner alone; the child, as another user, has to
    // get through it.
    fs::permissions(dir_, static_cast<fs::perms>(0755));
    const std::string folder = dir_ + "/locked";
    fs::create_directory(folder);
    const std::string file = folder + "/karvo.INI";
    std::ofstream(file, std::ios::binary) << "[Sort]\r\nIndex=1\r\n";
    // The child's user owns the file and may write to it, so only the folder stands in the way.
    // Giving a file to another user takes root's rights; without them the test ends here.
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    fs::permissions(folder, static_cast<fs::perms>(0555));
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group has to change first, because after setuid the process may no longer do it.
        // Exit status 2 keeps this failure apart from a wrong result, which gives 1.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ::setenv("XDG_CONFIG_HOME", (dir_ + "/cfg-other").c_str(), 1);
        const bool elsewhere = ChooseSettingsFile(folder + "/karvo").path != file;
        Window w;
        bool refused = false;
        try {
            SaveSettings(file, w.Controls());
        } catch (const EIniFileException&) {
            refused = true;
        }
        ::_exit(elsewhere && refused ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << WEXITSTATUS(status);
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // The same inode shows that the file was not replaced, and the unchanged time that it was not
    // written to, even with equal bytes.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[Sort]\r\nIndex=1\r\n");
    // Makes the folder writable again so that TearDown can empty it without relying on root's
    // rights.
    fs::permissions(folder, static_cast<fs::perms>(0755));
}

TEST(ProgramFile, IsThisProgram)
{
    const std::string self = ProgramFilePath();
    // This is the name of the built test program, so renaming the build target means changing it
    // here.
    EXPECT_EQ(fs::path(self).filename(), "settings_test_settings_file");
    EXPECT_TRUE(fs::path(self).is_absolute());
}

} // namespace
} // namespace karvo
