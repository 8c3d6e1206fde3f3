#include "engine/codec/DetectCodePage.h"

#include "engine/charset/JisRowCell.h"
#include "engine/codec/ByteOrderMark.h"
#include "engine/codec/Codec.h"
#include "engine/codec/Cp51932.h"
#include "engine/codec/Cp932.h"
#include "engine/codec/JisEscapes.h"
#include "engine/codec/Utf.h"

#include <algorithm>
#include <cstdint>

namespace karvo {

namespace {

// An escape that designates one of JIS's own character sets.
bool HasJisEscape(std::string_view bytes)
{
    const char esc = static_cast<char>(iso2022jp::kEsc);
    for (std::size_t at = bytes.find(esc); at != std::string_view::npos; at = bytes.find(esc, at + 1)) {
        const iso2022jp::Escape* escape = iso2022jp::EscapeAt(bytes.substr(at));
        if (escape != nullptr && iso2022jp::IsJisCharset(escape->charset))
            return true;
    }
    return false;
}

// How many bytes at the end of `bytes` are a UTF-8 sequence that the end cuts short.
std::size_t CutSequenceAtEnd(std::string_view bytes)
{
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto b = static_cast<std::uint8_t>(bytes[bytes.size() - back]);
        if (b < 0x80 || b >= 0xC0) {
            const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            return length > back ? back : 0;
        }
    }
    return 0;
}

// ---- EUC-JP or Shift-JIS ------------------------------------------------------------------------
//
// Each reading of the bytes is weighed by what it makes of them: every character it reads scores
// about the log of how often such a character comes in Japanese text, in tenths of a nat, so that
// the reading whose characters are the likelier ones scores higher. Both readings take the same
// bytes, so their sums compare. Real Japanese is half kana and much of the rest the common kanji
// and punctuation; in the other reading the same bytes turn into half-width katakana, rare kanji,
// rare rows and malformed sequences: EUC-JP's kana (A4 xx, A5 xx) read as Shift-JIS are two
// half-width katakana each, and Shift-JIS's kana (82 xx, 83 xx) are malformed in EUC-JP.
enum Weight : int {
    kKana = -10,        // rows 4 and 5, hiragana and katakana
    kPunctuation = -20, // row 1
    kKanji1 = -20,      // rows 16-47, the first level of kanji
    kKanji2 = -40,      // rows 48-84, the second level
    kAlphanumeric = -40,
    kSymbols = -50,     // rows 2, 6-8: symbols, Greek, Cyrillic, box drawing
    kExtensions = -60,  // NEC row 13, the NEC-selected and IBM extensions
    kUserDefined = -90, // Shift-JIS F0-F9
    kOddByte = -120,    // 80, A0, FD-FF alone: read as characters, but none that text holds
    kMalformed = -150,  // a sequence that makes no character
    // Half-width katakana: rare in most text, frequent in text written in them.
    kHalfWidthRare = -45,
    kHalfWidthLetter = -15, // in text written in them: letters, the long vowel mark, the voicing marks
    kHalfWidthOther = -30,  // in text written in them: punctuation, small letters
};

// What the reading weighed in favour of 932 as well: the program's own code page, and the one
// Windows users' files are in.
constexpr long kShiftJisPrior = 20;
// The lead one reading needs over the other to be sure (ten nats: odds of some 20,000 to one).
constexpr long kSureLead = 100;
// Kana and punctuation among the pairs of a real text, in percent (see LooksReal).
constexpr std::size_t kKanaPercent = 10;

struct Reading {
    long rareHalfWidth = 0; // the sum, as text in which half-width katakana are rare
    long inHalfWidth = 0;   // the sum, as text written in half-width katakana
    std::size_t malformed = 0;
    std::size_t pairs = 0;
    std::size_t kana = 0; // pairs in rows 1, 4 and 5

