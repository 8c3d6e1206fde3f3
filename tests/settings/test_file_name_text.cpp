// File names as bytes: every name survives the trip through text, the shown form and the
// settings file, and a well-formed name is its own text everywhere, written as it always was.

#include "settings/FileNameText.h"
#include "settings/StoredFileName.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace karvo {
namespace {

struct NameCase {
    const char* label;
    std::string bytes;
    std::u16string shown; // empty: shown as the plain text of the bytes
};

std::ostream& operator<<(std::ostream& os, const NameCase& c)
{
    return os << c.label;
}

// Every byte 80..FF, each between two ASCII letters and so never part of a sequence.
std::string EveryHighByte()
{
    std::string bytes = "/d/";
    for (int b = 0x80; b <= 0xFF; ++b) {
        bytes += static_cast<char>(b);
        bytes += 'a';
    }
    return bytes;
}

std::u16string EveryHighByteShown()
{
    std::u16string shown = u"/d/";
    const char16_t hex[] = u"0123456789abcdef";
    for (int b = 0x80; b <= 0xFF; ++b) {
        shown += u"\\x";
        shown += hex[b >> 4];
        shown += hex[b & 0xF];
        shown += u'a';
    }
    return shown;
}

std::u16string Hex(const std::string& bytes)
{
    const char16_t hex[] = u"0123456789abcdef";
    std::u16string text;
    for (const char b : bytes) {
        text += hex[static_cast<unsigned char>(b) >> 4];
        text += hex[static_cast<unsigned char>(b) & 0xF];
    }
    return text;
}

const NameCase kNames[] = {
    {"ascii", "/home/u/words.txt", u""},
    {"japanese UTF-8", "/home/u/\xE8\xBE\x9E\xE6\x9B\xB8.txt", u""},
    {"beyond the BMP", "/d/\xF0\x9F\x98\x80", u""},
    {"a backslash and \\x text in a well-formed name", "/d/a\\x82\\b", u""},
    {"Shift-JIS bytes", "/d/\x82\xA0.txt", u"/d/\\x82\\xa0.txt"},
    {"every byte 80..FF", EveryHighByte(), EveryHighByteShown()},
    {"a cut UTF-8 sequence", "/d/\xE3\x81", u"/d/\\xe3\\x81"},
    {"an encoded surrogate", "/d/\xED\xA0\x80", u"/d/\\xed\\xa0\\x80"},
    {"an overlong slash", "/d/\xC0\xAF", u"/d/\\xc0\\xaf"},
    {"UTF-8 beside a stray byte", "/d/\xE3\x81\x82\x82", u"/d/あ\\x82"},
    {"a backslash in a name with a stray byte", "/d/a\\b\xFF", u"/d/a\\\\b\\xff"},
};

class FileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNames, ComeBackByteForByte)
{
    const NameCase& c = GetParam();
    const std::u16string text = FileNameText(c.bytes);
    EXPECT_EQ(FileNameBytes(text), c.bytes);
    const bool raw = !c.shown.empty();
    EXPECT_EQ(HasRawBytes(text), raw);
    const std::u16string shown = ShownFileName(text);
    if (raw)
        EXPECT_EQ(shown, c.shown);
    else
        EXPECT_EQ(shown, text); // a well-formed name is shown, typed and stored as itself
    // What the user sees can be typed back.
    EXPECT_EQ(FileNameBytes(FileNameFromShown(shown)), c.bytes);

    // The settings file: a well-formed name is written as it always was, with no other key.
    IniFile ini;
    WriteStoredFileName(ini, u"FileNameReadCode", u"0", text);
    EXPECT_EQ(ini.ReadString(u"FileNameReadCode", u"0", u""), shown);
    EXPECT_EQ(ini.ReadString(u"FileNameReadCode", u"0.bytes", u"<none>"), raw ? Hex(c.bytes) : u"<none>");
    const IniFile back = IniFile::FromBytes(ini.ToBytes());
    EXPECT_EQ(FileNameBytes(ReadStoredFileName(back, u"FileNameReadCode", u"0")), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, FileNames, ::testing::ValuesIn(kNames));

// Typed text that only looks like an escape, or escapes that make well-formed UTF-8, is the
// name as typed: only the exact shown form of a name with raw bytes reads back as bytes.
TEST(ShownFileName, OnlyItsExactFormReadsBackAsBytes)
{
    EXPECT_EQ(FileNameFromShown(u"C:\\x41"), u"C:\\x41");
    EXPECT_EQ(FileNameFromShown(u"/d/\\xe3\\x81\\x82"), u"/d/\\xe3\\x81\\x82");
    EXPECT_EQ(FileNameFromShown(u"/d/\\x82\\b"), u"/d/\\x82\\b"); // a lone backslash: not a shown form
    EXPECT_EQ(FileNameFromShown(u"/d/\\X82"), u"/d/\\X82");
    EXPECT_EQ(FileNameBytes(FileNameFromShown(u"/d/\\x82\\\\b")), "/d/\x82\\b");
}

// A value edited by hand (or rewritten by an older program) wins over the bytes kept beside it,
// and a well-formed name written over one with raw bytes leaves no bytes to be taken back.
TEST(StoredFileName, TheShownFormMustStillMatchItsBytes)
{
    IniFile ini;
    WriteStoredFileName(ini, u"S", u"3", FileNameText("/d/\x82\xA0"));
    ini.WriteString(u"S", u"3", u"/d/edited.txt");
    EXPECT_EQ(ReadStoredFileName(ini, u"S", u"3"), u"/d/edited.txt");

    WriteStoredFileName(ini, u"S", u"4", FileNameText("/d/\x82\xA0"));
    EXPECT_EQ(ini.ReadString(u"S", u"4.bytes", u""), u"2f642f82a0");
    WriteStoredFileName(ini, u"S", u"4", u"/d/\\x82\\xa0");
    EXPECT_EQ(ini.ReadString(u"S", u"4.bytes", u"<none>"), u"");
    EXPECT_EQ(ReadStoredFileName(ini, u"S", u"4"), u"/d/\\x82\\xa0");

    ini.WriteString(u"S", u"5", u"/d/\\x82");
    ini.WriteString(u"S", u"5.bytes", u"2f642f8"); // cut short
    EXPECT_EQ(ReadStoredFileName(ini, u"S", u"5"), u"/d/\\x82");
}

// Messages that name such a file stay readable.
TEST(ReadableText, EscapesOnlyWhatIsNotUtf8)
{
    EXPECT_EQ(ReadableText("ファイル \"/d/\x82\xA0\" が見つかりません"),
              u"ファイル \"/d/\\x82\\xa0\" が見つかりません");
    EXPECT_EQ(ReadableText("C:\\x"), u"C:\\x");
}

} // namespace
} // namespace karvo
