// Code page 50220 as Windows writes and reads it, on top of the 932 table; and 50221 and 50222,
// which write half-width katakana otherwise.

#include "engine/charset/JisRowCell.h"
#include "engine/codec/CodePages.h"
#include "engine/codec/Codec.h"
#include "engine/codec/Cp932.h"
#include "engine/codec/Jis50220.h"
#include "engine/convert/CodeConversion.h"
#include "engine/convert/StraightWays.h"
#include "tests/reference/ReferenceCodecs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace karvo {
namespace {

using namespace std::string_literals;

// The escapes the encoder writes, to be spliced into byte literals.
#define TO_JIS "\x1B$B"
#define TO_ASCII "\x1B(B"

// Every code of the 932 decode table with the character it gives (pairs with 00 left out).
std::vector<std::pair<std::string, char16_t>> Cp932Characters()
{
    std::ifstream in(std::string(KARVO_TEST_DATA_DIR) + "/cp932-decode.tsv");
    EXPECT_TRUE(in);
    std::vector<std::pair<std::string, char16_t>> characters;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string key, unit, more;
        fields >> key >> unit;
        if (fields >> more)
            continue; // lead byte + 00: two characters
        std::string bytes;
        for (std::size_t i = 0; i < key.size(); i += 2)
            bytes += static_cast<char>(std::stoi(key.substr(i, 2), nullptr, 16));
        characters.emplace_back(bytes, static_cast<char16_t>(std::stoi(unit, nullptr, 16)));
    }
    return characters;
}

// The full-width form the JIS encoder writes for a half-width katakana, read back.
char16_t FullWidth(char16_t c)
{
    static const std::u16string half = u"｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝﾞﾟ";
    static const std::u16string full = u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌ"
                                       u"ネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
    const auto at = half.find(c);
    return at == std::u16string::npos ? c : full[at];
}

// Every character that 932 can decode comes back from a trip through 50220, the same character
// (an IBM extension code travels as its NEC twin, which reads as the same character), with two
// exceptions: half-width katakana come back full-width, and the control characters SO and SI,
// written as they are, are read back as the shifts they are in JIS and vanish.
TEST(Jis50220RoundTrip, EveryCp932CharacterComesBack)
{
    int checked = 0;
    for (const auto& [bytes, c] : Cp932Characters()) {
        if (c == u'\u30FB' && bytes != "\x81\x45")
            continue; // no character: a lone lead byte
        if (c == 0x0E || c == 0x0F)
            continue;
        const std::u16string text(1, c);
        const std::string jis = EncodeAll(CodePage::Jis, text);
        EXPECT_EQ(DecodeAll(CodePage::Jis, jis), std::u16string(1, FullWidth(c))) << testing::PrintToString(bytes);
        EXPECT_EQ(reference::EncodeJis50220(text), jis);
        ++checked;
    }
    EXPECT_GT(checked, 9600);
}

TEST(Jis50220RoundTrip, SoAndSiAreShiftsWhenReadBack)
{
    EXPECT_EQ(EncodeAll(CodePage::Jis, u"\x0E\x0F"), "\x0E\x0F");
    EXPECT_EQ(DecodeAll(CodePage::Jis, "\x0E\x0F"), u"");
}

TEST(Jis50220RoundTrip, AllCharactersInOneText)
{
    std::u16string text, expected;
    for (const auto& [bytes, c] : Cp932Characters()) {
        if ((c == u'\u30FB' && bytes != "\x81\x45") || c == 0x0E || c == 0x0F || c == 0x1B)
            continue;
        text += c;
        expected += FullWidth(c);
        if (text.size() % 40 == 0) {
            text += u"\r\n";
            expected += u"\r\n";
        }
    }
    const std::string jis = EncodeAll(CodePage::Jis, text);
    EXPECT_EQ(DecodeAll(CodePage::Jis, jis), expected);
    EXPECT_EQ(reference::DecodeJis50220(jis), expected);
}

struct EncodeCase {
    const char* name;
    std::u16string text;
    std::string bytes;
};

