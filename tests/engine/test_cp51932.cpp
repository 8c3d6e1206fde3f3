// Code page 51932 against the platform's own tables, line by line, and the rules for what they do
// not list; fed in pieces cut anywhere; the fast loops against the plain ones.

#include "engine/codec/Cp51932.h"
#include "engine/kernels/TextKernels.h"
#include "tests/engine/PlatformTables.h"
#include "tests/reference/ReferenceCodecs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace karvo {
namespace {

// Stands in the expected texts for bytes that make no character. Other expectations spell it out
// as U+30FB, so they fail if cp51932::kUnmapped becomes any other unit.
constexpr char16_t kDot = cp51932::kUnmapped;

using test::Bytes;
using test::DecodeEntry;
using test::EncodeEntry;

// Read on the first call and kept until the program ends, so a caller may hold on to the
// reference, as RandomBytes does. The order of the lines matters there: RandomBytes picks
// sequences from index 256 on.
const std::vector<DecodeEntry>& DecodeTable()
{
    static const std::vector<DecodeEntry> table = test::ReadDecodeTable("cp51932-decode.tsv");
    return table;
}

const std::vector<EncodeEntry>& EncodeTable()
{
    static const std::vector<EncodeEntry> table = test::ReadEncodeTable("cp51932-encode.tsv");
    return table;
}

// Each call has a decoder of its own, so nothing held from one input can reach the next. The true
// marks the end of the input: a lead byte still waiting for its trail is then written as U+30FB.
std::u16string Decode(std::string_view bytes, LossLog* log = nullptr)
{
    Cp51932Decoder decoder;
    decoder.SetLossLog(log);
    std::u16string text;
    decoder.Decode(bytes, true, text);
    return text;
}

std::string Encode(std::u16string_view text, LossLog* log = nullptr)
{
    Cp51932Encoder encoder;
    encoder.SetLossLog(log);
    std::string bytes;
    encoder.Encode(text, true, bytes);
    return bytes;
}

// Feeds `input` cut before each of `cuts` (ascending), with an empty piece after every piece.
template <typename Out, typename Codec, typename In>
Out FeedInPieces(Codec& codec, In input, const std::vector<std::size_t>& cuts)
{
    Out out;
    std::size_t from = 0;
    // Cuts must ascend and stay within the input: cut - from is unsigned, and substr throws once
    // `from` is past the end. A cut at 0 or a repeated one is allowed and gives an empty piece.
    // For 5 bytes and cuts {2, 2} the codec gets bytes 0-1, then three empty pieces, then bytes
    // 2-4 as the last one.
    for (const std::size_t cut : cuts) {
        // Out picks the direction: std::string means encoding, any other type decoding. With if
        // constexpr the branch not taken is discarded, so a codec needs just the method of its own
        // direction.
        if constexpr (std::is_same_v<Out, std::string>) {
            codec.Encode(input.substr(from, cut - from), false, out);
            codec.Encode(In {}, false, out);
        } else {
            codec.Decode(input.substr(from, cut - from), false, out);
            // An empty piece that is not the last must change nothing: a lead byte held from the
            // piece before has to stay held, neither dropped nor written out as U+30FB.
            codec.Decode(In {}, false, out);
        }
        from = cut;
    }
    // The last piece carries the end mark even when it is empty, as after a cut at the very end; a
    // lead byte held until then is written out here.
    if constexpr (std::is_same_v<Out, std::string>)
        codec.Encode(input.substr(from), true, out);
    else
        codec.Decode(input.substr(from), true, out);
    return out;
}

// In is deduced as std::string_view, so the pieces are views into the caller's bytes, not copies.
// A call with {i} passes a list holding the one cut i, not i zeros.
std::u16string DecodeInPieces(std::string_view bytes, const std::vector<std::size_t>& cuts)
{
    Cp51932Decoder decoder;
    return FeedInPieces<std::u16string>(decoder, bytes, cuts);
}

std::string EncodeInPieces(std::u16string_view text, const std::vector<std::size_t>& cuts)
{
    Cp51932Encoder encoder;
    return FeedInPieces<std::string>(encoder, text, cuts);
}

// What `run` gives on the vector path (where the processor has one) and on the scalar path, which
// must agree; returns it.
template <typename Run>
auto OnBothPaths(Run run)
{
    // `run` is called twice and must give the same result both times, so callers build their input
    // beforehand and draw no random numbers inside it.
    const auto fast = run();
    kernels::ForceScalarPath(true);
    const auto scalar = run();
    // The switch outlasts this function. Left on, it would make later calls compare the scalar
    // path with itself.
    kernels::ForceScalarPath(false);
    // EXPECT_EQ and not ASSERT_EQ: GoogleTest's ASSERT macros return without a value, which does
    // not compile in a function that returns one.
    EXPECT_EQ(fast, scalar);
    return fast;
}

TEST(Cp51932Table, EveryListedSequenceDecodesAsThePlatformDoes)
{
    // 256 single bytes, 94 pairs that begin with 8E, and 94 lead bytes A1-FE with 94 trails each:
    // 9186 lines. A table that was cut short stops the test here instead of passing with fewer
    // checks.
    ASSERT_EQ(DecodeTable().size(), 256u + 94u + 94u * 94u);
    for (const DecodeEntry& entry : DecodeTable()) {
        // Each sequence is a whole input here, so the line of a single lead byte is the case of a
        // lead byte at the end.
        EXPECT_EQ(Decode(entry.bytes), entry.text) << testing::PrintToString(entry.bytes);
        EXPECT_EQ(reference::DecodeCp51932(entry.bytes), entry.text) << testing::PrintToString(entry.bytes);
    }
    // All in one text, each lead byte alone left out (it would take the next entry's first byte),
    // so that the fast loops see the pairs in runs.
    std::string bytes;
    std::u16string text;
    for (const DecodeEntry& entry : DecodeTable()) {
        if (entry.bytes.size() == 1 && cp51932::IsLeadByte(static_cast<std::uint8_t>(entry.bytes[0])))
            continue;
        bytes += entry.bytes;
        text += entry.text;
    }
    // The joined expectations hold because each sequence kept leaves the decoder with nothing
    // held. A pair that took one byte too many or too few would shift what follows it.
    EXPECT_EQ(OnBothPaths([&] { return Decode(bytes); }), text);
}

TEST(Cp51932Table, LeadBytesAreThoseThatBeginListedPairs)
{
    std::set<std::uint8_t> leads;
    for (const DecodeEntry& entry : DecodeTable())
        if (entry.bytes.size() == 2)
            leads.insert(static_cast<std::uint8_t>(entry.bytes[0]));
    // An int counter: a std::uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        EXPECT_EQ(cp51932::IsLeadByte(byte), leads.count(byte) == 1) << b;
        // NeutralAfter must be the exact opposite of IsLeadByte. It goes by the byte's value
        // alone, so it says no after B0 A1 although that pair is complete, because A1 can also
        // begin one.
        EXPECT_EQ(cp51932::NeutralAfter(byte), leads.count(byte) == 0) << b;
    }
}

