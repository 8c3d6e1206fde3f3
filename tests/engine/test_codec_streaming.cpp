// Every codec fed in pieces, cut anywhere, gives exactly what it gives for the whole input; and
// the code pages the codecs answer to.

#include "engine/codec/CodePages.h"
#include "engine/codec/Codec.h"
#include "engine/codec/Cp932.h"
#include "engine/codec/Jis50220.h"
#include "engine/codec/Utf.h"
#include "engine/io/Exceptions.h"
#include "engine/kernels/TextKernels.h"
#include "tests/reference/ReferenceCodecs.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace karvo {
namespace {

// Holds the decoders and encoders of every code page in the table to separately written reference
// codecs. Input is fed through a fresh codec in pieces, with the last piece flagged, and the
// joined output must equal what the reference gives for the whole. Later tests place the same
// input at shifted buffer positions and run it on both the vector and the scalar loops, which must
// agree with each other as well. The rest checks how numbers and typed names lead to code pages,
// and that unknown ones are refused.
const std::vector<CodePage> kCodePages = AllCodePages();

// The code page's own reference codec; a code page without one fails the test that uses it.
const reference::ReferenceCodec* ReferenceOf(CodePage codePage)
{
    const reference::ReferenceCodec* codec = reference::ReferenceFor(codePage);
    // ADD_FAILURE records the failure but does not leave the function, so null still reaches the
    // caller, which has to test for it before using the codec.
    if (codec == nullptr)
        ADD_FAILURE() << "code page " << static_cast<int>(codePage) << " has no reference codec";
    return codec;
}

// The type of the second argument picks the direction: bytes are decoded by this overload, UTF-16
// text is encoded by the next. Without a codec a placeholder comes back instead of a null being
// followed; the test has already been marked failed by then.
std::u16string Reference(CodePage codePage, std::string_view bytes)
{
    const reference::ReferenceCodec* codec = ReferenceOf(codePage);
    return codec != nullptr ? codec->decode(bytes) : u"(no reference)";
}

std::string Reference(CodePage codePage, std::u16string_view text)
{
    const reference::ReferenceCodec* codec = ReferenceOf(codePage);
    return codec != nullptr ? codec->encode(text) : "(no reference)";
}

// The two Feed overloads give Decode and Encode one name, so that FeedInPieces can be written once
// for both directions.
void Feed(Decoder& decoder, std::string_view piece, bool last, std::u16string& out)
{
    decoder.Decode(piece, last, out);
}

void Feed(Encoder& encoder, std::u16string_view piece, bool last, std::string& out)
{
    encoder.Encode(piece, last, out);
}

// Feeds `input` cut before each of `cuts` (ascending), with an empty piece after every piece.
template <typename Out, typename Codec, typename In>
Out FeedInPieces(Codec& codec, In input, const std::vector<std::size_t>& cuts)
{
    Out out;
    std::size_t from = 0;
    // Cuts {2, 4} on six bytes feed [0,2), nothing, [2,4), nothing, and then [4,6) as the last
    // piece. The cuts must ascend and stay within the input: a smaller one would make cut - from
    // wrap round, and one past the end would make substr throw.
    for (const std::size_t cut : cuts) {
        Feed(codec, input.substr(from, cut - from), false, out);
        // An empty piece that is not the last must change nothing: a codec holding half a
        // character has to keep it and neither drop it nor write it out early.
        Feed(codec, In {}, false, out);
        from = cut;
    }
    // The last piece is sent even when it is empty, as it is when the final cut equals the input's
    // size, because only this call tells the codec that nothing more will complete what it holds.
    Feed(codec, input.substr(from), true, out);
    return out;
}

std::u16string DecodeInPieces(CodePage codePage, std::string_view bytes, const std::vector<std::size_t>& cuts)
{
    // A new decoder for each call, since it carries state from piece to piece and must not start
    // with what an earlier input left behind.
    const auto decoder = MakeDecoder(codePage);
    return FeedInPieces<std::u16string>(*decoder, bytes, cuts);
}

std::string EncodeInPieces(CodePage codePage, std::u16string_view text, const std::vector<std::size_t>& cuts)
{
    const auto encoder = MakeEncoder(codePage);
    return FeedInPieces<std::string>(*encoder, text, cuts);
}

// Inputs where a cut lands inside something: a pair, an escape, a sequence, a unit.
const std::vector<std::string>& TrickyBytes()
{
    // Inputs with a NUL inside are built with an explicit length, as a plain literal would end at
    // the first NUL. The literal before "a" is closed and reopened because a hex escape takes
    // every hex digit that follows it, and "a" is one.
    static const std::vector<std::string> inputs = {
        "",
        "a",
        "\x81",
        std::string("\x81\x00"
                    "a",
                    3),
        "\x88\x9F\x88\xA0\x81\x0A\xFC\xFC\x80\xA0\xFD\xB1 text\r\n",
        "\x1B$B\x30\x21\x30\x22\x1B(B\r\n\x1B$B\x30\r\n\x30\x21\x1B(J\\\x1B(I\x31\x0E\x32\x0F\x1B$(D\x30\x21",
        "\x1B$@\x1B&@\x1B$B\x2A\x31\x1B(Z\x1B\x1B$\x1B$(X\x1B",
        "\x1B$B\x1B(",
        "\xE3\x81\x82\xF0\x9F\x98\x80\xF0\x9F\x98\xE0\x80\xED\xA0\x80\xC2",
        "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64\xF4",
        std::string("\x41\x00\x3D\xD8\x00\xDE\x42", 7),
        std::string("\x88\x00\x00\x1B$B\x30\x21\x1B", 9),
        "\x1B(I\x31\x60\x7E\x7F\x0E\x70\x0F\x1B$B\x1B",
        // EUC-JP: kana by 8E, a pair, lead bytes before line breaks and at the end, JIS X 0212's
        // prefix, the bytes read alone.
        "\x8E\xB1\xA4\xA2\xB0\r\n\xA4\n\x8F\xB0\xA1\xA0\xFF\x80\x8E\xE0\xFE\xFE\xA4",
        "\x0E\x31\x0F\x1B$B\x30\x21\x0E\x32\x0F\x30\x21\x1B(B\r\n\x0E\r\n",
    };
    return inputs;
}

const std::vector<std::u16string>& TrickyTexts()
{
    // Unpaired surrogates are here on purpose, alone and on both sides of an "a". The literal is
    // split before that "a" so that it is not read as another digit of the escape.
    static const std::vector<std::u16string> inputs = {
        u"",
        u"a",
        u"あ",
        u"aあ\r\nい\nｶﾞ\u0080\uF8F0ⅰ\uE000¥😀\xD83D"
        "a\xDE00",
        u"\xD83D",
        u"漢字かなカナ\r\nASCII\r\n",
        u"ｱｲ漢ｳa\r\nｴ\r\n　ｵ",
    };
    return inputs;
}

// Four ways of cutting are tried on each input: not at all, once at each position, between all
// bytes, and twice close together. The first mismatch in an ASSERT ends the whole test, while the
// EXPECT lets it go on.
TEST(CodecStreaming, DecodingCutAtEveryByteEqualsTheWhole)
{
    for (const CodePage codePage : kCodePages) {
        for (const std::string& bytes : TrickyBytes()) {
            const std::u16string whole = Reference(codePage, bytes);
            ASSERT_EQ(DecodeAll(codePage, bytes), whole)
                << static_cast<int>(codePage) << " " << testing::PrintToString(bytes);
            // Both ends are included: a cut at 0 makes the first piece empty, and a cut at the
            // size makes the last one empty. The empty input is therefore run once too, with i =
            // 0.
            for (std::size_t i = 0; i <= bytes.size(); ++i)
                ASSERT_EQ(DecodeInPieces(codePage, bytes, {i}), whole)
                    << static_cast<int>(codePage) << " cut at " << i << " " << testing::PrintToString(bytes);
            // Starts at 1 so that each piece holds exactly one byte: three bytes give the cuts {1,
            // 2}. Inputs of no bytes or one byte get no cuts and go in as a single last piece.
            std::vector<std::size_t> everyByte;
            for (std::size_t i = 1; i < bytes.size(); ++i)
                everyByte.push_back(i);
            EXPECT_EQ(DecodeInPieces(codePage, bytes, everyByte), whole)
                << static_cast<int>(codePage) << testing::PrintToString(bytes);
            // The piece between the two cuts is 0 to 4 bytes long, so a sequence can begin in one
            // piece, go on in the next and end in a third. With j equal to i the middle piece is
            // empty.
            for (std::size_t i = 0; i < bytes.size(); ++i)
                for (std::size_t j = i; j < bytes.size() && j < i + 5; ++j)
                    ASSERT_EQ(DecodeInPieces(codePage, bytes, {i, j}), whole)
                        << static_cast<int>(codePage) << " cut at " << i << ", " << j << " "
                        << testing::PrintToString(bytes);
        }
    }
}

TEST(CodecStreaming, EncodingCutAtEveryUnitEqualsTheWhole)
{
    for (const CodePage codePage : kCodePages) {
        for (const std::u16string& text : TrickyTexts()) {
            const std::string whole = Reference(codePage, text);
            ASSERT_EQ(EncodeAll(codePage, text), whole) << static_cast<int>(codePage);
            // For text a cut can fall between the two halves of a surrogate pair; the encoder then
            // has to hold the high half until the next piece shows whether a low one follows.
            for (std::size_t i = 0; i <= text.size(); ++i)
                ASSERT_EQ(EncodeInPieces(codePage, text, {i}), whole) << static_cast<int>(codePage) << " cut at " << i;
            std::vector<std::size_t> everyUnit;
            for (std::size_t i = 1; i < text.size(); ++i)
                everyUnit.push_back(i);
            EXPECT_EQ(EncodeInPieces(codePage, text, everyUnit), whole) << static_cast<int>(codePage);
        }
    }
}

std::vector<std::size_t> RandomCuts(std::mt19937& rng, std::size_t length)
{
    std::vector<std::size_t> cuts;
    // The cuts ascend, as FeedInPieces needs, and begin at 0 unless the input is empty. A step may
    // be 0, which repeats a cut and so makes an empty piece: steps 4, 0 and 7 over a length of 10
    // give {0, 4, 4}.
    for (std::size_t at = 0; at < length; at += rng() % 9)
        cuts.push_back(at);
    return cuts;
}

TEST(CodecStreaming, RandomInputInRandomPiecesEqualsTheWhole)
{
    // The fixed seed makes every run try the same inputs, so a failure can be repeated. Adding or
    // moving a call to rng changes everything drawn after it.
    std::mt19937 rng(2024);
    // Whole sequences and bare beginnings of them; single random bytes would seldom line up into
    // an escape or a valid character.
    const std::string alphabet[] = {
        "\x1B$B",           "\x1B(B", "\x1B(I", "\x1B", "\r\n",     "\x0E",     "\x0F",     "\x88\x9F", "\xE3\x81\x82",
        "\xF0\x9F\x98\x80", "\xED",   "\x81",   "a",    "\x30\x21", "\xA4\xA2", "\x8E\xB1", "\x8F"};
    for (int round = 0; round < 200; ++round) {
        std::string bytes;
        std::u16string text;
        const std::size_t length = rng() % 400;
        while (bytes.size() < length) {
            if (rng() % 2)
                bytes += alphabet[rng() % std::size(alphabet)];
            else
                bytes += static_cast<char>(rng());
            // About one unit in three is ASCII; the others are the low 16 bits of a random number,
            // so unpaired surrogates turn up as well. One unit is added per turn, whatever number
            // of bytes the turn added.
            text += static_cast<char16_t>(rng() % 3 == 0 ? rng() % 0x80 : rng());
        }
        for (const CodePage codePage : kCodePages) {
            EXPECT_EQ(DecodeInPieces(codePage, bytes, RandomCuts(rng, bytes.size())), Reference(codePage, bytes))
                << static_cast<int>(codePage) << " " << testing::PrintToString(bytes);
            EXPECT_EQ(EncodeInPieces(codePage, text, RandomCuts(rng, text.size())), Reference(codePage, text))
                << static_cast<int>(codePage);
        }
    }
}

// Numbers from outside (a command line) become code pages under their Windows numbers, which the
// program also prints; any other number is refused as the codecs refuse it.
TEST(CodePages, NumbersFromOutside)
{
    const std::pair<int, CodePage> known[] = {
        {1200, CodePage::Utf16Le},         {1201, CodePage::Utf16Be}, {65001, CodePage::Utf8},
        {932, CodePage::ShiftJis},         {50220, CodePage::Jis},    {50221, CodePage::JisKanaByEscape},
        {50222, CodePage::JisKanaByShift}, {51932, CodePage::EucJp}};
    for (const auto& [number, codePage] : known)
        EXPECT_EQ(CodePageFromNumber(number), codePage) << number;
    // Numbers that must not be taken for a near neighbour, such as 20932 beside 51932 or 50225
    // beside 50222.
    for (const int number : {0, -1, 437, 1252, 20932, 50225, 51949, 65000, 12000}) {
        try {
            CodePageFromNumber(number);
            // Reached only when nothing was thrown. The exact message is compared below, so
            // rewording it means changing this test and OnlyThoseOfTheTableAreKnown together.
            ADD_FAILURE() << number << " accepted";
        } catch (const EEncodingError& e) {
            EXPECT_STREQ(e.what(), "コード ページが無効です");
        }
    }
}

// Code pages by the names people type, letter case ignored, and by number; each name leads to one
// code page only.
TEST(CodePages, NamesPeopleType)
{
    const std::pair<const char*, CodePage> typed[] = {
        {"utf-16le", CodePage::Utf16Le},
        {"UTF-16", CodePage::Utf16Le},
        {"utf-16be", CodePage::Utf16Be},
        {"utf-8", CodePage::Utf8},
        {"UTF8", CodePage::Utf8},
        {"shift_jis", CodePage::ShiftJis},
        {"Shift-JIS", CodePage::ShiftJis},
        {"sjis", CodePage::ShiftJis},
        {"CP932", CodePage::ShiftJis},
        {"windows-31j", CodePage::ShiftJis},
        {"MS932", CodePage::ShiftJis},
        {"iso-2022-jp", CodePage::Jis},
        {"jis", CodePage::Jis},
        {"cp50220", CodePage::Jis},
        {"csISO2022JP", CodePage::JisKanaByEscape},
        {"cp50221", CodePage::JisKanaByEscape},
        {"cp50222", CodePage::JisKanaByShift},
        {"euc-jp", CodePage::EucJp},
        {"EUCJP", CodePage::EucJp},
        {"cp51932", CodePage::EucJp},
        {"51932", CodePage::EucJp},
        {"932", CodePage::ShiftJis},
        {"1200", CodePage::Utf16Le},
    };
    for (const auto& [name, codePage] : typed) {
        const CodePageRow* row = FindCodePageNamed(name);
        // ASSERT rather than EXPECT, because the row is followed on the next line.
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ(row->codePage, codePage) << name;
    }
    // A name has to match as a whole: blanks around it, extra characters after a number and mere
    // beginnings of a name are all refused, with null and not with an exception.
    for (const char* name : {"", "utf", "utf-9", " 932", "932 ", "932x", "437", "-1", "auto", "euc", "jis2"})
        EXPECT_EQ(FindCodePageNamed(name), nullptr) << name;
    // A name two rows shared would find the first of them from the second.
    for (const CodePageRow& row : CodePageTable()) {
        // Addresses are compared, not contents, so the lookup has to return a pointer into the
        // same table that this loop walks.
        EXPECT_EQ(FindCodePageNamed(row.name), &row) << row.name;
        EXPECT_EQ(FindCodePageNamed(std::to_string(static_cast<int>(row.codePage))), &row);
        for (const std::string_view alias : row.aliases)
            EXPECT_EQ(FindCodePageNamed(alias), &row) << alias;
    }
}

// The scalar loops taken for as long as it lives.
class ScalarPath {
public:
    // The switch lives outside this object, and the destructor sets it to false rather than to
    // what it was before. Two of these must therefore not overlap, or the end of the first would
    // put the other back on the vector path.
    ScalarPath() { kernels::ForceScalarPath(true); }
    ~ScalarPath() { kernels::ForceScalarPath(false); }
    // A copy's destructor would switch the vector path back on while the original was still in
    // use.
    ScalarPath(const ScalarPath&) = delete;
    ScalarPath& operator=(const ScalarPath&) = delete;
};

// What a decoder gives and notes for `bytes` placed `offset` bytes into a buffer, cut at `cut`,
// appended to `before` units already in the output (so that the output starts at any alignment).
struct Decoded {
    std::u16string text;
    // The kind and position of each loss. The comparison below covers these along with the text,
    // so two paths that write the same text but report losses differently are not equal.
    std::vector<std::pair<LossKind, std::int64_t>> notes;
    friend bool operator==(const Decoded&, const Decoded&) = default;
};

Decoded DecodeAt(CodePage codePage, std::string_view bytes, std::size_t offset, std::size_t cut, std::size_t before)
{
    // The filler moves the first real byte `offset` bytes on from the buffer's start, and the view
    // below leaves it out. The view points into this buffer, which has to outlive both Decode
    // calls.
    const std::string buffer = std::string(offset, 'x') + std::string(bytes);
    const std::string_view placed = std::string_view(buffer).substr(offset);
    // Declared before the decoder, which is given its address, so that it is destroyed after it.
    LossLog log;
    const auto decoder = MakeDecoder(codePage);
    decoder->SetLossLog(&log);
    Decoded d;
    d.text.assign(before, u'.');
    decoder->Decode(placed.substr(0, cut), false, d.text);
    // Gives the log the number of units the first piece produced, leaving out the filler: with 5
    // units of filler and 12 decoded, the size is 17 and the base 12. It must come between the two
    // calls, when that count is known and the second piece has not been decoded.
    log.SetBase(static_cast<std::int64_t>(d.text.size() - before));
    decoder->Decode(placed.substr(cut), true, d.text);
    for (const LossEvent& e : log.events)
        d.notes.emplace_back(e.kind, e.position);
    return d;
}

std::string EncodeAt(CodePage codePage, std::u16string_view text, std::size_t offset, std::size_t cut,
                     std::size_t before)
{
    // The offset here counts UTF-16 units, so each step moves the input by two bytes.
    const std::u16string buffer = std::u16string(offset, u'x') + std::u16string(text);
    const std::u16string_view placed = std::u16string_view(buffer).substr(offset);
    const auto encoder = MakeEncoder(codePage);
    std::string out(before, '.');
    encoder->Encode(placed.substr(0, cut), false, out);
    encoder->Encode(placed.substr(cut), true, out);
    return out;
}

// Runs of what the kernels take in bulk (ASCII, kana and kanji in each encoding, CR LF) long
// enough to fill vectors, mixed with what stops them: malformed bytes, escapes, surrogates.
std::string KernelBytes(std::mt19937& rng, std::size_t length)
{
    const std::string pieces[] = {
        "The quick brown fox ",
        "\r\n",
        "\xE3\x81\x82\xE6\xBC\xA2\xE5\xAD\x97",
        "\xC3\xA9\xC2\xA5",
        "\xF0\x9F\x98\x80",
        "\x88\x9F\x8A\xBF\x82\xA0\x83\x41",
        "\xB1\xDF",
        "\x1B$B\x30\x21\x34\x41",
        "\x1B(B",
        "\x1B(I\x31\x60",
        "\x0E\x0F",
        "\x1B",
        "\x81",
        "\xED\xA0\x80",
        "\xE3\x81",
        std::string("\x81\x00", 2),
        "\xFF",
        "\x00\xD8",
    };
    std::string bytes;
    while (bytes.size() < length) {
        const std::string& piece = pieces[rng() % std::size(pieces)];
        // Adds the piece 0 to 5 times: a draw of 3 runs the body three times, and a draw of 0 adds
        // nothing and leaves the outer loop to draw again. The result can end somewhat longer than
        // `length`, since a run is never cut short.
        for (unsigned repeat = rng() % 6; repeat-- > 0;)
            bytes += piece;
    }
    return bytes;
}

std::u16string KernelText(std::mt19937& rng, std::size_t length)
{
    // The lone high and low halves are separate pieces, so they appear unpaired but also form a
    // valid pair when one run ends with the high half and the next begins with the low.
    const std::u16string pieces[] = {
        u"The quick brown fox ",     u"\r\n",   u"漢字かなカナ", u"é¥ñ", u"ｶﾞﾊﾟ", u"😀", u"\xD83D", u"\xDE00",
        u"\u0080\u07FF\u0800\uFFFF", u"\uE000", u"\x1B\x0E",
    };
    std::u16string text;
    while (text.size() < length) {
        const std::u16string& piece = pieces[rng() % std::size(pieces)];
        for (unsigned repeat = rng() % 6; repeat-- > 0;)
            text += piece;
    }
    return text;
}

// Each codec gives the same on the vector path and on the scalar path, cut at every point, with
// input and output at every alignment a vector can have.
TEST(CodecPaths, VectorAndScalarGiveTheSame)
{
    std::mt19937 rng(1201);
    // Copies, so that the generated inputs added below do not end up in the lists the other tests
    // share.
    std::vector<std::string> inputs = TrickyBytes();
    std::vector<std::u16string> texts = TrickyTexts();
    for (int round = 0; round < 12; ++round) {
        inputs.push_back(KernelBytes(rng, 40 + rng() % 300));
        texts.push_back(KernelText(rng, 40 + rng() % 300));
    }
    // One long run, a switch by escape, then another long run, so that the bulk loops have to stop
    // and start again well away from either end.
    inputs.push_back(std::string(200, 'a') + "\x1B$B" + std::string(200, '\x30'));
    texts.push_back(std::u16string(200, u'a') + std::u16string(200, u'あ'));
    for (const CodePage codePage : kCodePages) {
        SCOPED_TRACE(static_cast<int>(codePage));
        for (const std::string& bytes : inputs) {
            for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
                // Tying both shifts to the cut varies the alignments without two more loops; cut
                // 70 gives offset 6 and 4 units of filler. As 64 and 33 share no factor, the same
                // pairing returns only after 2112 cuts.
                const std::size_t offset = cut % 64, before = cut % 33;
                const Decoded vector = DecodeAt(codePage, bytes, offset, cut, before);
                // The lambda limits the forced scalar path to this one call; the result is made
                // before `path` is destroyed, and the next turn's vector run finds the switch off
                // again.
                const Decoded scalar = [&] {
                    const ScalarPath path;
                    return DecodeAt(codePage, bytes, offset, cut, before);
                }();
                ASSERT_EQ(vector, scalar) << "cut at " << cut << " " << testing::PrintToString(bytes);
                // Agreement between the two paths is not enough, as both could be wrong in the
                // same way, so the text without its filler is held to the reference too.
                ASSERT_EQ(vector.text.substr(before), Reference(codePage, bytes)) << "cut at " << cut;
            }
        }
        for (const std::u16string& text : texts) {
            for (std::size_t cut = 0; cut <= text.size(); ++cut) {
                const std::size_t offset = cut % 32, before = cut % 65;
                const std::string vector = EncodeAt(codePage, text, offset, cut, before);
                const std::string scalar = [&] {
                    const ScalarPath path;
                    return EncodeAt(codePage, text, offset, cut, before);
                }();
                ASSERT_EQ(vector, scalar) << "cut at " << cut;
                ASSERT_EQ(vector.substr(before), Reference(codePage, text)) << "cut at " << cut;
            }
        }
    }
}