TEST(Jis50220Encode, BytesAsWindowsWritesThem)
{
    const EncodeCase cases[] = {
        {"empty text, no bytes", u"", ""},
        {"ASCII alone needs no escape", u"abc\r\n", "abc\r\n"},
        {"kanji", u"亜唖", TO_JIS "\x30\x21\x30\x22" TO_ASCII},
        {"back to ASCII for every single byte", u"aあb", "a" TO_JIS "\x24\x22" TO_ASCII "b"},
        {"back to ASCII before each line break", u"あ\r\nい\n",
         TO_JIS "\x24\x22" TO_ASCII "\r\n" TO_JIS "\x24\x24" TO_ASCII "\n"},
        {"a line break ends no ASCII text with an escape", u"a\r\nb", "a\r\nb"},
        {"half-width katakana become full-width, one for one", u"ｶﾞﾊﾟｰ｡",
         TO_JIS "\x25\x2B\x21\x2B\x25\x4F\x21\x2C\x21\x3C\x21\x23" TO_ASCII},
        {"half-width katakana inside kanji", u"亜ｱ", TO_JIS "\x30\x21\x25\x22" TO_ASCII},
        {"NEC row 13", u"Ⅰ㈱", TO_JIS "\x2D\x35\x2D\x6A" TO_ASCII},
        {"IBM extension written as its NEC-selected twin", u"ⅰ纊黑", TO_JIS "\x7C\x71\x79\x21\x7C\x6E" TO_ASCII},
        {"user-defined rows", u"\uE000\uE05E\uE757", TO_JIS "\x7F\x21\x80\x21\x92\x7E" TO_ASCII},
        {"single bytes 80 A0 FD-FF in ASCII mode", u"あ\u0080\uF8F0\uF8F1\uF8F2\uF8F3",
         TO_JIS "\x24\x22" TO_ASCII "\x80\xA0\xFD\xFE\xFF"},
        {"best fit, then \"?\"", u"¥«\u0100", "\\" TO_JIS "\x22\x63" TO_ASCII "?"},
        {"a surrogate pair is two \"?\"", u"あ😀", TO_JIS "\x24\x22" TO_ASCII "??"},
        {"U+0000 is written", std::u16string(u"\0あ", 2), "\0" TO_JIS "\x24\x22" TO_ASCII ""s},
    };
    for (const EncodeCase& c : cases) {
        EXPECT_EQ(EncodeAll(CodePage::Jis, c.text), c.bytes) << c.name;
        EXPECT_EQ(reference::EncodeJis50220(c.text), c.bytes) << c.name;
    }
}

// IBM extension codes become the twin of the same character: what 932 bytes FA4A (Ⅰ) read as is
// written as the JIS code of 8754.
TEST(Jis50220Encode, Cp932IbmCodesTravelAsTheirTwins)
{
    EXPECT_EQ(EncodeAll(CodePage::Jis, DecodeAll(CodePage::ShiftJis, "\xFA\x4A")), TO_JIS "\x2D\x35" TO_ASCII);
    EXPECT_EQ(EncodeAll(CodePage::Jis, DecodeAll(CodePage::ShiftJis, "\xFA\x58")), TO_JIS "\x2D\x6A" TO_ASCII);
    EXPECT_EQ(jis::ShiftJisCodeToRowCell(0x8754), 0x2D35);
    EXPECT_EQ(jis::ShiftJisCodeToRowCell(0x879A), 0x2D7A);
    EXPECT_EQ(jis::ShiftJisCodeToRowCell(0xF040), 0x7F21);
    EXPECT_EQ(jis::ShiftJisCodeToRowCell(0xF9FC), 0x927E);
    for (unsigned code = 0x8140; code <= 0xFCFC; ++code) {
        const unsigned trail = code & 0xFF;
        if ((code >> 8) >= 0xA0 && (code >> 8) < 0xE0)
            continue;
        if (trail < 0x40 || trail == 0x7F || trail > 0xFC)
            continue;
        const std::uint16_t jis = jis::ShiftJisCodeToRowCell(static_cast<std::uint16_t>(code));
        ASSERT_EQ(jis::RowCellToShiftJisCode(static_cast<std::uint8_t>(jis >> 8), static_cast<std::uint8_t>(jis)), code)
            << std::hex << code;
    }
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::u16string text;
};