TEST(Cp51932Table, EveryListedUnitEncodesAsThePlatformDoes)
{
    int roundTrip = 0, bestFit = 0;
    std::u16string all;
    std::string allBytes;
    for (const EncodeEntry& entry : EncodeTable()) {
        const std::u16string text(1, entry.unit);
        EXPECT_EQ(Encode(text), entry.bytes) << std::hex << static_cast<int>(entry.unit);
        EXPECT_EQ(reference::EncodeCp51932(text), entry.bytes) << std::hex << static_cast<int>(entry.unit);
        if (entry.roundTrip) {
            ++roundTrip;
            EXPECT_EQ(Decode(entry.bytes), text) << std::hex << static_cast<int>(entry.unit);
        } else {
            ++bestFit;
            // A best fit must not come back as itself: U+00A5 is written as 5C, which decodes to a
            // backslash.
            EXPECT_NE(Decode(entry.bytes), text) << std::hex << static_cast<int>(entry.unit);
        }
        all += entry.unit;
        allBytes += entry.bytes;
    }
    // The two counts make 7603 lines. A line lost from the table, or one whose round-trip mark
    // changed, shows up here even if every remaining line passes.
    EXPECT_EQ(roundTrip, 7520);
    EXPECT_EQ(bestFit, 83);
    // What a unit becomes does not depend on its neighbours, so the whole text must give the
    // single results joined.
    EXPECT_EQ(OnBothPaths([&] { return Encode(all); }), allBytes);
}

