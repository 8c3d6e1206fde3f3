// Code page 932 against Windows' own table, line by line, and the rules for what it does not list.

#include "engine/codec/Codec.h"
#include "engine/codec/Cp932.h"
#include "tests/engine/PlatformTables.h"
#include "tests/reference/ReferenceCodecs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace karvo {
namespace {

using test::Bytes;
using test::DecodeEntry;
using test::EncodeEntry;

// Read on the first call and kept for the rest of the run. RandomBytes relies on the order of the
// lines, since one of its branches skips the first 256.
const std::vector<DecodeEntry>& DecodeTable()
{
    static const std::vector<DecodeEntry> table = test::ReadDecodeTable("cp932-decode.tsv");
    return table;
}

const std::vector<EncodeEntry>& EncodeTable()
{
    static const std::vector<EncodeEntry> table = test::ReadEncodeTable("cp932-encode.tsv");
    return table;
}

// The table's line for a lead byte before 00 says U+30FB U+0000; Windows itself takes the 00 as the
// trail byte and gives U+30FB alone, and so do we.
std::u16string AsWindowsReads(const DecodeEntry& entry)
{
    // The size has to be tested as well: indexing a one-byte std::string at 1 gives its
    // terminating zero, so without it each single-byte line would count as a lead byte before 00.
    const bool leadBefore00 = entry.bytes.size() == 2 && entry.bytes[1] == '\0';
    return leadBefore00 ? std::u16string(1, cp932::kUnmapped) : entry.text;
}

TEST(Cp932Table, EveryListedSequenceDecodesAsWindowsDoes)
{
    // 9919 lines in all; a table that was cut short stops the test here.
    ASSERT_EQ(DecodeTable().size(), 9663u + 256u);
    for (const DecodeEntry& entry : DecodeTable()) {
        // Goes through DecodeAll with a CodePage, so the choice of codec is tested along with the
        // decoder itself.
        EXPECT_EQ(DecodeAll(CodePage::ShiftJis, entry.bytes), AsWindowsReads(entry))
            << testing::PrintToString(entry.bytes);
        EXPECT_EQ(reference::DecodeCp932(entry.bytes), AsWindowsReads(entry)) << testing::PrintToString(entry.bytes);
    }
}

TEST(Cp932Table, LeadBytesAreThoseThatBeginListedPairs)
{
    std::set<std::uint8_t> leads;
    for (const DecodeEntry& entry : DecodeTable())
        if (entry.bytes.size() == 2)
            leads.insert(static_cast<std::uint8_t>(entry.bytes[0]));
    // Checks all 256 values both ways: each byte that begins a listed pair must be a lead byte,
    // and no other may be.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(cp932::IsLeadByte(static_cast<std::uint8_t>(b)), leads.count(static_cast<std::uint8_t>(b)) == 1) << b;
}

// Any pair the table does not list reads as U+30FB and takes its trail byte with it, whatever
// that byte is (a control character included); only 00 is left to be read on its own.
TEST(Cp932Table, UnlistedPairsGiveOneReplacementAndConsumeBothBytes)
{
    std::set<std::string> listed;
    for (const DecodeEntry& entry : DecodeTable())
        listed.insert(entry.bytes);
    int unlisted = 0;
    // The range has gaps, since bytes such as A0 and B6 are characters by themselves; IsLeadByte
    // leaves those out.
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!cp932::IsLeadByte(static_cast<std::uint8_t>(lead)))
            continue;
        // Starts at 1 because the table has its own lines for a lead byte before 00, which the
        // first test reads through AsWindowsReads.
        for (int trail = 1; trail <= 0xFF; ++trail) {
            const std::string pair = Bytes({lead, trail});
            if (listed.count(pair))
                continue;
            ++unlisted;
            // The 'A' shows that the trail was taken. 88 0A 41 gives U+30FB and 'A' with no line
            // feed: unlike code page 51932, a line break is not spared here.
            EXPECT_EQ(DecodeAll(CodePage::ShiftJis, pair + "A"), u"\u30FBA") << lead << " " << trail;
        }
    }
    // A floor against an empty run: were nearly all pairs listed, or IsLeadByte false throughout,
    // the loops would check next to nothing and still pass.
    EXPECT_GT(unlisted, 5000);
}