TEST(Jis50220Decode, EveryEscapeAndShift)
{
    const DecodeCase cases[] = {
        {"empty", "", u""},
        {"ESC $ B and ESC ( B", "a\x1B$B\x30\x21\x1B(Bb", u"a亜b"},
        {"ESC $ @", "\x1B$@\x30\x21", u"亜"},
        {"ESC $ ( D reads JIS X 0208 all the same", "\x1B$(D\x30\x21", u"亜"},
        {"ESC ( J keeps ASCII bytes: no yen, no overline", "\x1B$B\x30\x21\x1B(J\\~", u"亜\\~"},
        {"ESC ( H is ASCII", "\x1B$B\x30\x21\x1B(Ha", u"亜a"},
        {"ESC ( I half-width katakana", "\x1B(I\x31\x5F\x21\x1B(Ba", u"ｱﾟ｡a"},
        {"ESC & @ is ignored", "\x1B&@\x1B$B\x30\x21", u"亜"},
        {"SO and SI",
         "a\x0E\x31\x0F"
         "b",
         u"aｱb"},
        {"SO inside double-byte mode, SI back to it", "\x1B$B\x0E\x31\x0F\x30\x21", u"ｱ亜"},
        {"an escape ends SO", "\x0E\x1B$B\x30\x21", u"亜"},
        {"NEC-selected rows", "\x1B$B\x79\x21\x7C\x71", u"纊ⅰ"},
        {"user-defined rows", "\x1B$B\x7F\x21\x92\x7E", u"\uE000\uE757"},
        {"row 0x2A gives half-width katakana of its cell", "\x1B$B\x2A\x31\x2A\x5F\x2A\x60", u"ｱﾟ\u30FB"},
        {"a code that maps to nothing", "\x1B$B\x2F\x21\x22\x2F", u"\u30FB\u30FB"},
        {"a byte outside the rows pairs all the same", "\x1B$B\x21\x20\x93\x21\x30\x21", u"\u30FB\u30FB亜"},
        {"lone last byte", "\x1B$B\x30", u"\u30FB"},
        {"lone byte before an escape", "\x1B$B\x30\x1B(Ba", u"\u30FBa"},
        {"CR LF in double-byte mode is a line break and the mode stays", "\x1B$B\x30\x21\r\n\x30\x22\n\x30\x21",
         u"亜\r\n唖\n亜"},
        {"lone byte before a line break", "\x1B$B\x30\r\n\x30\x21", u"\u30FB\r\n亜"},
        {"outside double-byte mode, A1-DF are half-width katakana", "\xB1\xDF", u"ｱﾟ"},
        {"outside double-byte mode, other high bytes as 932 reads them alone", "\x80\xA0\xFD\xFE\xFF\x81\x40",
         u"\u0080\uF8F0\uF8F1\uF8F2\uF8F3\u30FB@"},
        {"unknown escape in ASCII mode passes through", "\x1B(Za", u"\x1B(Za"},
        {"ESC ESC", "\x1B\x1B$B\x30\x21", u"\x1B亜"},
        {"escape cut off at the end", "a\x1B$(", u"a\x1B$("},
        {"ESC alone at the end", "a\x1B", u"a\x1B"},
        {"escape cut off in double-byte mode: its bytes pair", "\x1B$B\x1B$", u"\x1B\u30FB"},
        {"U+0000 is a character", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"ESC alone at the end of double-byte text makes no character", "\x1B$B\x30\x21\x1B", u"亜\u30FB"},
        {"ESC alone at the end after SO in double-byte text stands for itself", "\x1B$B\x0E\x1B", u"\x1B"},
        {"ESC alone at the end after a lone byte", "\x1B$B\x30\x1B", u"\u30FB\u30FB"},
        {"60-7E in katakana mode make no character; 20 and 7F stay ASCII", "\x1B(I\x5F\x60\x7E\x20\x7F",
         u"ﾟ\u30FB\u30FB \x7F"},
        {"60-7E after SO make no character either",
         "\x0E\x60\x0F"
         "a",
         u"\u30FBa"},
    };
    for (const DecodeCase& c : cases) {
        EXPECT_EQ(DecodeAll(CodePage::Jis, c.bytes), c.text) << c.name;
        EXPECT_EQ(reference::DecodeJis50220(c.bytes), c.text) << c.name;
    }
}

// Each U+30FB that stands for bytes making no character is noted as malformed input where it
// stands in the output; an ESC that more input may follow is judged only at the true end.
TEST(Jis50220Decode, MalformedInputIsNotedWhereItsReplacementStands)
{
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::int64_t> positions;
    } cases[] = {
        {"ESC alone at the end of double-byte text", "\x1B$B\x30\x21\x1B", {1}},
        {"ESC that begins an escape at the end of the piece", "\x1B$B\x30\x21\x1B(Ba", {}},
        {"60-7E in katakana mode", "\x1B(I\x31\x60\x7E\x1B(B\x60", {1, 2}},
        {"a 932 lead byte alone and a lone JIS byte", "\x81\x1B$B\x30", {0, 1}},
    };
    for (const auto& c : cases) {
        for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            LossLog log;
            Jis50220Decoder decoder;
            decoder.SetLossLog(&log);
            std::u16string text;
            decoder.Decode(std::string_view(c.bytes).substr(0, cut), false, text);
            log.SetBase(static_cast<std::int64_t>(text.size()));
            decoder.Decode(std::string_view(c.bytes).substr(cut), true, text);
            EXPECT_EQ(text, DecodeAll(CodePage::Jis, c.bytes)) << c.name << ", cut at " << cut;
            std::vector<std::int64_t> positions;
            for (const LossEvent& event : log.events) {
                EXPECT_EQ(event.kind, LossKind::Malformed) << c.name;
                EXPECT_EQ(text.at(static_cast<std::size_t>(event.position)), u'\u30FB') << c.name;
                positions.push_back(event.position);
            }
            EXPECT_EQ(positions, c.positions) << c.name << ", cut at " << cut;
            EXPECT_EQ(log.counts[static_cast<int>(LossKind::Malformed)], c.positions.size()) << c.name;
        }
    }
}