TEST(Cp51932Table, EveryOtherUnitBecomesAQuestionMark)
{
    std::set<char16_t> listed;
    for (const EncodeEntry& entry : EncodeTable())
        listed.insert(entry.unit);
    std::u16string others;
    // The counter is wider than the units it counts: a char16_t would wrap from FFFF to 0 and the
    // loop would not end.
    for (char32_t u = 0; u <= 0xFFFF; ++u)
        if (!listed.count(static_cast<char16_t>(u)))
            others += static_cast<char16_t>(u);
    ASSERT_EQ(others.size(), 0x10000u - listed.size());
    // One question mark for each UTF-16 unit, not for each character, so a surrogate pair gives
    // two.
    EXPECT_EQ(OnBothPaths([&] { return Encode(others); }), std::string(others.size(), '?'));
    EXPECT_EQ(reference::EncodeCp51932(others), std::string(others.size(), '?'));
}

// The 95 lead bytes, 8E and the 94 from A1 to FE, written out here instead of asked of
// cp51932::IsLeadByte, so the test below does not rest on the function it helps to check.
std::vector<int> LeadBytes()
{
    std::vector<int> leads {0x8E};
    for (int b = 0xA1; b <= 0xFE; ++b)
        leads.push_back(b);
    return leads;
}

// A lead byte takes any byte after it: one U+30FB for both when they make no character, 00, 8E and
// 8F included. A line break is the one byte it leaves, to be read on its own.
TEST(Cp51932Rules, ALeadByteTakesAnyTrailButALineBreak)
{
    for (const int lead : LeadBytes()) {
        for (int trail = 0; trail <= 0xFF; ++trail) {
            if (trail >= 0xA1 && trail <= 0xFE)
                continue; // listed
            // The closing 'A' shows how many bytes the lead byte took. B0 20 41 gives U+30FB and
            // 'A', so the 20 is gone. B0 8E 41 gives the same: an 8E left over would have taken
            // the 'A' and made a second U+30FB.
            const std::string bytes = Bytes({lead, trail, 'A'});
            const std::u16string expected = trail == '\r' || trail == '\n'
                                                ? std::u16string {kDot, static_cast<char16_t>(trail), u'A'}
                                                : std::u16string {kDot, u'A'};
            ASSERT_EQ(Decode(bytes), expected) << lead << " " << trail;
            ASSERT_EQ(reference::DecodeCp51932(bytes), expected) << lead << " " << trail;
        }
        // Both halves of a CR LF have to come through: the CR is not taken as a trail, and the LF
        // is then read as usual.
        const std::string crlf = Bytes({'a', lead, '\r', '\n', 'b'});
        EXPECT_EQ(Decode(crlf), u"a\u30FB\r\nb") << lead;
        EXPECT_EQ(Decode(Bytes({'a', lead})), u"a\u30FB") << lead << " at the end";
    }
}

// Every other byte 80-FF is read alone, and whatever follows it as usual: 8F too, whose JIS X 0212
// characters the code page does not have.
TEST(Cp51932Rules, ABytePastTheLeadsIsReadAlone)
{
    // after[i] is what follows the byte and read[i] what it must decode to. The last one, A4, is a
    // lead byte with nothing behind it and so gives U+30FB.
    const std::string after[] = {"\xA1\xA1", "\x8E\xB1", "a", "\r\n", "\x8F", "\x80", "\xA4"};
    const std::u16string read[] = {u"\u3000", u"ｱ", u"a", u"\r\n", u"\u30FB", u"\u0080", u"\u30FB"};
    for (int b = 0x80; b <= 0xFF; ++b) {
        if (cp51932::IsLeadByte(static_cast<std::uint8_t>(b)))
            continue;
        // Three of these bytes have a unit of their own. The other thirty, 81-8D, 8F and 90-9F,
        // read as U+30FB.
        const char16_t alone = b == 0x80 ? u'\u0080' : b == 0xA0 ? u'\uF8F0' : b == 0xFF ? u'\uF8F3' : kDot;
        for (std::size_t i = 0; i < std::size(after); ++i) {
            const std::string bytes = Bytes({b}) + after[i];
            EXPECT_EQ(Decode(bytes), alone + read[i]) << b << " " << i;
            EXPECT_EQ(reference::DecodeCp51932(bytes), alone + read[i]) << b << " " << i;
        }
    }
}