    long Score() const { return std::max(rareHalfWidth, inHalfWidth); }
    void Add(int weight)
    {
        rareHalfWidth += weight;
        inHalfWidth += weight;
        if (weight <= kOddByte)
            ++malformed;
    }
    void AddHalfWidth(std::uint8_t byte) // A1-DF
    {
        rareHalfWidth += kHalfWidthRare;
        inHalfWidth += byte >= 0xB0 ? kHalfWidthLetter : kHalfWidthOther;
    }
    void AddPair(unsigned row) // JIS X 0208 row, 1-94, and beyond for Shift-JIS's extensions
    {
        ++pairs;
        int weight = kExtensions;
        if (row == 4 || row == 5)
            weight = kKana;
        else if (row == 1)
            weight = kPunctuation;
        else if (row >= 16 && row <= 47)
            weight = kKanji1;
        else if (row >= 48 && row <= 84)
            weight = kKanji2;
        else if (row == 3)
            weight = kAlphanumeric;
        else if (row == 2 || (row >= 6 && row <= 8))
            weight = kSymbols;
        kana += row == 1 || row == 4 || row == 5 ? 1 : 0;
        Add(weight);
    }
};

// The bytes as 51932 reads them.
Reading ReadAsEucJp(std::string_view text, bool complete)
{
    Reading r;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto* const end = s + text.size();
    while (s < end) {
        const std::uint8_t b = *s++;
        if (b < 0x80)
            continue;
        if (!cp51932::IsLeadByte(b)) {
            r.Add(cp51932::DecodeByte(b) == cp51932::kUnmapped ? kMalformed : kOddByte);
            continue;
        }
        if (s == end) {
            if (complete)
                r.Add(kMalformed);
            break;
        }
        const std::uint8_t trail = *s;
        if (trail == '\r' || trail == '\n') {
            r.Add(kMalformed); // the line break is read on its own
            continue;
        }
        ++s;
        if (cp51932::DecodePair(b, trail) == cp51932::kUnmapped && !(b == 0xA1 && trail == 0xA6))
            r.Add(kMalformed);
        else if (b == 0x8E)
            r.AddHalfWidth(trail);
        else
            r.AddPair(b - 0xA0u);
    }
    return r;
}

// The bytes as 932 reads them.
Reading ReadAsShiftJis(std::string_view text, bool complete)
{
    Reading r;
    const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto* const end = s + text.size();
    while (s < end) {
        const std::uint8_t b = *s++;
        if (b < 0x80)
            continue;
        if (!cp932::IsLeadByte(b)) {
            if (b >= 0xA1 && b <= 0xDF)
                r.AddHalfWidth(b);
            else
                r.Add(kOddByte);
            continue;
        }
        if (s == end) {
            if (complete)
                r.Add(kMalformed);
            break;
        }
        const std::uint8_t trail = *s++;
        const char16_t c = cp932::DecodePair(b, trail);
        if (c == cp932::kUnmapped && !(b == 0x81 && trail == 0x45))
            r.Add(kMalformed);
        else if (c >= 0xE000 && c <= 0xF8FF)
            r.Add(kUserDefined);
        else
            r.AddPair((jis::ShiftJisCodeToRowCell(static_cast<std::uint16_t>(b << 8 | trail)) >> 8) - 0x20u);
    }
    return r;
}

// Whether the better reading of bytes that the other reads without a fault as well holds the kana
// and punctuation that real Japanese is full of: a text of half-width katakana in Shift-JIS reads
// in EUC-JP as kanji alone, and one in EUC-JP (8E xx) reads in Shift-JIS as kanji alone.
bool LooksReal(const Reading& better, const Reading& other)
{
    return other.malformed > 0 || better.kana * 100 >= better.pairs * kKanaPercent;
}

CodePageGuess Sure(CodePage codePage)
{
    return {codePage, true, std::nullopt, false};
}

CodePageGuess EucJpOrShiftJis(std::string_view bytes, bool complete)
{
    const Reading euc = ReadAsEucJp(bytes, complete);
    const Reading sjis = ReadAsShiftJis(bytes, complete);
    const long eucLead = euc.Score() - (sjis.Score() + kShiftJisPrior);
    if (eucLead >= kSureLead && LooksReal(euc, sjis))
        return Sure(CodePage::EucJp);
    if (-eucLead >= kSureLead && LooksReal(sjis, euc))
        return Sure(CodePage::ShiftJis);
    // Only the text each reading gives can say whether the doubt matters.
    const bool differ = DecodeAll(CodePage::ShiftJis, bytes) != DecodeAll(CodePage::EucJp, bytes);
    return {CodePage::ShiftJis, false, CodePage::EucJp, differ};
}

} // namespace

CodePageGuess GuessCodePage(std::string_view bytes, bool complete)
{
    if (const DetectedBom mark = DetectBom(bytes); mark.encoding != nullptr)
        return Sure(mark.encoding->CodePage());
    if (HasJisEscape(bytes))
        return Sure(CodePage::Jis);
    // A sample of a longer input may end inside a character.
    if (IsValidUtf8(complete ? bytes : bytes.substr(0, bytes.size() - CutSequenceAtEnd(bytes))))
        return Sure(CodePage::Utf8);
    return EucJpOrShiftJis(bytes, complete);
}

CodePage DetectCodePage(std::string_view bytes, bool complete)
{
    return GuessCodePage(bytes, complete).codePage;
}

} // namespace karvo