TEST(Jis50220Decode, UnknownEscapeInDoubleByteModeIsReadInThatMode)
{
    const std::string bytes = "\x1B$B\x1B(Z\x30\x21";
    EXPECT_EQ(DecodeAll(CodePage::Jis, bytes),
              std::u16string(u"\x1B").append(DecodeAll(CodePage::Jis, "\x1B$B(Z\x30\x21")));
    EXPECT_EQ(DecodeAll(CodePage::Jis, bytes).size(), 3u);
}

// Random JIS built from escapes, codes, line breaks and stray bytes.
std::string RandomJis(std::mt19937& rng, std::size_t length)
{
    // With the line end that the encoders write between lines of kanji.
    static const char* const pieces[] = {"\x1B$B",  "\x1B(B", "\x1B(J", "\x1B(I", "\x1B$@",
                                         "\x1B$(D", "\x1B&@", "\x1B(",  "\x1B$",  "\x1B",
                                         "\x0E",    "\x0F",   "\r\n",   "\n",     "\x1B(B\r\n\x1B$B"};
    std::string bytes;
    while (bytes.size() < length) {
        switch (rng() % 6) {
        case 0: bytes += pieces[rng() % std::size(pieces)]; break;
        case 1: bytes += static_cast<char>(rng() % 0x100); break;
        case 2: bytes += static_cast<char>(0x20 + rng() % 0x60); break;
        default:
            bytes += static_cast<char>(0x21 + rng() % 0x72);
            bytes += static_cast<char>(0x21 + rng() % 0x5E);
            break;
        }
    }
    return bytes;
}

std::u16string RandomText(std::mt19937& rng, std::size_t length)
{
    std::u16string text;
    while (text.size() < length) {
        switch (rng() % 6) {
        case 0: text += static_cast<char16_t>(rng() % 0x80); break;
        case 1: text += static_cast<char16_t>(rng() % 0x10000); break;
        case 2: text += static_cast<char16_t>(0xFF61 + rng() % 0x3F); break;
        case 3: text += static_cast<char16_t>(0x3041 + rng() % 0xBA); break;
        case 4: text += static_cast<char16_t>(0xE000 + rng() % 0x800); break;
        default: text += static_cast<char16_t>(0x4E00 + rng() % 0x5200); break;
        }
    }
    return text;
}

TEST(Jis50220FastPath, EqualsTheReferenceOnRandomInput)
{
    std::mt19937 rng(50220);
    for (int round = 0; round < 500; ++round) {
        const std::string bytes = RandomJis(rng, rng() % 1500);
        EXPECT_EQ(DecodeAll(CodePage::Jis, bytes), reference::DecodeJis50220(bytes)) << testing::PrintToString(bytes);
        const std::u16string text = RandomText(rng, rng() % 1500);
        EXPECT_EQ(EncodeAll(CodePage::Jis, text), reference::EncodeJis50220(text));
    }
}

// What the JIS encoder writes reads back as what 932 makes of the same text, half-width
// katakana aside (and SO, SI and ESC, which JIS reads as controls).
TEST(Jis50220FastPath, EncodedTextReadsBackAs932ReadsIt)
{
    std::mt19937 rng(5022);
    for (int round = 0; round < 300; ++round) {
        std::u16string text = RandomText(rng, rng() % 1500);
        std::erase_if(text, [](char16_t c) { return c == 0x0E || c == 0x0F || c == 0x1B; });
        std::u16string expected = DecodeAll(CodePage::ShiftJis, EncodeAll(CodePage::ShiftJis, text));
        for (char16_t& c : expected)
            c = FullWidth(c);
        EXPECT_EQ(DecodeAll(CodePage::Jis, EncodeAll(CodePage::Jis, text)), expected);
    }
}

// ---- 50221 and 50222 ----------------------------------------------------------------------------

std::string Hex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

std::u16string Units(const std::string& list)
{
    std::u16string units;
    std::istringstream words(list);
    for (std::string word; words >> word;)
        units += static_cast<char16_t>(std::stoi(word, nullptr, 16));
    return units;
}

// The platform's measurements of the three: Part 1 each code unit they write differently, Part 2
// mixed strings, both as a text and its bytes by 50220, 50221, 50222; Part 3 bytes and the text
// each reads them as.
struct VariantRow {
    int part;
    std::u16string text;
    std::string bytes[3];   // Parts 1 and 2
    std::string input;      // Part 3
    std::u16string read[3]; // Part 3
};