// A run of every length a vector loop or its tail may take, starting at every alignment.
TEST(CodecPaths, RunsOfEveryLengthAtEveryAlignment)
{
    const std::u16string units[] = {u"a", u"é", u"あ", u"ｱ", u"\r\n"};
    for (const CodePage codePage : kCodePages) {
        SCOPED_TRACE(static_cast<int>(codePage));
        for (const std::u16string& unit : units) {
            std::u16string text;
            // The text grows in the loop's step, so it always holds `length` copies of the unit;
            // for CR LF that is twice as many units.
            for (std::size_t length = 0; length <= 140; ++length, text += unit) {
                // The run stands both at the very start and after two other characters, so it is
                // met at two different positions in one input.
                const std::u16string mixed = text + u"漢a" + text;
                const std::string bytes = EncodeAll(codePage, mixed);
                // Even lengths try all 64 offsets; odd ones try every seventh (0, 7, up to 63),
                // ten in all, which keeps the time down.
                for (std::size_t offset = 0; offset < 64; offset += length % 2 == 0 ? 1 : 7) {
                    const std::size_t cut = bytes.size() / 2;
                    const Decoded vector = DecodeAt(codePage, bytes, offset, cut, offset % 17);
                    // Must stay below the vector run: declared any earlier, it would have both
                    // runs take the scalar loops and the comparison would prove nothing. It ends
                    // with each turn, so the next one starts on the vector path.
                    const ScalarPath path;
                    ASSERT_EQ(DecodeAt(codePage, bytes, offset, cut, offset % 17), vector)
                        << testing::PrintToString(bytes) << " at " << offset;
                }
                for (std::size_t offset = 0; offset < 32; offset += length % 2 == 0 ? 1 : 5) {
                    const std::string vector = EncodeAt(codePage, mixed, offset, mixed.size() / 2, offset % 9);
                    const ScalarPath path;
                    ASSERT_EQ(EncodeAt(codePage, mixed, offset, mixed.size() / 2, offset % 9), vector)
                        << length << " at " << offset;
                }
            }
        }
    }
}