struct DecodeCase {
    const char* name;
    // A std::string can hold a 00, but one made from a plain literal ends at it; cases with a 00
    // therefore go through Bytes, and their texts give a length.
    std::string bytes;
    std::u16string text;
};

TEST(Cp51932Rules, DecodingWhatTheTableLeavesOpen)
{
    // Where a sequence begins decides the result. In B0 8E B1 the B0 takes the 8E and gives one
    // U+30FB; B1 is then a lead byte at the end and gives another, not the kana that 8E B1 would
    // be. In 8F B0 A1 7A the 8F goes alone, so B0 A1 is still read as a pair.
    const DecodeCase cases[] = {
        {"empty", "", u""},
        {"lead byte before CR", "\xB0\rb", u"\u30FB\rb"},
        {"lead byte before LF", "\xB0\nb", u"\u30FB\nb"},
        {"lead byte before CR LF", "\xB0\r\nb", u"\u30FB\r\nb"},
        {"8E before CR", "\x8E\r", u"\u30FB\r"},
        {"8E before LF at the end", "\x8E\n", u"\u30FB\n"},
        {"lead byte before 00 takes it", Bytes({0xB0, 0x00, 'b'}), u"\u30FBb"},
        {"lead byte before 8F takes it", "\xB0\x8F\xA1\xA1", u"\u30FB\u3000"},
        {"lead byte before 8E takes it", "\xB0\x8E\xB1", u"\u30FB\u30FB"},
        {"8F and a JIS X 0212 character", "\x8F\xB0\xA1z", u"\u30FB亜z"},
        {"8F before kana", "\x8F\x8E\xB1", u"\u30FBｱ"},
        {"8F at the end", "a\x8F", u"a\u30FB"},
        {"8F before CR", "\x8F\r\n", u"\u30FB\r\n"},
        {"8E and a byte past the kana", "\x8E\xE0\x8E\xFE", u"\u30FB\u30FB"},
        {"half-width katakana", "\x8E\xB6\x8E\xDE", u"ｶﾞ"},
        {"a place with no character", "\xA9\xA1", u"\u30FB"},
        {"the one pair that is U+30FB", "\xA1\xA6", u"\u30FB"},
        {"NEC row 13", "\xAD\xA1\xAD\xF0", u"①≒"},
        {"NEC-selected IBM extensions", "\xF9\xA1\xFC\xF1\xFC\xFE", u"纊ⅰ＂"},
        {"rows past the IBM extensions", "\xFD\xA1\xF5\xA1", u"\u30FB\u30FB"},
        {"the wave dash and its neighbours", "\xA1\xC1\xA1\xC2\xA1\xDD\xA1\xF1\xA2\xCC", u"～∥－￠￢"},
        {"single bytes 80, A0, FF", "\x80\xA0\xFF", u"\u0080\uF8F0\uF8F3"},
        {"U+0000 is a character like any other", Bytes({'a', 0, 'b'}), std::u16string(u"a\0b", 3)},
    };
    for (const DecodeCase& c : cases) {
        EXPECT_EQ(Decode(c.bytes), c.text) << c.name;
        EXPECT_EQ(reference::DecodeCp51932(c.bytes), c.text) << c.name;
    }
}