const CodePage kVariants[3] = {CodePage::Jis, CodePage::JisKanaByEscape, CodePage::JisKanaByShift};

std::vector<VariantRow> VariantRows()
{
    std::ifstream in(std::string(KARVO_TEST_DATA_DIR) + "/iso2022jp-variants.tsv");
    EXPECT_TRUE(in);
    std::vector<VariantRow> rows;
    int part = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("# Part "))
            part = line[7] - '0';
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');)
            fields.push_back(cell);
        EXPECT_EQ(fields.size(), 4u) << line;
        if (fields.size() != 4)
            continue;
        VariantRow row {part, {}, {}, {}, {}};
        if (part == 3) {
            row.input = Hex(fields[0]);
            for (int i = 0; i < 3; ++i)
                row.read[i] = Units(fields[i + 1]);
        } else {
            row.text = Units(fields[0]);
            for (int i = 0; i < 3; ++i)
                row.bytes[i] = Hex(fields[i + 1]);
        }
        rows.push_back(row);
    }
    return rows;
}

// Every row, written whole and a unit at a time, by the codec and by the reference; and what any
// of the three writes, each of them reads back: the text itself, or with 50220 its half-width
// katakana full-width.
TEST(JisVariants, WriteAndReadEveryMeasuredRow)
{
    const std::vector<VariantRow> rows = VariantRows();
    ASSERT_EQ(std::count_if(rows.begin(), rows.end(), [](const VariantRow& r) { return r.part == 1; }), 63);
    ASSERT_GT(std::count_if(rows.begin(), rows.end(), [](const VariantRow& r) { return r.part == 2; }), 10);
    ASSERT_GT(std::count_if(rows.begin(), rows.end(), [](const VariantRow& r) { return r.part == 3; }), 2);
    const auto references = {&reference::EncodeJis50220, &reference::EncodeJis50221, &reference::EncodeJis50222};
    for (const VariantRow& row : rows) {
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::to_string(static_cast<int>(kVariants[i])) + " " +
                         testing::PrintToString(row.part == 3 ? row.input : row.bytes[i]));
            if (row.part == 3) {
                EXPECT_EQ(DecodeAll(kVariants[i], row.input), row.read[i]);
                continue;
            }
            EXPECT_EQ(EncodeAll(kVariants[i], row.text), row.bytes[i]);
            EXPECT_EQ(references.begin()[i](row.text), row.bytes[i]);
            const auto encoder = MakeEncoder(kVariants[i]);
            std::string unitByUnit;
            for (const char16_t unit : row.text)
                encoder->Encode(std::u16string_view(&unit, 1), false, unitByUnit);
            encoder->Encode({}, true, unitByUnit);
            EXPECT_EQ(unitByUnit, row.bytes[i]);
            // What 932 makes of the text, best fits and "?" included, is what each of them reads.
            std::u16string read = row.text;
            if (kVariants[i] == CodePage::Jis)
                std::transform(read.begin(), read.end(), read.begin(), FullWidth);
            read = DecodeAll(CodePage::ShiftJis, EncodeAll(CodePage::ShiftJis, read));
            for (const CodePage reader : kVariants)
                EXPECT_EQ(DecodeAll(reader, row.bytes[i]), read) << static_cast<int>(reader);
        }
    }
}

// Every code unit the measurements do not list is written alike by the three.
TEST(JisVariants, EveryOtherUnitIsWrittenAlike)
{
    std::u16string listed;
    for (const VariantRow& row : VariantRows())
        if (row.part == 1)
            listed += row.text;
    for (unsigned u = 0; u < 0x10000; ++u) {
        const auto unit = static_cast<char16_t>(u);
        if (listed.find(unit) != std::u16string::npos)
            continue;
        const std::u16string text = {u'a', unit, u'\u6F22', unit};
        const std::string jis = EncodeAll(CodePage::Jis, text);
        ASSERT_EQ(EncodeAll(CodePage::JisKanaByEscape, text), jis) << std::hex << u;
        ASSERT_EQ(EncodeAll(CodePage::JisKanaByShift, text), jis) << std::hex << u;
    }
}

// 50220 writing half-width katakana full-width is a best fit, which the loss report counts; the
// other two lose nothing.
TEST(JisVariants, OnlyFullWidthKanaIsALoss)
{
    for (const CodePage codePage : kVariants) {
        CodeStreamConverter converter(CodePage::Utf16Le, codePage);
        std::string out;
        converter.Convert(std::string("\x71\xFF\x9E\xFF\x22\x6F", 6), true, out); // ｱﾞ漢
        EXPECT_EQ(converter.Losses().bestFit, codePage == CodePage::Jis ? 2u : 0u) << static_cast<int>(codePage);
        EXPECT_EQ(converter.Losses().Any(), codePage == CodePage::Jis);
    }
}

