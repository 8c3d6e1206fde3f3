// The vector kernels against their scalar twins, on every instruction set this processor runs:
// the same result and the same output bytes (nothing written past what is reported), for random
// text and for the edges (every alignment, every starting point, a break or a byte of 0x7F/0x80 at
// every position, lengths 0 to 200 and a few large ones). Each input sits at the very end of its
// own allocation, so the sanitizer build catches any read past it.

#include "engine/codec/Utf.h"
#include "engine/kernels/TextKernels.h"
#include "tests/reference/ReferenceCodecs.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace karvo::kernels {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Units = std::vector<char16_t>;

constexpr std::size_t kLongest = 200;
constexpr std::size_t kAlignments = 64;
const std::size_t kLarge[] = {4096 + 7, 65536 + 33, 300000};

// Runs `check` once for each vector instruction set, with that one taken.
void ForEachTarget(const std::function<void()>& check)
{
    for (const std::string& target : vector::Targets()) {
        SCOPED_TRACE("target " + target);
        ASSERT_TRUE(vector::UseTarget(target));
        check();
        if (::testing::Test::HasFailure())
            break;
    }
    vector::UseTarget("");
}

// `input` copied `offset` elements into a buffer that ends where it ends.
template <typename T>
std::vector<T> Placed(const std::vector<T>& input, std::size_t offset)
{
    std::vector<T> buffer(offset + input.size(), T(0x55));
    std::copy(input.begin(), input.end(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
    return buffer;
}

// Output buffers start filled with this, so a write past the reported end shows.
constexpr std::uint8_t kUntouched = 0xA5;

void CheckBreaks(const Units& text, std::size_t offset, std::size_t from)
{
    if (::testing::Test::HasFailure())
        return; // one failure tells; thousands would bury it
    const Units buffer = Placed(text, offset);
    const char16_t* s = buffer.data() + offset;
    const std::size_t n = text.size();
    ASSERT_EQ(vector::FindBreak(s, n, from), scalar::FindBreak(s, n, from)) << "offset " << offset << " from " << from;
    ASSERT_EQ(vector::FindLoneBreak(s, n, from), scalar::FindLoneBreak(s, n, from))
        << "offset " << offset << " from " << from;
    ASSERT_EQ(vector::CountLineFeeds(s + from, n - from), scalar::CountLineFeeds(s + from, n - from))
        << "offset " << offset << " from " << from;
}

void CheckBytes(const Bytes& bytes, std::size_t offset)
{
    if (::testing::Test::HasFailure())
        return; // one failure tells; thousands would bury it
    const Bytes buffer = Placed(bytes, offset);
    const std::uint8_t* s = buffer.data() + offset;
    const std::size_t n = bytes.size();
    ASSERT_EQ(vector::AsciiPrefix(s, n), scalar::AsciiPrefix(s, n)) << "offset " << offset;

    Units wideScalar(n, kUntouched), wideVector(n, kUntouched);
    ASSERT_EQ(vector::WidenAscii(s, n, wideVector.data()), scalar::WidenAscii(s, n, wideScalar.data()));
    ASSERT_EQ(wideVector, wideScalar) << "offset " << offset;
    Units jisScalar(n, kUntouched), jisVector(n, kUntouched);
    ASSERT_EQ(vector::WidenJisAscii(s, n, jisVector.data()), scalar::WidenJisAscii(s, n, jisScalar.data()));
    ASSERT_EQ(jisVector, jisScalar) << "offset " << offset;
    for (const bool jis : {false, true}) {
        Bytes linesScalar(n, kUntouched), linesVector(n, kUntouched);
        ASSERT_EQ(vector::CopyAsciiLines(s, n, jis, linesVector.data()),
                  scalar::CopyAsciiLines(s, n, jis, linesScalar.data()))
            << "offset " << offset << (jis ? " jis" : "");
        ASSERT_EQ(linesVector, linesScalar) << "offset " << offset << (jis ? " jis" : "");
    }

    // The UTF converters may use the room past what they wrote.
    Units utf16Scalar(n, kUntouched), utf16Vector(n, kUntouched);
    const ReadWritten decoded = scalar::Utf8ToUtf16(s, n, utf16Scalar.data());
    ASSERT_EQ(vector::Utf8ToUtf16(s, n, utf16Vector.data()), decoded) << "offset " << offset;
    utf16Vector.resize(decoded.written), utf16Scalar.resize(decoded.written);
    ASSERT_EQ(utf16Vector, utf16Scalar) << "offset " << offset;

    const std::size_t pairs = n / 2;
    // Past the pairs it reports, the JIS arithmetic may have written anything.
    Bytes plainScalar(2 * pairs, kUntouched), plainVector(2 * pairs, kUntouched);
    const std::size_t plain = scalar::JisPairsToShiftJis(s, pairs, plainScalar.data());
    ASSERT_EQ(vector::JisPairsToShiftJis(s, pairs, plainVector.data()), plain) << "offset " << offset;
    ASSERT_TRUE(std::equal(plainScalar.begin(), plainScalar.begin() + static_cast<std::ptrdiff_t>(2 * plain),
                           plainVector.begin()))
        << "offset " << offset;
    const std::size_t plainBack = scalar::ShiftJisPairsToJis(s, pairs, plainScalar.data());
    ASSERT_EQ(vector::ShiftJisPairsToJis(s, pairs, plainVector.data()), plainBack) << "offset " << offset;
    ASSERT_TRUE(std::equal(plainScalar.begin(), plainScalar.begin() + static_cast<std::ptrdiff_t>(2 * plainBack),
                           plainVector.begin()))
        << "offset " << offset;

    Bytes swappedScalar(2 * pairs, kUntouched), swappedVector(2 * pairs, kUntouched);
    scalar::SwapBytePairs(s, pairs, swappedScalar.data());
    vector::SwapBytePairs(s, pairs, swappedVector.data());
    ASSERT_EQ(swappedVector, swappedScalar) << "offset " << offset;
    Bytes inPlace = buffer; // as a decoder swaps what it has just read
    vector::SwapBytePairs(inPlace.data() + offset, pairs, inPlace.data() + offset);
    ASSERT_TRUE(
        std::equal(swappedScalar.begin(), swappedScalar.end(), inPlace.begin() + static_cast<std::ptrdiff_t>(offset)))
        << "offset " << offset;
}

void CheckUnits(const Units& text, std::size_t offset)
{
    if (::testing::Test::HasFailure())
        return; // one failure tells; thousands would bury it
    const Units buffer = Placed(text, offset);
    const char16_t* s = buffer.data() + offset;
    const std::size_t n = text.size();

    Bytes narrowScalar(n, kUntouched), narrowVector(n, kUntouched);
    ASSERT_EQ(vector::NarrowAscii(s, n, narrowVector.data()), scalar::NarrowAscii(s, n, narrowScalar.data()));
    ASSERT_EQ(narrowVector, narrowScalar) << "offset " << offset;

    Bytes utf8Scalar(3 * n, kUntouched), utf8Vector(3 * n, kUntouched);
    const ReadWritten encoded = scalar::Utf16ToUtf8(s, n, utf8Scalar.data());
    ASSERT_EQ(vector::Utf16ToUtf8(s, n, utf8Vector.data()), encoded) << "offset " << offset;
    utf8Vector.resize(encoded.written), utf8Scalar.resize(encoded.written);
    ASSERT_EQ(utf8Vector, utf8Scalar) << "offset " << offset;
}

// A table for EncodeByTable with every kind of entry: two-byte codes (kana and kanji, and the last
// unit, whose entry is the one before the extra one the vector reads take), one-byte codes (Latin-1
// and half-width katakana), and units with none (U+00A5 and the rest).
const std::vector<std::uint16_t>& TableCodes()
{
    static const std::vector<std::uint16_t> codes = [] {
        std::vector<std::uint16_t> table(0x10000 + 1);
        for (std::size_t unit = 0; unit < 0x10000; ++unit) {
            if (unit >= 0x80 && unit <= 0xFF && unit != 0xA5)
                table[unit] = static_cast<std::uint16_t>(unit);
            else if (unit >= 0xFF61 && unit <= 0xFF9F)
                table[unit] = static_cast<std::uint16_t>(unit - 0xFF61 + 0xA1);
            else if ((unit >= 0x3000 && unit <= 0x9FFF && unit % 97 != 0) || unit == 0xFFFF)
                table[unit] = static_cast<std::uint16_t>(0x8140 + unit % 0x7000);
        }
        return table;
    }();
    return codes;
}

void CheckTable(const Units& text, std::size_t offset)
{
    if (::testing::Test::HasFailure())
        return;
    const Units buffer = Placed(text, offset);
    const char16_t* s = buffer.data() + offset;
    const std::size_t n = text.size();
    for (const bool singles : {true, false}) {
        // The encoder may use the room past what it wrote.
        Bytes scalarOut(2 * n, kUntouched), vectorOut(2 * n, kUntouched);
        const ReadWritten encoded = scalar::EncodeByTable(s, n, TableCodes().data(), singles, scalarOut.data());
        ASSERT_EQ(vector::EncodeByTable(s, n, TableCodes().data(), singles, vectorOut.data()), encoded)
            << "offset " << offset << (singles ? " singles" : "");
        scalarOut.resize(encoded.written), vectorOut.resize(encoded.written);
        ASSERT_EQ(vectorOut, scalarOut) << "offset " << offset << (singles ? " singles" : "");
    }
}

// Text of `n` units drawn from `alphabet`.
Units RandomUnits(std::mt19937& rng, std::size_t n, const std::vector<char16_t>& alphabet)
{
    Units text(n);
    for (char16_t& u : text)
        u = alphabet[rng() % alphabet.size()];
    return text;
}

// Bytes made of `n` pieces drawn from `pieces`, cut to at most `n` bytes.
Bytes RandomPieces(std::mt19937& rng, std::size_t n, const std::vector<std::string>& pieces)
{
    Bytes bytes;
    while (bytes.size() < n) {
        const std::string& piece = pieces[rng() % pieces.size()];
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
    bytes.resize(n);
    return bytes;
}

// Units whose low or high byte is CR or LF, beside the real ones, catch a search done by bytes.
const std::vector<char16_t> kBreakAlphabet = {u'a', u'\r', u'\n', u'あ', 0x0D00, 0x0A0D, 0x010A, u'\r', u'\n'};
// Lines of prose ended by CR LF, with now and then a lone CR or LF.
const std::vector<char16_t> kLineAlphabet = {u'a', u'あ', u'漢', u'。', 0x0D0A};

Units CrLfLines(std::mt19937& rng, std::size_t n)
{
    Units text;
    while (text.size() < n) {
        const std::size_t line = rng() % 40;
        for (std::size_t k = 0; k < line; ++k)
            text.push_back(kLineAlphabet[rng() % kLineAlphabet.size()]);
        const unsigned pick = rng() % 50;
        if (pick == 0)
            text.push_back(u'\r');
        else if (pick == 1)
            text.push_back(u'\n');
        else
            text.insert(text.end(), {u'\r', u'\n'});
    }
    text.resize(n);
    return text;
}

TEST(TextKernels, BreakSearchesAgreeFromEveryStartAtEveryAlignment)
{
    std::mt19937 rng(15);
    ForEachTarget([&] {
        for (std::size_t n = 0; n <= kLongest; ++n) {
            const Units sparse = CrLfLines(rng, n);
            const Units dense = RandomUnits(rng, n, kBreakAlphabet);
            for (std::size_t offset = 0; offset < kAlignments; ++offset) {
                for (const Units* text : {&sparse, &dense}) {
                    CheckBreaks(*text, offset, 0);
                    CheckBreaks(*text, offset, n / 3);
                }
            }
            for (std::size_t from = 0; from <= n; ++from) {
                CheckBreaks(sparse, n % 7, from);
                CheckBreaks(dense, from % kAlignments, from);
            }
        }
        for (const std::size_t n : kLarge) {
            const Units sparse = CrLfLines(rng, n);
            for (const std::size_t from : {std::size_t {0}, std::size_t {1}, n / 2, n - 1})
                CheckBreaks(sparse, from % 5, from);
            CheckBreaks(Units(n, u'x'), 3, 0);
        }
        // More LFs than 16 bits count, in every lane of the widest vector: counts kept in lanes of 16
        // bits must be added up on the way.
        CheckBreaks(Units(2 * 0xFFFF * 32 + 37, u'\n'), 1, 0);
    });
}

TEST(TextKernels, BreakSearchesAgreeWithABreakAtEveryPosition)
{
    const std::vector<Units> breaks = {{u'\r'}, {u'\n'}, {u'\r', u'\n'}, {u'\n', u'\r'}, {u'\r', u'\r'}};
    ForEachTarget([&] {
        for (std::size_t n = 1; n <= kLongest; ++n) {
            for (std::size_t at = 0; at < n; ++at) {
                for (const Units& put : breaks) {
                    // In plain text, and in text whose every other line ends in CR LF.
                    Units plain(n, u'x');
                    Units paired(n, u'x');
                    for (std::size_t k = 0; k + 1 < n; k += 5) {
                        paired[k] = u'\r';
                        paired[k + 1] = u'\n';
                    }
                    for (std::size_t k = 0; k < put.size() && at + k < n; ++k)
                        plain[at + k] = paired[at + k] = put[k];
                    CheckBreaks(plain, at % kAlignments, 0);
                    CheckBreaks(paired, (at + 1) % kAlignments, 0);
                    CheckBreaks(paired, 0, at);
                }
            }
        }
    });
}

TEST(TextKernels, ByteAndUnitKernelsAgreeWithA7For80AtEveryPosition)
{
    // The last below and the first above each limit; a lead byte; a unit whose low byte is ASCII;
    // the escape and shifts that end ASCII text in JIS, and their neighbours.
    const std::uint8_t bytes[] = {0x7F, 0x80, 0xE3, 0x0A, 0x0D, 0x0E, 0x0F, 0x10, 0x1A, 0x1B, 0x1C};
    const char16_t units[] = {0x7F, 0x80, 0x100, 0x0800, 0xD800};
    const char16_t inKana[] = {0x7F, 0x80, 0xDFFF};
    ForEachTarget([&] {
        for (std::size_t n = 1; n <= kLongest; ++n) {
            for (std::size_t at = 0; at < n; ++at) {
                for (const std::uint8_t b : bytes) {
                    Bytes text(n, 'a');
                    text[at] = b;
                    CheckBytes(text, at % kAlignments);
                }
                for (const char16_t u : units) {
                    Units text(n, u'a');
                    text[at] = u;
                    CheckUnits(text, at % kAlignments);
                }
                for (const char16_t u : inKana) {
                    Units kana(n, u'か');
                    kana[at] = u;
                    CheckUnits(kana, (at + 3) % kAlignments);
                }
            }
        }
    });
}

// UTF-8 pieces: every length, the edges of each, and what is malformed or cut off.
const std::vector<std::string> kUtf8Pieces = {"a",
                                              "\r\n",
                                              "\x7F",
                                              "\xC2\x80",
                                              "\xDF\xBF",
                                              "\xC3\xA9",
                                              "\xE0\xA0\x80",
                                              "\xE3\x81\x82",
                                              "\xEF\xBF\xBF",
                                              "\xED\x9F\xBF",
                                              "\xEE\x80\x80",
                                              "\xE6\xBC\xA2",
                                              "\xE3\x80\x82",
                                              "\xF0\x9F\x98\x80",
                                              "\xE0\x9F\xBF",
                                              "\xED\xA0\x80",
                                              "\xC0\x80",
                                              "\xC1\xBF",
                                              "\x80",
                                              "\xBF",
                                              "\xE3\x81",
                                              "\xC3",
                                              "\xF5",
                                              "\xFF"};
// Pieces of well-formed Japanese text, so that long runs get through.
const std::vector<std::string> kProsePieces = {
    "\xE3\x81\x82", "\xE6\xBC\xA2", "\xE3\x80\x82", "\xE3\x82\xAB", "\r\n", "a", "\xC3\xA9"};
// Lines of ASCII, mostly ended by CR LF, with the bytes that end ASCII text here and there.
const std::vector<std::string> kAsciiLinePieces = {"a",    "text ", "\r\n", "\r\n", "\r",  "\n",
                                                   "\x1B", "\x0E",  "\x0F", "\x80", "\xFF"};
// JIS X 0208 pairs: kana and kanji, the first and last cells of the rows the arithmetic takes, and
// the pairs just past them, with an escape and bytes that are no cell. Then the same in Shift-JIS,
// with the trail bytes around 7F and the half-width katakana, which are single bytes.
const std::vector<std::string> kJisPairPieces = {"$\"", "%+", "0!",    "F|",    "!#",   "!!",      "!~", "$s",
                                                 "$t",  "%v", "%w",    "OS",    "OT",   "s~",      "t!", "/~",
                                                 "\"!", "0 ", "0\x7F", "\x1B(", "\r\n", "\x80\xA1"};
const std::vector<std::string> kShiftJisPairPieces = {
    "\x82\xA0", "\x83\x4A", "\x88\x9F", "\x93\xFA", "\x81\x40", "\x81\xFC", "\x82\xF1", "\x82\xF2",
    "\x83\x96", "\x83\x97", "\x98\x72", "\x98\x73", "\xEA\x9E", "\xEA\x9F", "\x81\xAD", "\x87\x40",
    "\xED\x40", "\x88\x7E", "\x88\x80", "\x88\x7F", "\x88\x3F", "\x88\xFD", "\xB1",     "\r\n"};
const std::vector<char16_t> kUnitAlphabet = {u'a',  u'\r',  u'\n',  0x7F,   0x80,   0x7FF,  0x800,  u'あ',
                                             u'漢', 0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFF};
const std::vector<char16_t> kJapaneseAlphabet = {u'あ', u'漢', u'。', u'カ', u'é', u'\r', u'\n'};
const std::vector<char16_t> kTableAlphabet = {u'あ', u'漢', u'。', u'\0', u'a', u'\n', u'é', u'ｱ', 0xA5, 0xFFFF};

TEST(TextKernels, RandomTextAgreesAtEveryAlignment)
{
    std::mt19937 rng(2026);
    ForEachTarget([&] {
        for (std::size_t n = 0; n <= kLongest; ++n) {
            for (std::size_t offset = 0; offset < kAlignments; offset += 1 + n % 5) {
                CheckBytes(RandomPieces(rng, n, kUtf8Pieces), offset);
                CheckBytes(RandomPieces(rng, n, kProsePieces), offset);
                CheckBytes(RandomPieces(rng, n, kAsciiLinePieces), offset);
                CheckBytes(RandomPieces(rng, n, kJisPairPieces), offset);
                CheckBytes(RandomPieces(rng, n, kShiftJisPairPieces), offset);
                Bytes random(n);
                for (std::uint8_t& b : random)
                    b = static_cast<std::uint8_t>(rng());
                CheckBytes(random, offset);
                CheckUnits(RandomUnits(rng, n, kUnitAlphabet), offset);
                CheckUnits(RandomUnits(rng, n, kJapaneseAlphabet), offset);
                CheckTable(RandomUnits(rng, n, kTableAlphabet), offset);
                CheckTable(RandomUnits(rng, n, kJapaneseAlphabet), offset);
            }
        }
        for (const std::size_t n : kLarge) {
            CheckBytes(RandomPieces(rng, n, kProsePieces), 1);
            CheckBytes(RandomPieces(rng, n, {"$\"", "0!", "F|", "!#"}), 1);
            CheckBytes(RandomPieces(rng, n, {"\x82\xA0", "\x88\x9F", "\x93\xFA", "\x81\x42"}), 1);
            CheckBytes(Bytes(n, 'a'), 0);
            CheckUnits(RandomUnits(rng, n, kJapaneseAlphabet), 1);
            CheckUnits(Units(n, u'a'), 2);
            CheckTable(RandomUnits(rng, n, kJapaneseAlphabet), 1);
        }
    });
}

TEST(TextKernels, UtfKernelsAgreeWithAMalformedPieceAtEveryPosition)
{
    const std::vector<std::string> bad = {"\xF0\x9F\x98\x80", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xC1\xBF", "\x80",
                                          "\xE3\x81",         "\xC3",         "\xE3\x41\x82"};
    ForEachTarget([&] {
        for (std::size_t chars = 0; chars <= 70; ++chars) {
            for (std::size_t at = 0; at <= chars; ++at) {
                for (const std::string& piece : bad) {
                    for (const std::string filler : {"\xE3\x81\x82", "\xC3\xA9"}) {
                        std::string text;
                        for (std::size_t k = 0; k < chars; ++k)
                            text += k == at ? piece : filler;
                        if (at == chars)
                            text += piece; // cut off by the end
                        CheckBytes(Bytes(text.begin(), text.end()), at % kAlignments);
                    }
                }
            }
        }
    });
}

// A run of two-byte codes ended, at every position, by a unit with none, by one with one byte
// and by ASCII: each ends it where the scalar loop does, with or without single bytes.
TEST(TextKernels, TableEncodingAgreesWithAStopAtEveryPosition)
{
    ForEachTarget([&] {
        for (std::size_t n = 1; n <= 100; ++n) {
            for (std::size_t at = 0; at < n; ++at) {
                for (const char16_t stop : {char16_t {0xA5}, u'é', u'\r', char16_t {0x301F}}) {
                    Units text(n, u'漢');
                    text[at] = stop;
                    CheckTable(text, at % kAlignments);
                }
            }
        }
    });
}

// A run of kanji, in JIS and in Shift-JIS, ended at every position by the first pair past a row's
// last cell the arithmetic takes, by a row it leaves, by an escape, by a byte that is no cell, by
// a trail byte 7F and by a half-width katakana.
TEST(TextKernels, JisAndShiftJisPairsAgreeWithAStopAtEveryPosition)
{
    const std::pair<std::string, std::vector<std::string>> runs[] = {
        {"0!", {"$t", "OT", "\"!", "\x1B(", "0 "}},
        {"\x88\x9F", {"\x82\xF2", "\x98\x73", "\x81\xAD", "\x88\x7F", "\xB1\xB1", "\r\n"}}};
    ForEachTarget([&] {
        for (const auto& [kanji, stops] : runs) {
            for (std::size_t n = 1; n <= 100; ++n) {
                for (std::size_t at = 0; at < n; ++at) {
                    for (const std::string& stop : stops) {
                        std::string text;
                        for (std::size_t k = 0; k < n; ++k)
                            text += k == at ? stop : kanji;
                        CheckBytes(Bytes(text.begin(), text.end()), at % kAlignments);
                    }
                }
            }
        }
    });
}

// The scalar twins are the reference: they keep the contracts the codecs rely on.
TEST(TextKernels, ScalarAsciiRunsMatchTheCodecs)
{
    std::mt19937 rng(932);
    for (std::size_t n = 0; n <= kLongest; ++n) {
        Bytes bytes(n);
        for (std::uint8_t& b : bytes)
            b = static_cast<std::uint8_t>(rng() % 8 == 0 ? 0x80 + rng() % 0x80 : rng() % 0x80);
        Units wide(n, kUntouched), expectedWide(n, kUntouched);
        ASSERT_EQ(scalar::WidenAscii(bytes.data(), n, wide.data()),
                  ascii::WidenRun(bytes.data(), n, expectedWide.data()));
        ASSERT_EQ(wide, expectedWide);

        const Units units = RandomUnits(rng, n, {u'a', u'\r', 0x7F, 0x80, 0x100, u'あ'});
        Bytes narrow(n, kUntouched), expectedNarrow(n, kUntouched);
        ASSERT_EQ(scalar::NarrowAscii(units.data(), n, narrow.data()),
                  ascii::NarrowRun(units.data(), n, expectedNarrow.data()));
        ASSERT_EQ(narrow, expectedNarrow);
    }
}

TEST(TextKernels, ScalarUtfConvertersMatchTheCodecsAndStopWhereTheyMust)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::size_t read; // where Utf8ToUtf16 stops
    };
    const Case cases[] = {
        {"empty", "", 0},
        {"all one, two and three bytes", "a\xC3\xA9\xE3\x81\x82", 6},
        {"four bytes", "a\xF0\x9F\x98\x80", 1},
        {"overlong", "\xE3\x81\x82\xE0\x9F\xBF", 3},
        {"surrogate encoded", "\xED\xA0\x80", 0},
        {"highest below the surrogates", "\xED\x9F\xBF", 3},
        {"cut off by the end", "ab\xE3\x81", 2},
        {"lone continuation", "\x80", 0},
        {"C0 never leads", "\xC0\x80", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes(c.bytes.begin(), c.bytes.end());
        Units out(bytes.size());
        const ReadWritten p = scalar::Utf8ToUtf16(bytes.data(), bytes.size(), out.data());
        ASSERT_EQ(p.read, c.read);
        EXPECT_EQ(std::u16string(out.data(), p.written), reference::DecodeUtf8(c.bytes.substr(0, c.read)));
    }

    const std::u16string text = u"a\u00E9\u3042\u07FF\u0800\uFFFF\U0001F600x"; // then a surrogate pair
    Bytes utf8(3 * text.size());
    const ReadWritten p = scalar::Utf16ToUtf8(text.data(), text.size(), utf8.data());
    EXPECT_EQ(p.read, 6u); // up to the surrogate
    EXPECT_EQ(std::string(utf8.begin(), utf8.begin() + static_cast<std::ptrdiff_t>(p.written)),
              reference::EncodeUtf8(text.substr(0, 6)));
}

TEST(TextKernels, ScalarLoneBreakSearchFindsWhatIsNotACrLfPair)
{
    struct Case {
        std::u16string text;
        std::size_t from;
        LoneBreak lone; // and the pairs' LFs before it
    };
    const Case cases[] = {
        {u"", 0, {0, 0}},
        {u"ab\r\ncd\r\n", 0, {8, 2}},
        {u"ab\r\ncd\ref", 0, {6, 1}},
        {u"ab\r\ncd\nef", 0, {6, 1}},
        {u"ab\r\ncd\r", 0, {6, 1}},
        {u"\n\r\n", 0, {0, 0}},
        {u"\r\n\r\n", 1, {1, 0}},
        {u"a\r\r\n", 0, {1, 0}},
        {u"a\n\n", 2, {2, 0}},
        {u"\r\nab\r\n", 0, {6, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scalar::FindLoneBreak(c.text.data(), c.text.size(), c.from), c.lone);
        EXPECT_EQ(FindLoneBreak(c.text.data(), c.text.size(), c.from), c.lone);
    }
}

TEST(TextKernels, ScalarLineFeedCountCountsOnlyTheUnitsThatAreLf)
{
    struct Case {
        std::u16string text;
        std::size_t lineFeeds;
    };
    const Case cases[] = {
        {u"", 0},
        {u"\n", 1},
        {u"ab\r\ncd\n\n", 3},
        {u"\r\r", 0},
        {u"\u0A0D\u0D0A\u010A\u0A00", 0}, // an LF byte in a unit is no LF
        {u"\u3042\n\u3044", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scalar::CountLineFeeds(c.text.data(), c.text.size()), c.lineFeeds);
        EXPECT_EQ(CountLineFeeds(c.text.data(), c.text.size()), c.lineFeeds);
    }
}

TEST(TextKernels, ScalarAsciiLinesEndAtTheFirstByteThatIsNotOfThem)
{
    struct Case {
        std::string bytes;
        bool jis;
        AsciiLines lines;
    };
    const Case cases[] = {
        {"", false, {0, 0}},
        {"ab\r\ncd\r\n", false, {8, 2}},
        {"ab\r\ncd\ref", false, {6, 1}}, // a lone CR
        {"ab\r\ncd\nef", false, {6, 1}}, // a lone LF
        {"ab\r\ncd\r", false, {6, 1}},   // a CR whose LF is not here
        {"\nab", false, {0, 0}},         // an LF whose CR is not here
        {"a\r\r\n", false, {1, 0}},
        {"ab\r\n\x82\xA0", false, {4, 1}}, // the first byte from 0x80
        {"a\x1B$B", false, {4, 0}},        // ESC is ASCII in Shift-JIS,
        {"a\x1B$B", true, {1, 0}},         // not in JIS,
        {"a\x0E", true, {1, 0}},           // nor are SO
        {"a\x0F", true, {1, 0}},           // and SI
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const Bytes bytes(c.bytes.begin(), c.bytes.end());
        Bytes out(bytes.size(), kUntouched);
        const AsciiLines lines = scalar::CopyAsciiLines(bytes.data(), bytes.size(), c.jis, out.data());
        EXPECT_EQ(lines, c.lines);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(lines.length), out.begin()));
        EXPECT_EQ(CopyAsciiLines(bytes.data(), bytes.size(), c.jis, out.data()), c.lines);
    }
}

TEST(TextKernels, EveryVectorTargetCanBeChosenAndTheBestIsTheDefault)
{
    const std::vector<std::string> targets = vector::Targets();
    ASSERT_FALSE(targets.empty());
    EXPECT_FALSE(vector::UseTarget("no such target"));
    EXPECT_TRUE(vector::UseTarget(targets.back()));
    EXPECT_EQ(vector::Targets(), targets); // the list does not shrink with the choice
    EXPECT_TRUE(vector::UseTarget(""));
}

// The program chooses without Highway's library; this test asks the library, which knows best.
TEST(TextKernels, TheTargetsAreThoseHighwayFindsOnThisProcessor)
{
    std::vector<std::string> highway;
    for (const std::int64_t target : hwy::SupportedAndGeneratedTargets())
        highway.emplace_back(hwy::TargetName(target));
    EXPECT_EQ(vector::Targets(), highway);
}

// CI runs the suite a second time with KARVO_SIMD=off; then the codecs take the scalar loops.
TEST(TextKernels, TheEnvironmentChoosesThePath)
{
    const char* value = std::getenv("KARVO_SIMD");
    EXPECT_EQ(VectorPathEnabled(), value == nullptr || std::string(value) != "off");
    const std::u16string text = u"ab\r\ncd\n";
    EXPECT_EQ(FindBreak(text.data(), text.size(), 0), 2u);
    EXPECT_EQ(FindLoneBreak(text.data(), text.size(), 0).at, 6u);
}

// Tests and fuzz targets run the codecs on the scalar loops this way, whatever the environment.
TEST(TextKernels, ForcingTheScalarPathAndBack)
{
    const bool chosen = VectorPathEnabled();
    const std::u16string text = u"ab\r\ncd\n";
    ForceScalarPath(true);
    EXPECT_FALSE(VectorPathEnabled());
    EXPECT_EQ(FindBreak(text.data(), text.size(), 0), 2u);
    EXPECT_EQ(FindLoneBreak(text.data(), text.size(), 0).at, 6u);
    ForceScalarPath(false);
    EXPECT_EQ(VectorPathEnabled(), chosen);
    EXPECT_EQ(FindBreak(text.data(), text.size(), 3), 3u);
}

} // namespace
} // namespace karvo::kernels