// Each U+30FB that stands for bytes making no character is noted as malformed input where it
// stands in the output, however the input is cut; A1 A6, which is U+30FB, is not.
TEST(Cp51932Rules, MalformedInputIsNotedWhereItsReplacementStands)
{
    // Positions count units of the output, not bytes. The first case decodes to 'a' at 0, U+30FB
    // at 1, CR LF at 2 and 3, U+30FB at 4, LF at 5, 'b' at 6 and U+30FB at 7. In the second, A1 A6
    // puts a U+30FB at 2 that has no event.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::int64_t> positions;
    } cases[] = {
        {"lead byte before a line break, and at the end", "a\xB0\r\n\xB0\nb\xB0", {1, 4, 7}},
        {"lead byte before 00, place with no character", Bytes({0xB0, 0, 0xA9, 0xA1, 0xA1, 0xA6}), {0, 1}},
        {"bytes read alone", "\x81\x80\x8F\xA1\xA1\xA0\xFF\x9F", {0, 2, 6}},
        {"8E past the kana", "\x8E\xB1\x8E\xE0", {1}},
        {"nothing malformed", "\xA1\xA6\xB0\xA1\x8E\xB1", {}},
    };
    for (const auto& c : cases) {
        // Runs up to and including the full size, so either piece may be empty.
        for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
            LossLog log;
            Cp51932Decoder decoder;
            decoder.SetLossLog(&log);
            std::u16string text;
            decoder.Decode(std::string_view(c.bytes).substr(0, cut), false, text);
            // The base makes positions from the second call count from the start of the whole
            // text. Cut after "a" B0, the first call has written just the 'a' and holds the B0;
            // the base is 1, which is where its U+30FB then lands.
            log.SetBase(static_cast<std::int64_t>(text.size()));
            decoder.Decode(std::string_view(c.bytes).substr(cut), true, text);
            std::vector<std::int64_t> positions;
            for (const LossEvent& event : log.events) {
                EXPECT_EQ(event.kind, LossKind::Malformed) << c.name;
                EXPECT_EQ(event.became, u"\u30FB") << c.name;
                // at() throws for a position outside the text, so a wrong base fails the test
                // instead of reading past the end.
                EXPECT_EQ(text.at(static_cast<std::size_t>(event.position)), kDot) << c.name;
                positions.push_back(event.position);
            }
            EXPECT_EQ(positions, c.positions) << c.name << ", cut at " << cut;
            EXPECT_EQ(log.counts[static_cast<int>(LossKind::Malformed)], c.positions.size()) << c.name;
        }
    }
}

// What is written as something else is noted with what it became, at its place in the input: a
// best fit, a "?"; a surrogate pair as one character.
TEST(Cp51932Rules, EncodingNotesWhatItCannotWriteAsItIs)
{
    LossLog log;
    // The three question marks in a row are one for U+F8F1 and two for the surrogate pair, which
    // is nevertheless a single event at position 6. The last character therefore stands at 8.
    const std::u16string text = u"a¥ⅰ\uE000～\uF8F1😀ｱ";
    EXPECT_EQ(Encode(text, &log), "a\x5C\xFC\xF1?\xA1\xC1???\x8E\xB1");
    log.Finish();
    // U+2170 and U+FF5E have no entry: both are written as pairs that decode to them again, so
    // nothing is lost.
    const struct {
        LossKind kind;
        std::int64_t position;
        char32_t character;
        std::u16string became;
    } expected[] = {
        {LossKind::BestFit, 1, U'¥', u"\\"},
        {LossKind::Unmappable, 3, 0xE000, u"?"},
        {LossKind::Unmappable, 5, 0xF8F1, u"?"},
        {LossKind::Unmappable, 6, U'😀', u"??"},
    };
    // Stops the test on a mismatch, since the loop below indexes log.events by the size of
    // `expected`.
    ASSERT_EQ(log.events.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(log.events[i].kind, expected[i].kind) << i;
        EXPECT_EQ(log.events[i].position, expected[i].position) << i;
        EXPECT_EQ(log.events[i].character, expected[i].character) << i;
        EXPECT_EQ(log.events[i].became, expected[i].became) << i;
    }
    EXPECT_EQ(Encode(u"\xD800"), "?");
    // The literal is split because 'a' is a hex digit and would otherwise be read as part of the
    // escape.
    EXPECT_EQ(Encode(u"\xDC00"
                     "a"),
              "?a");
}