TEST(Cp932Table, EveryListedUnitEncodesAsWindowsDoes)
{
    int roundTrip = 0, bestFit = 0;
    for (const EncodeEntry& entry : EncodeTable()) {
        const std::u16string text(1, entry.unit);
        EXPECT_EQ(EncodeAll(CodePage::ShiftJis, text), entry.bytes) << std::hex << static_cast<int>(entry.unit);
        EXPECT_EQ(reference::EncodeCp932(text), entry.bytes) << std::hex << static_cast<int>(entry.unit);
        if (entry.roundTrip) {
            ++roundTrip;
            // A round-trip unit must come back from its own bytes. Best fits are just counted
            // here; U+00A5, for one, is written as 5C, a backslash.
            EXPECT_EQ(DecodeAll(CodePage::ShiftJis, entry.bytes), text) << std::hex << static_cast<int>(entry.unit);
        } else {
            ++bestFit;
        }
    }
    // Together 9485 lines, so a line lost or marked differently fails even when the rest pass.
    EXPECT_EQ(roundTrip, 9402);
    EXPECT_EQ(bestFit, 83);
}

TEST(Cp932Table, EveryOtherUnitBecomesAQuestionMark)
{
    std::set<char16_t> listed;
    for (const EncodeEntry& entry : EncodeTable())
        listed.insert(entry.unit);
    std::u16string others;
    // A char32_t counter, since a char16_t would wrap at FFFF and the loop would not end.
    for (char32_t u = 0; u <= 0xFFFF; ++u)
        if (!listed.count(static_cast<char16_t>(u)))
            others += static_cast<char16_t>(u);
    ASSERT_EQ(others.size(), 0x10000u - listed.size());
    // One question mark for each unit, surrogates included, so the output is as long as the input.
    EXPECT_EQ(EncodeAll(CodePage::ShiftJis, others), std::string(others.size(), '?'));
    EXPECT_EQ(reference::EncodeCp932(others), std::string(others.size(), '?'));
}

struct DecodeCase {
    const char* name;
    std::string bytes;
    std::u16string text;
};

TEST(Cp932Rules, DecodingWhatTheTableLeavesOpen)
{
    // The user-defined area shows the arithmetic: a lead byte has 188 trails, 40-7E and 80-FC, so
    // F0-F9 hold 10 * 188 = 1880 places, from U+E000 at F0 40 to U+E757 at F9 FC. The twins are
    // two pairs for one character: ED 40 and FA 5C both read as U+7E8A.
    const DecodeCase cases[] = {
        {"empty", "", u""},
        {"lone lead byte at the end", "a\x81", u"a\u30FB"},
        {"lead byte before 00 takes it as its trail byte", Bytes({0x81, 0x00, 'b'}), u"\u30FBb"},
        {"lead byte before a line feed", "\x88\nb", u"\u30FBb"},
        {"lead byte before an ASCII byte that is no trail", "\x81\x20", u"\u30FB"},
        {"lead byte before DEL, which is no trail byte", "\x81\x7F\x40", u"\u30FB@"},
        {"lead byte of an empty row", "\x85\x40", u"\u30FB"},
        {"single bytes outside the table's pairs", "\x80\xA0\xFD\xFE\xFF", u"\u0080\uF8F0\uF8F1\uF8F2\uF8F3"},
        {"half-width katakana", "\xB6\xDE", u"ｶﾞ"},
        {"user-defined area", "\xF0\x40\xF9\xFC", u"\uE000\uE757"},
        {"NEC-selected and IBM twins", "\xED\x40\xFA\x5C\x87\x54\xFA\x4A", u"纊纊ⅠⅠ"},
        {"U+0000 is a character like any other", Bytes({'a', 0, 'b'}), std::u16string(u"a\0b", 3)},
        {"lead byte before 00 00: the second 00 is read on its own", Bytes({0x88, 0, 0}),
         std::u16string(u"\u30FB\0", 2)},
        {"lead byte before 00 at the end", Bytes({'a', 0xFC, 0}), u"a\u30FB"},
    };
    for (const DecodeCase& c : cases) {
        EXPECT_EQ(DecodeAll(CodePage::ShiftJis, c.bytes), c.text) << c.name;
        EXPECT_EQ(reference::DecodeCp932(c.bytes), c.text) << c.name;
    }
}