// ---- Shift-JIS and JIS straight from one to the other -----------------------------------------

using StraightFn = std::optional<Transcoded> (*)(std::string_view, std::uint8_t*);

struct Way {
    CodePage source;
    CodePage target;
    StraightFn straight;
    std::size_t (*room)(std::size_t);
};
const Way kIntoJis {CodePage::ShiftJis, CodePage::Jis, &straight::ShiftJisToJis, &straight::MaxBytesShiftJisToJis};
const Way kIntoShiftJis {CodePage::Jis, CodePage::ShiftJis, &straight::JisToShiftJis, &straight::MaxBytesJisToShiftJis};
const Way kShiftJisIntoUtf8 {CodePage::ShiftJis, CodePage::Utf8, &straight::ShiftJisToUtf8, &straight::MaxBytesToUtf8};
const Way kJisIntoUtf8 {CodePage::Jis, CodePage::Utf8, &straight::JisToUtf8, &straight::MaxBytesToUtf8};

// What the codecs write for `text` as a whole, after the target's mark (which is the caller's to
// write), and whether they noted a loss.
std::pair<std::string, bool> ThroughTheCodecs(const Way& way, const std::string& text)
{
    CodeStreamConverter converter(way.source, way.target);
    std::string out;
    converter.Convert(text, true, out);
    const std::size_t mark = way.target == CodePage::Utf8 ? 3 : 0;
    EXPECT_EQ(out.substr(0, mark), std::string("\xEF\xBB\xBF").substr(0, mark));
    return {out.substr(mark), converter.Losses().Any()};
}

// The straight way's bytes for `text` (none when it does not go so), in a buffer of the room asked.
std::optional<Transcoded> Straight(const Way& way, const std::string& text, std::string& written)
{
    std::vector<std::uint8_t> room(way.room(text.size()));
    const auto done = way.straight(text, room.data());
    written.assign(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(done ? done->written : 0));
    return done;
}

// The straight way goes, with the codecs' bytes and the counts of the text's units and lines.
void ExpectStraightAsTheCodecs(const Way& way, const std::string& text)
{
    std::string written;
    const auto done = Straight(way, text, written);
    ASSERT_TRUE(done.has_value());
    const auto [expected, lost] = ThroughTheCodecs(way, text);
    EXPECT_FALSE(lost);
    EXPECT_EQ(written, expected);
    const std::u16string read = DecodeAll(way.source, text);
    EXPECT_EQ(done->units, read.size());
    EXPECT_EQ(done->lineFeeds, static_cast<std::uint64_t>(std::count(read.begin(), read.end(), u'\n')));
}

// Every pair goes straight exactly when the codecs write it without a loss.
TEST(StraightConversion, EveryPairExactlyWhenTheCodecsLoseNothing)
{
    for (const auto& [bytes, unit] : Cp932Characters()) {
        if (bytes.size() != 2)
            continue;
        SCOPED_TRACE(testing::PrintToString(bytes));
        const std::string shiftJis = "a" + bytes + "\r\n";
        const std::string jis = EncodeAll(CodePage::Jis, DecodeAll(CodePage::ShiftJis, shiftJis));
        for (const auto& [way, text] : {std::pair {kIntoJis, shiftJis}, std::pair {kIntoShiftJis, jis},
                                        std::pair {kShiftJisIntoUtf8, shiftJis}, std::pair {kJisIntoUtf8, jis}}) {
            std::string written;
            if (ThroughTheCodecs(way, text).second)
                EXPECT_FALSE(Straight(way, text, written).has_value()) << testing::PrintToString(text);
            else
                ExpectStraightAsTheCodecs(way, text);
        }
    }
}

// Long runs of pairs, where the kanji and kana go by arithmetic and the rest by the tables: every
// pair that goes alone goes in a run, as the codecs write it; every other stops the run.
TEST(StraightConversion, EveryPairInLongRuns)
{
    const auto inJis = [](const std::string& pairs) { return TO_JIS + pairs + TO_ASCII "\r\n"; };
    const auto inShiftJis = [](const std::string& pairs) { return pairs + "\r\n"; };
    struct Case {
        Way way;
        unsigned first, last; // the pairs tried: first to last, their second bytes in the same range
        std::function<std::string(const std::string&)> text;
        std::string kanji;
    };
    const Case cases[] = {{kIntoShiftJis, 0x2121, 0x7E7E, inJis, "00"},
                          {kJisIntoUtf8, 0x2121, 0x7E7E, inJis, "00"},
                          {kIntoJis, 0x8140, 0xFCFC, inShiftJis, "\x88\x9F"},
                          {kShiftJisIntoUtf8, 0x8140, 0xFCFC, inShiftJis, "\x88\x9F"}};
    for (const Case& c : cases) {
        std::string straight, written;
        std::vector<std::string> others;
        for (unsigned code = c.first; code <= c.last; ++code) {
            if ((code & 0xFF) < (c.first & 0xFF) || (code & 0xFF) > (c.last & 0xFF))
                continue;
            const std::string pair {static_cast<char>(code >> 8), static_cast<char>(code)};
            if (Straight(c.way, c.text(pair), written))
                straight += pair;
            else
                others.push_back(pair);
        }
        ExpectStraightAsTheCodecs(c.way, c.text(straight));
        for (std::size_t k = 0; k < others.size(); ++k) {
            std::string run;
            for (std::size_t at = 0; at < 100; ++at)
                run += at == k % 100 ? others[k] : c.kanji;
            EXPECT_FALSE(Straight(c.way, c.text(run), written).has_value()) << testing::PrintToString(others[k]);
        }
    }
}