// Inputs where a cut lands inside something: a pair, a kana, a lead byte before a line break.
const std::vector<std::string>& TrickyBytes()
{
    // The input with a 00 needs its length, 9, spelled out. In the last one each byte's part hangs
    // on those before it: 8E 8E, 8E A1, A1 B0, then 8F and 8F alone, B0 B0, and a B0 left at the
    // end. A decoder that lost its place at a cut would pair them differently.
    static const std::vector<std::string> inputs = {
        "",
        "a",
        "\xB0",
        "\x8E",
        "\xB0\xA1\xB0\r\n\xB0\n\x8E\r\x8E\xB1\x8F\xA1\xA1",
        std::string("\xB0\x00"
                    "a\xA9\xA1\x80\xA0\xFF\xFE",
                    9),
        "\xA4\xA2\xA4\xA4 text \xC1\xB4\xB3\xD1\r\n\xAD\xA1\xFC\xF1\x8E\xB6\x8E\xDE\r\n",
        "\x8E\x8E\x8E\xA1\xA1\xB0\x8F\x8F\xB0\xB0\xB0",
    };
    return inputs;
}

TEST(Cp51932Streaming, DecodingCutAnywhereEqualsTheWhole)
{
    for (const std::string& bytes : TrickyBytes()) {
        const std::u16string whole = reference::DecodeCp51932(bytes);
        // Checked uncut first, so that a failure further down can be put down to the cut.
        ASSERT_EQ(Decode(bytes), whole) << testing::PrintToString(bytes);
        for (std::size_t i = 0; i <= bytes.size(); ++i)
            ASSERT_EQ(DecodeInPieces(bytes, {i}), whole) << "cut at " << i << " " << testing::PrintToString(bytes);
        std::vector<std::size_t> everyByte;
        for (std::size_t i = 1; i < bytes.size(); ++i)
            everyByte.push_back(i);
        EXPECT_EQ(DecodeInPieces(bytes, everyByte), whole) << testing::PrintToString(bytes);
        // Two cuts 0 to 4 bytes apart, so the middle piece is empty or shorter than five bytes and
        // can lie wholly inside a pair.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            for (std::size_t j = i; j < bytes.size() && j < i + 5; ++j)
                ASSERT_EQ(DecodeInPieces(bytes, {i, j}), whole)
                    << "cut at " << i << ", " << j << " " << testing::PrintToString(bytes);
    }
}

TEST(Cp51932Streaming, EncodingCutAnywhereEqualsTheWhole)
{
    // The third text has a true surrogate pair, which some cuts split, and two halves kept apart
    // by an 'a'. Both must give one question mark for each half.
    const std::u16string texts[] = {u"", u"a",
                                    u"aあ\r\nい\nｶﾞ\u0080\uF8F0ⅰ\uE000¥😀\xD83D"
                                    "a\xDE00",
                                    u"漢字かなカナ\r\nASCII\r\n"};
    for (const std::u16string& text : texts) {
        const std::string whole = reference::EncodeCp51932(text);
        ASSERT_EQ(Encode(text), whole);
        for (std::size_t i = 0; i <= text.size(); ++i)
            ASSERT_EQ(EncodeInPieces(text, {i}), whole) << "cut at " << i;
        std::vector<std::size_t> everyUnit;
        for (std::size_t i = 1; i < text.size(); ++i)
            everyUnit.push_back(i);
        EXPECT_EQ(EncodeInPieces(text, everyUnit), whole);
    }
}

// Random text built from what EUC-JP files hold, and from what they should not.
std::string RandomBytes(std::mt19937& rng, std::size_t length)
{
    static const std::vector<DecodeEntry>& table = DecodeTable();
    static const std::string odd[] = {"\r\n", "\n", "\r", "\x8E", "\x8F", "\xB0"};
    std::string bytes;
    while (bytes.size() < length) {
        // Two draws in five add a listed sequence from index 256 on; the others add an ASCII byte,
        // any byte, or one of the odd pieces. The result can run one byte past `length` when a
        // two-byte piece comes last.
        switch (rng() % 5) {
        case 0: bytes += static_cast<char>(rng() % 0x80); break;
        case 1: bytes += static_cast<char>(rng() % 0x100); break;
        case 2: bytes += odd[rng() % std::size(odd)]; break;
        default: bytes += table[256 + rng() % (table.size() - 256)].bytes; break;
        }
    }
    return bytes;
}