// Each U+30FB that stands for bytes making no character is noted as malformed input where it
// stands in the output, the pair of a lead byte and 00 as one; 81 45, which is U+30FB, is not.
TEST(Cp932Rules, MalformedInputIsNotedWhereItsReplacementStands)
{
    // Positions count units of the output. In the first case 'a' is at 0, the pair 81 00 gives
    // U+30FB at 1, 'b' is at 2 and 9F 00 gives U+30FB at 3. In the second, the U+30FB at 1 is the
    // real character 81 45, so just 0 and 2 are noted.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::int64_t> positions;
    } cases[] = {
        {"lead byte before 00", Bytes({'a', 0x81, 0, 'b', 0x9F, 0}), {1, 3}},
        {"unlisted pair, lone lead byte at the end", "\x85\x40\x81\x45\x81", {0, 2}},
        {"nothing malformed", "\x81\x45\x88\x9F", {}},
    };
    for (const auto& c : cases) {
        // Each cut from 0 to the full size, so either piece may be empty and a pair may be split
        // between the two calls.
        for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            LossLog log;
            Cp932Decoder decoder;
            decoder.SetLossLog(&log);
            std::u16string text;
            decoder.Decode(std::string_view(c.bytes).substr(0, cut), false, text);
            // Positions from the second call are to count from the start of the whole text, so the
            // base is what the first call wrote. Cut after 'a' 81, that is one unit: the 81 is
            // still held, and its U+30FB lands at 1.
            log.SetBase(static_cast<std::int64_t>(text.size()));
            decoder.Decode(std::string_view(c.bytes).substr(cut), true, text);
            std::vector<std::int64_t> positions;
            for (const LossEvent& event : log.events) {
                EXPECT_EQ(event.kind, LossKind::Malformed) << c.name;
                // at() throws on a position outside the text, so a wrong one fails the test
                // cleanly.
                EXPECT_EQ(text.at(static_cast<std::size_t>(event.position)), cp932::kUnmapped) << c.name;
                positions.push_back(event.position);
            }
            EXPECT_EQ(positions, c.positions) << c.name << ", cut at " << cut;
            EXPECT_EQ(log.counts[static_cast<int>(LossKind::Malformed)], c.positions.size()) << c.name;
        }
    }
}

TEST(Cp932Rules, EncodingJudgesEachSurrogateAlone)
{
    EXPECT_EQ(EncodeAll(CodePage::ShiftJis, u"😀"), "??");
    EXPECT_EQ(EncodeAll(CodePage::ShiftJis, u"\xD800"), "?");
    // Split in two because 'a' is a hex digit and would be read as part of the escape.
    EXPECT_EQ(EncodeAll(CodePage::ShiftJis, u"\xDC00"
                                            "a"),
              "?a");
    EXPECT_EQ(EncodeAll(CodePage::ShiftJis, u""), "");
    EXPECT_EQ(EncodeAll(CodePage::ShiftJis, u"ⅰ¥〜"), "\xFA\x40\x5C?"); // IBM code first, best fit, nothing
}

// Random text built from what Japanese files hold, and from what they should not.
std::string RandomBytes(std::mt19937& rng, std::size_t length)
{
    static const std::vector<DecodeEntry>& table = DecodeTable();
    std::string bytes;
    while (bytes.size() < length) {
        // Four equal chances: an ASCII byte, any line of the table, any byte at all, or a line
        // past the first 256. Stray bytes can take the first byte of what follows as their trail,
        // so pairs also get read out of step.
        switch (rng() % 4) {
        case 0: bytes += static_cast<char>(rng() % 0x80); break;
        case 1: bytes += table[rng() % table.size()].bytes; break;
        case 2: bytes += static_cast<char>(rng() % 0x100); break;
        default: bytes += table[256 + rng() % (table.size() - 256)].bytes; break;
        }
    }
    return bytes;
}

std::u16string RandomText(std::mt19937& rng, std::size_t length)
{
    return test::RandomText(rng, length, EncodeTable());
}

TEST(Cp932FastPath, EqualsTheReferenceOnRandomInput)
{
    // A fixed seed, so a failing round comes back on the next run.
    std::mt19937 rng(932);
    for (int round = 0; round < 300; ++round) {
        const std::string bytes = RandomBytes(rng, rng() % 2000);
        // Lengths run from 0 to about 2000, so empty and very short inputs are among them.
        EXPECT_EQ(DecodeAll(CodePage::ShiftJis, bytes), reference::DecodeCp932(bytes)) << testing::PrintToString(bytes);
        const std::u16string text = RandomText(rng, rng() % 2000);
        EXPECT_EQ(EncodeAll(CodePage::ShiftJis, text), reference::EncodeCp932(text));
    }
}

// Decoding what was encoded gives the same bytes again: the round trip settles after one pass.
TEST(Cp932FastPath, DecodeEncodeDecodeIsStable)
{
    std::mt19937 rng(9320);
    for (int round = 0; round < 200; ++round) {
        const std::string bytes = RandomBytes(rng, rng() % 2000);
        const std::u16string once = DecodeAll(CodePage::ShiftJis, bytes);
        // Compares texts, since the bytes may differ: ED 40 and FA 5C read as the same character,
        // which can be written back in just one way.
        EXPECT_EQ(DecodeAll(CodePage::ShiftJis, EncodeAll(CodePage::ShiftJis, once)), once)
            << testing::PrintToString(bytes);
    }
}

} // namespace
} // namespace karvo