TEST(StraightConversion, OnlyTextThatNeedsNothingButTheTables)
{
    const std::tuple<Way, std::string, bool> cases[] = {
        {kIntoJis, "", true},
        {kIntoJis, "ab\r\n\x88\x9F\x82\xA0\r\n\r\n", true},
        {kIntoJis, "\x88\x9F\r\nx\x88\x9F\r\n", true},
        {kIntoJis, "\x1B$B\x0E\r\n", true},  // control bytes pass as ASCII
        {kIntoJis, "\xF0\x40\r\n", true},    // user-defined, written on a row of its own
        {kIntoJis, "ab\r\n\x88\x9F", false}, // the last line's end is owed
        {kIntoJis, "ab\n", false},           // lone line breaks, which become CR LF
        {kIntoJis, "ab\r\r\n", false},
        {kIntoJis, "\n\r\n", false},
        {kIntoJis, "\x88\x9F\n", false},
        {kIntoJis, "\x88\x9F\r\x88\x9F\r\n", false},
        {kIntoJis, "\xB1\r\n", false},     // half-width katakana, written full-width
        {kIntoJis, "\x80\r\n", false},     // a single byte from 0x80
        {kIntoJis, "\x81\x20\r\n", false}, // a malformed pair
        {kIntoJis, "\x81\n", false},       // a lead byte before the line's end
        {kIntoShiftJis, "", true},
        {kIntoShiftJis, "ab\r\n" TO_JIS "0!F|" TO_ASCII "\r\n" TO_JIS "0!" TO_ASCII "\r\n", true},
        {kIntoShiftJis, "\x1B$@0!\x1B(Jz\\~\x1B(Hz\x1B$B\x1B(B\r\n", true}, // the other escapes
        {kIntoShiftJis, TO_JIS "0!" TO_ASCII "\r\n" TO_JIS "0!" TO_ASCII "\r\n", true},
        {kIntoShiftJis, TO_JIS "0!" TO_ASCII "\r\n" TO_JIS "0!", false}, // the last line's end is owed
        {kIntoShiftJis, "ab\n", false},
        {kIntoShiftJis, TO_JIS "0!\r\n0!" TO_ASCII "\r\n", false}, // a line break in double-byte mode
        {kIntoShiftJis, "a\r" TO_ASCII "\n", false},               // CR LF around an escape
        {kIntoShiftJis, TO_JIS "\x22\x2F" TO_ASCII "\r\n", false}, // a pair that makes no character
        {kIntoShiftJis, TO_JIS "0" TO_ASCII "\r\n", false},        // half a pair
        {kIntoShiftJis, "\x1B(I1\x1B(B\r\n", false},               // katakana by escape,
        {kIntoShiftJis,
         "\x0E"
         "1\x0F\r\n",
         false},                                       // by SO
        {kIntoShiftJis, "\x1B$(D0!\x1B(B\r\n", false}, // an escape it leaves to the codecs
        {kIntoShiftJis, "\x1Bx\r\n", false},           // an unknown one
        {kIntoShiftJis, "\xB1\r\n", false},            // a byte from 0x80
        {kShiftJisIntoUtf8, "", true},
        {kShiftJisIntoUtf8, "ab\r\n\x88\x9F\x81\x98\r\n\x81\x98\r\n", true}, // three bytes and two
        {kShiftJisIntoUtf8, "\x88\x9F\r\n\x88\x9F", false},
        {kShiftJisIntoUtf8, "\x88\x9F\n", false},
        {kShiftJisIntoUtf8, "\xB1\r\n", false},
        {kShiftJisIntoUtf8, "\x81\x20\r\n", false},
        {kJisIntoUtf8, "", true},
        {kJisIntoUtf8, "ab\r\n" TO_JIS "0!\x21\x78" TO_ASCII "\r\n" TO_JIS "0!" TO_ASCII "\r\n", true},
        {kJisIntoUtf8, "\x1B(I1\x1B(B\r\n", false},
        {kJisIntoUtf8, TO_JIS "\x22\x2F" TO_ASCII "\r\n", false},
    };
    for (const auto& [way, text, straight] : cases) {
        SCOPED_TRACE(testing::PrintToString(text));
        std::string written;
        if (straight)
            ExpectStraightAsTheCodecs(way, text);
        else
            EXPECT_FALSE(Straight(way, text, written).has_value());
    }
}