std::u16string RandomText(std::mt19937& rng, std::size_t length)
{
    return test::RandomText(rng, length, EncodeTable());
}

std::vector<std::size_t> RandomCuts(std::mt19937& rng, std::size_t length)
{
    std::vector<std::size_t> cuts;
    // Steps are 0 to 8 long. The first cut is at 0, and a step of 0 repeats a cut, so empty pieces
    // are covered too; a length of 0 gives no cuts.
    for (std::size_t at = 0; at < length; at += rng() % 9)
        cuts.push_back(at);
    return cuts;
}

TEST(Cp51932Streaming, RandomInputInRandomPiecesEqualsTheWhole)
{
    // The fixed seed gives the same inputs on each run, and the failure message prints the bytes.
    std::mt19937 rng(51932);
    for (int round = 0; round < 200; ++round) {
        const std::string bytes = RandomBytes(rng, rng() % 400);
        EXPECT_EQ(DecodeInPieces(bytes, RandomCuts(rng, bytes.size())), reference::DecodeCp51932(bytes))
            << testing::PrintToString(bytes);
        const std::u16string text = RandomText(rng, rng() % 400);
        EXPECT_EQ(EncodeInPieces(text, RandomCuts(rng, text.size())), reference::EncodeCp51932(text));
    }
}

// After any byte but a lead byte the decoder holds nothing, whatever came before: two parts cut
// there decode apart, each by a decoder of its own, to what the whole decodes to.
TEST(Cp51932Streaming, ABlockMayBeCutAfterAnyByteButALeadByte)
{
    std::mt19937 rng(519);
    for (int round = 0; round < 100; ++round) {
        const std::string bytes = RandomBytes(rng, rng() % 200);
        const std::u16string whole = Decode(bytes);
        for (std::size_t cut = 1; cut <= bytes.size(); ++cut) {
            // A cut after a value that can be a lead byte is skipped even where that byte was the
            // trail of a finished pair.
            if (!cp51932::NeutralAfter(static_cast<std::uint8_t>(bytes[cut - 1])))
                continue;
            Cp51932Decoder decoder;
            std::u16string text;
            decoder.Decode(std::string_view(bytes).substr(0, cut), false, text);
            ASSERT_TRUE(decoder.InNeutralState()) << cut << " " << testing::PrintToString(bytes);
            // The first part was decoded without the end mark, so anything still held would be
            // missing from `text` and show up as a difference.
            ASSERT_EQ(text + Decode(std::string_view(bytes).substr(cut)), whole)
                << cut << " " << testing::PrintToString(bytes);
        }
    }
}

TEST(Cp51932FastPath, EqualsTheReferenceOnRandomInput)
{
    std::mt19937 rng(5193);
    for (int round = 0; round < 300; ++round) {
        const std::string bytes = RandomBytes(rng, rng() % 2000);
        // A three-way check: OnBothPaths compares the vector path with the scalar one, and its
        // result is then compared with the reference.
        EXPECT_EQ(OnBothPaths([&] { return Decode(bytes); }), reference::DecodeCp51932(bytes))
            << testing::PrintToString(bytes);
        const std::u16string text = RandomText(rng, rng() % 2000);
        EXPECT_EQ(OnBothPaths([&] { return Encode(text); }), reference::EncodeCp51932(text));
    }
}

// Decoding what was encoded gives the same text again: the round trip settles after one pass.
TEST(Cp51932FastPath, DecodeEncodeDecodeIsStable)
{
    std::mt19937 rng(51320);
    for (int round = 0; round < 200; ++round) {
        const std::string bytes = RandomBytes(rng, rng() % 2000);
        const std::u16string once = Decode(bytes);
        // The text is compared, not the bytes, which may change. B0 00 reads as U+30FB; that is
        // written as A1 A6, which reads as U+30FB again.
        EXPECT_EQ(Decode(Encode(once)), once) << testing::PrintToString(bytes);
    }
}

} // namespace
} // namespace karvo