// Each code page of the table is held to a reference of its own, never to another's.
TEST(CodePages, EachHasAReferenceCodecOfItsOwn)
{
    for (const CodePage codePage : kCodePages) {
        const reference::ReferenceCodec* codec = reference::ReferenceFor(codePage);
        // Asks ReferenceFor directly and stops at null, since the codec is followed on the next
        // line.
        ASSERT_NE(codec, nullptr) << static_cast<int>(codePage);
        EXPECT_EQ(codec->codePage, codePage);
    }
}

TEST(CodePages, OnlyThoseOfTheTableAreKnown)
{
    for (const CodePage codePage : kCodePages) {
        EXPECT_TRUE(IsSupportedCodePage(codePage));
        EXPECT_NE(MakeDecoder(codePage), nullptr);
        EXPECT_NE(MakeEncoder(codePage), nullptr);
    }
    for (const int number : {0, -1, 1252, 20932, 50225, 51949, 65000, 12000}) {
        // The cast makes a value that no enumerator has, which is how an unchecked number would
        // reach the codecs.
        const auto codePage = static_cast<CodePage>(number);
        EXPECT_FALSE(IsSupportedCodePage(codePage)) << number;
        // Every way in is tried: making a decoder, making an encoder, and converting a whole input
        // in either direction. The lambdas hold `codePage` by reference, which is sound because
        // they are called within the same turn of the loop.
        for (const auto& make : std::vector<std::function<void()>> {
                 [&] { MakeDecoder(codePage); }, [&] { MakeEncoder(codePage); }, [&] { DecodeAll(codePage, "a"); },
                 [&] { EncodeAll(codePage, u"a"); }}) {
            try {
                make();
                ADD_FAILURE() << number << " accepted";
            } catch (const EEncodingError& e) {
                EXPECT_STREQ(e.what(), "コード ページが無効です");
            }
        }
    }
}

} // namespace
} // namespace karvo