TEST(StraightConversion, RandomTextEitherAsTheCodecsOrNotAtAll)
{
    const std::vector<std::string> cleanShiftJis = {"a",        "text ",    "\r\n",    "\x88\x9F",
                                                    "\x82\xA0", "\x81\x42", "\xEA\xA4"};
    const std::vector<std::string> otherShiftJis = {"\r", "\n", "\xB1", "\x81\x20", "\xFA\x40", "\x80", "\x81"};
    // Each clean piece of JIS ends in ASCII.
    const std::vector<std::string> cleanJis = {"a",
                                               "text ",
                                               "\r\n",
                                               TO_JIS "0!" TO_ASCII,
                                               TO_JIS "$\"F|" TO_ASCII,
                                               "\x1B$@!#\x1B(J",
                                               TO_ASCII,
                                               "\x1B(H",
                                               TO_JIS "0!" TO_ASCII "\r\n" TO_JIS "0!" TO_ASCII};
    const std::vector<std::string> otherJis = {"\r", "\n", "\x0E", "\x1B(I", "\x1B", "\x22\x2F", "0", "\x80"};
    std::mt19937 rng(932);
    for (const auto& [way, clean, other] :
         {std::tuple {kIntoJis, cleanShiftJis, otherShiftJis}, std::tuple {kIntoShiftJis, cleanJis, otherJis},
          std::tuple {kShiftJisIntoUtf8, cleanShiftJis, otherShiftJis},
          std::tuple {kJisIntoUtf8, cleanJis, otherJis}}) {
        for (int round = 0; round < 400; ++round) {
            const bool cleanOnly = round % 2 == 0;
            std::string text;
            for (std::size_t n = rng() % 300; n > 0; --n)
                text += cleanOnly || rng() % 8 != 0 ? clean[rng() % clean.size()] : other[rng() % other.size()];
            text += "\r\n";
            SCOPED_TRACE(testing::PrintToString(text));
            std::string written;
            if (cleanOnly || Straight(way, text, written))
                ExpectStraightAsTheCodecs(way, text);
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

// Every straight way the table of straight ways offers, the JIS siblings' included, gives what the
// codecs of its two code pages give, wherever it goes: on text of kana, kanji and ASCII in lines,
// now and then with what it must leave to the codecs.
TEST(StraightConversion, EveryWayOfTheListAsItsCodecs)
{
    std::mt19937 rng(50222);
    int ways = 0;
    for (const CodePage source : AllCodePages()) {
        for (const CodePage target : AllCodePages()) {
            const StraightWay listed = StraightWayFor(source, target);
            if (listed.convert == nullptr)
                continue;
            ++ways;
            const Way way {source, target, listed.convert, listed.room};
            int wentStraight = 0;
            for (int round = 0; round < 60; ++round) {
                static const std::u16string_view kanji = u"日本語文字変換辞書単語漢字東西南北";
                std::u16string text;
                for (std::size_t n = rng() % 40; n > 0; --n) {
                    const unsigned pick = rng() % 8;
                    if (pick < 3)
                        text += static_cast<char16_t>(0x3041 + rng() % 0x53);
                    else if (pick < 5)
                        text += kanji[rng() % kanji.size()];
                    else if (pick < 7)
                        text += static_cast<char16_t>('a' + rng() % 26);
                    else if (round % 4 == 0)
                        text += static_cast<char16_t>(0xFF61 + rng() % 0x3F); // left to the codecs
                    else
                        text += u"\r\n";
                }
                text += u"\r\n";
                const std::string bytes = EncodeAll(source, DecodeAll(source, EncodeAll(source, text)));
                SCOPED_TRACE(std::to_string(static_cast<int>(source)) + "->" +
                             std::to_string(static_cast<int>(target)) + " " + testing::PrintToString(bytes));
                std::string written;
                if (Straight(way, bytes, written)) {
                    ++wentStraight;
                    ExpectStraightAsTheCodecs(way, bytes);
                }
            }
            EXPECT_GT(wentStraight, 30) << static_cast<int>(source) << "->" << static_cast<int>(target);
        }
    }
    EXPECT_GE(ways, 10);
}

} // namespace
} // namespace karvo
