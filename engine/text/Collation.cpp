#include "engine/text/Collation.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace karvo {

namespace {

#include "engine/text/generated/sort_weights.inc"

// What a code unit does to the levels; follows from its script member (and, for script 3, from
// whether its primary weight marks a repeat or prolonged-sound mark).
enum class Kind : std::uint8_t {
    Ignorable, // adds nothing anywhere
    Nonspace,  // adds its diacritic to the character before
    Expansion, // stands for two or three other code units
    Kana,
    KanaMark, // repeat mark (primary 0) or prolonged-sound mark (primary 1)
    Special,  // hyphen, apostrophe and friends: weigh only after everything else
    Ext,      // ideographs outside the locale's own order
    Pua,      // private use: three-byte primary
    Normal,   // symbols, digits, letters, kanji; also old Hangul jamo, treated plainly
};

constexpr std::uint8_t ScriptOf(std::uint32_t w)
{
    return static_cast<std::uint8_t>(w >> 24);
}
constexpr std::uint8_t PrimaryOf(std::uint32_t w)
{
    return static_cast<std::uint8_t>(w >> 16);
}
constexpr std::uint8_t DiacriticOf(std::uint32_t w)
{
    return static_cast<std::uint8_t>(w >> 8);
}
constexpr std::uint8_t CaseOf(std::uint32_t w)
{
    return static_cast<std::uint8_t>(w);
}

constexpr Kind KindOf(std::uint32_t w)
{
    const std::uint8_t script = ScriptOf(w);
    switch (script) {
    case 0: return Kind::Ignorable;
    case 1: return Kind::Nonspace;
    case 2: return Kind::Expansion;
    case 3: return PrimaryOf(w) >= 2 ? Kind::Kana : Kind::KanaMark;
    case 5: return Kind::Ext;
    case 6: return Kind::Special;
    default: return script >= 169 && script <= 175 ? Kind::Pua : Kind::Normal;
    }
}

constexpr std::uint8_t kKanaScript = 0x22;   // replaces the stored script 3 of a kana
constexpr std::uint8_t kCaseFullSize = 0x02; // the case byte a kana or repeated character gets
constexpr std::uint8_t kKanaBase = 0xC4;
constexpr std::uint8_t kKanaPlain = 0x03;
constexpr std::uint8_t kKanaRepeat = 0x04;
constexpr std::uint8_t kKanaProlonged = 0x05;
// Case masks: NORM_IGNORECASE drops upper case (10) and sub/superscript (08).
constexpr std::uint8_t kMaskIgnoreCase = 0x27;
constexpr std::uint8_t kMaskExact = 0x3F;

// Builds the levels of one string, code unit by code unit, into a Sink:
//   Primary(b), Diacritic(b), AddDiacritic(b), Case(b), Kana(k0, k1, k2, k3), Special(hi, lo, p, x).
template <class Sink>
class LevelWriter {
public:
    LevelWriter(Sink& sink, std::uint8_t mask) : sink_(sink), mask_(mask) {}

    // The weights of the character that a later repeat or prolonged-sound mark refers to; 0 = none.
    void SetBase(std::uint32_t base) { base_ = base; }

    void Feed(char16_t c)
    {
        const std::uint32_t w = kSortWeights[c];
        switch (KindOf(w)) {
        case Kind::Ignorable: return;
        case Kind::Nonspace: sink_.AddDiacritic(DiacriticOf(w)); return;
        case Kind::Expansion: Expand(w); break;
        case Kind::KanaMark: Mark(w); return; // a mark is never the base of a later mark
        case Kind::Kana: Kana(w); break;
        case Kind::Special: Special(w); break;
        case Kind::Ext:
            Primary(0xFD);
            Primary(0xFF);
            Primary(PrimaryOf(w));
            Primary(DiacriticOf(w));
            sink_.Diacritic(0x02);
            sink_.Case(0x02);
            break;
        case Kind::Pua: Pua(w, CaseOf(w) & mask_); break;
        case Kind::Normal: Normal(w, CaseOf(w) & mask_); break;
        }
        base_ = w;
    }

private:
    void Primary(std::uint8_t b)
    {
        sink_.Primary(b);
        ++primaryBytes_;
    }

    void Normal(std::uint32_t w, std::uint8_t caseByte)
    {
        Primary(ScriptOf(w));
        Primary(PrimaryOf(w));
        sink_.Diacritic(DiacriticOf(w));
        sink_.Case(caseByte);
    }

    void Pua(std::uint32_t w, std::uint8_t caseByte)
    {
        Primary(ScriptOf(w));
        Primary(PrimaryOf(w));
        Primary(DiacriticOf(w));
        sink_.Case(caseByte);
    }

    void Expand(std::uint32_t w)
    {
        const unsigned count = (w >> 16) & 0xFF;
        const unsigned offset = w & 0xFFFF;
        for (unsigned i = 0; i < count; ++i) {
            const std::uint32_t t = kSortWeights[kExpansionTargets[offset + i]];
            switch (KindOf(t)) {
            case Kind::Ignorable: break;
            case Kind::Nonspace: sink_.AddDiacritic(DiacriticOf(t)); break;
            default:
                // Every other target counts as a plain character with its stored script, so a kana
                // target gets no kana levels.
                Normal(t, CaseOf(t) & mask_);
                break;
            }
        }
    }

    void KanaLevels(std::uint8_t c, std::uint8_t k1)
    {
        sink_.Kana(static_cast<std::uint8_t>(kKanaBase | (c & 0x02)), k1,
                   static_cast<std::uint8_t>(kKanaBase | (c & 0x20)),
                   static_cast<std::uint8_t>(kKanaBase | (c & 0x01)));
    }

    void Kana(std::uint32_t w)
    {
        Primary(kKanaScript);
        Primary(PrimaryOf(w));
        sink_.Diacritic(DiacriticOf(w));
        sink_.Case(kCaseFullSize);
        KanaLevels(CaseOf(w) & mask_, kKanaPlain);
    }

    void Mark(std::uint32_t mark)
    {
        const bool prolonged = PrimaryOf(mark) == 1;
        if (base_ == 0 || KindOf(base_) == Kind::Expansion) {
            // Nothing to repeat or lengthen: sorts after everything.
            Primary(0xFF);
            Primary(0xFF);
            return;
        }
        switch (KindOf(base_)) {
        case Kind::Kana: {
            // A prolonged-sound mark keeps only the vowel of the kana before it (カー as カア).
            Primary(kKanaScript);
            Primary(prolonged ? static_cast<std::uint8_t>(PrimaryOf(base_) & 0x87) : PrimaryOf(base_));
            sink_.Diacritic(DiacriticOf(mark));
            sink_.Case(kCaseFullSize);
            std::uint8_t c = CaseOf(base_) & mask_;
            if (prolonged)
                c = static_cast<std::uint8_t>((c & ~0x01) | (CaseOf(mark) & 0x01));
            KanaLevels(c, prolonged ? kKanaProlonged : kKanaRepeat);
            return;
        }
        case Kind::Pua: Pua(base_, kCaseFullSize); return;
        default:
            // Any other base (kanji, letters, even punctuation) is repeated as a plain character.
            Normal(base_, kCaseFullSize);
            return;
        }
    }

    void Special(std::uint32_t w)
    {
        // The position counts primary bytes so far; an earlier position gives a larger value.
        const auto pos = static_cast<std::uint16_t>(-static_cast<std::int64_t>(primaryBytes_ / 2) - 1);
        const auto x = static_cast<std::uint8_t>((CaseOf(w) & mask_) | (DiacriticOf(w) << 3));
        sink_.Special(static_cast<std::uint8_t>(pos >> 8), static_cast<std::uint8_t>(pos), PrimaryOf(w), x);
    }

    Sink& sink_;
    std::uint8_t mask_;
    std::uint32_t base_ = 0;
    std::size_t primaryBytes_ = 0;
};

// The weights of the character that a mark at position `pos` would refer to.
std::uint32_t BaseBefore(std::u16string_view s, std::size_t pos)
{
    while (pos > 0) {
        const std::uint32_t w = kSortWeights[s[--pos]];
        const Kind kind = KindOf(w);
        if (kind != Kind::Ignorable && kind != Kind::Nonspace && kind != Kind::KanaMark)
            return w;
    }
    return 0;
}

// --- primary level only, produced on demand ---

class PrimaryBuffer {
public:
    static constexpr std::size_t kCapacity = std::max<std::size_t>(4, 2 * kLongestExpansion);

    void Primary(std::uint8_t b) { bytes_[size_++] = b; }
    void Diacritic(std::uint8_t) {}
    void AddDiacritic(std::uint8_t) {}
    void Case(std::uint8_t) {}
    void Kana(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) {}
    void Special(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) {}

    bool Empty() const { return head_ == size_; }
    void Reset() { head_ = size_ = 0; }
    std::uint8_t Take() { return bytes_[head_++]; }

private:
    std::array<std::uint8_t, kCapacity> bytes_ {};
    std::size_t size_ = 0;
    std::size_t head_ = 0;
};

// The primary bytes of s[pos..], given what stands before pos. The primary level does not depend on
// the case mask.
class PrimaryStream {
public:
    PrimaryStream(std::u16string_view s, std::size_t pos, std::uint32_t base)
        : s_(s), pos_(pos), writer_(buffer_, kMaskExact)
    {
        writer_.SetBase(base);
    }

    // The next byte, or -1 at the end of the level.
    int Next()
    {
        while (buffer_.Empty()) {
            if (pos_ == s_.size())
                return -1;
            buffer_.Reset();
            writer_.Feed(s_[pos_++]);
        }
        return buffer_.Take();
    }

private:
    std::u16string_view s_;
    std::size_t pos_;
    PrimaryBuffer buffer_;
    LevelWriter<PrimaryBuffer> writer_;
};

// --- all levels, packed into a key ---

class LevelSink {
public:
    void Primary(std::uint8_t b) { primary_.push_back(b); }
    void Diacritic(std::uint8_t b) { diacritic_.push_back(b); }
    void AddDiacritic(std::uint8_t b)
    {
        if (diacritic_.empty())
            diacritic_.push_back(b);
        else
            diacritic_.back() = static_cast<std::uint8_t>(diacritic_.back() + b);
    }
    void Case(std::uint8_t b) { case_.push_back(b); }
    void Kana(std::uint8_t k0, std::uint8_t k1, std::uint8_t k2, std::uint8_t k3)
    {
        k0_.push_back(k0);
        k1_.push_back(k1);
        k2_.push_back(k2);
        k3_.push_back(k3);
    }
    void Special(std::uint8_t hi, std::uint8_t lo, std::uint8_t p, std::uint8_t x)
    {
        special_.insert(special_.end(), {hi, lo, p, x});
    }

    void Clear()
    {
        for (auto* v : {&primary_, &diacritic_, &case_, &k0_, &k1_, &k2_, &k3_, &special_})
            v->clear();
    }

    // Key layout, each part ending in a terminator that sorts before (or, where a shorter sequence
    // must sort after, after) every byte the part can hold:
    //   primary 00 diacritic 00 case 00, then 00 for "no kana levels" or 01 K0 FF K1 00 K2 FF K3 FF,
    //   then special 00. Primary, diacritic, case and special may hold any byte and are escaped
    //   (00 -> 01 01, 01 -> 01 02) so that 00 stays below them all.
    void AppendKey(std::string& out)
    {
        TrimTrailing(diacritic_, [](std::uint8_t b) { return b <= 0x02; });
        TrimTrailing(case_, [](std::uint8_t b) { return b <= 0x02; });
        const bool hasKana = !k2_.empty();
        TrimTrailing(k0_, [](std::uint8_t b) { return b == 0xC6; });
        TrimTrailing(k1_, [](std::uint8_t b) { return b == 0x03; });
        TrimTrailing(k2_, [](std::uint8_t b) { return b == 0xE4; });
        TrimTrailing(k3_, [](std::uint8_t b) { return b == 0xC5; });

        AppendEscaped(out, primary_);
        AppendEscaped(out, diacritic_);
        AppendEscaped(out, case_);
        if (!hasKana) {
            out.push_back('\x00');
        } else {
            out.push_back('\x01');
            AppendRaw(out, k0_, '\xFF');
            AppendRaw(out, k1_, '\x00');
            AppendRaw(out, k2_, '\xFF');
            AppendRaw(out, k3_, '\xFF');
        }
        AppendEscaped(out, special_);
    }

private:
    template <class Pred>
    static void TrimTrailing(std::vector<std::uint8_t>& v, Pred isDefault)
    {
        while (!v.empty() && isDefault(v.back()))
            v.pop_back();
    }

    static void AppendEscaped(std::string& out, const std::vector<std::uint8_t>& v)
    {
        for (const std::uint8_t b : v) {
            if (b <= 0x01) {
                out.push_back('\x01');
                out.push_back(static_cast<char>(b + 1));
            } else {
                out.push_back(static_cast<char>(b));
            }
        }
        out.push_back('\x00');
    }

    static void AppendRaw(std::string& out, const std::vector<std::uint8_t>& v, char terminator)
    {
        out.append(v.begin(), v.end());
        out.push_back(terminator);
    }

    std::vector<std::uint8_t> primary_, diacritic_, case_, k0_, k1_, k2_, k3_, special_;
};

std::uint8_t MaskFor(bool ignoreCase)
{
    return ignoreCase ? kMaskIgnoreCase : kMaskExact;
}

void AppendKey(std::u16string_view s, std::uint8_t mask, std::string& out)
{
    thread_local LevelSink sink;
    sink.Clear();
    LevelWriter<LevelSink> writer(sink, mask);
    for (const char16_t c : s)
        writer.Feed(c);
    sink.AppendKey(out);
}

// A plain character adds two primary bytes that depend on nothing around it.
constexpr bool IsPlain(Kind kind)
{
    return kind == Kind::Normal || kind == Kind::Kana;
}

// Those two bytes as one big-endian number.
constexpr unsigned PlainUnit(std::uint32_t w, Kind kind)
{
    return static_cast<unsigned>(kind == Kind::Kana ? kKanaScript : ScriptOf(w)) << 8 | PrimaryOf(w);
}

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

std::uint64_t BigEndianWord(const unsigned char* p)
{
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

} // namespace

int CompareJa(std::u16string_view a, std::u16string_view b, bool ignoreCase)
{
    // Equal code units give equal primary bytes, so the primary level is compared from the first
    // difference on. While both sides stand on plain characters (two primary bytes each, whatever
    // comes before), they are compared a character at a time.
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (ia == a.end() && ib == b.end())
        return 0;
    auto pos = static_cast<std::size_t>(ia - a.begin());
    for (; pos < a.size() && pos < b.size(); ++pos) {
        const std::uint32_t wa = kSortWeights[a[pos]];
        const std::uint32_t wb = kSortWeights[b[pos]];
        const Kind ka = KindOf(wa);
        const Kind kb = KindOf(wb);
        if (!IsPlain(ka) || !IsPlain(kb))
            break;
        const unsigned ua = PlainUnit(wa, ka);
        const unsigned ub = PlainUnit(wb, kb);
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
    // From here on, byte by byte, each side with the base its marks would refer to.
    PrimaryStream pa(a, pos, BaseBefore(a, pos));
    PrimaryStream pb(b, pos, BaseBefore(b, pos));
    for (;;) {
        const int x = pa.Next();
        const int y = pb.Next();
        if (x != y)
            return x < y ? -1 : 1;
        if (x < 0)
            break;
    }
    // Same primary level: the later levels decide.
    thread_local std::string keyA;
    thread_local std::string keyB;
    keyA.clear();
    keyB.clear();
    AppendKey(a, MaskFor(ignoreCase), keyA);
    AppendKey(b, MaskFor(ignoreCase), keyB);
    return CompareJaSortKeys(keyA, keyB);
}

int CompareJaAtDifference(std::u16string_view a, std::u16string_view b)
{
    // As CompareJa's walk over plain characters, but without a way on where it ends.
    for (std::size_t pos = 0; pos < a.size() && pos < b.size(); ++pos) {
        const std::uint32_t wa = kSortWeights[a[pos]];
        const std::uint32_t wb = kSortWeights[b[pos]];
        const Kind ka = KindOf(wa);
        const Kind kb = KindOf(wb);
        if (!IsPlain(ka) || !IsPlain(kb))
            return 0;
        const unsigned ua = PlainUnit(wa, ka);
        const unsigned ub = PlainUnit(wb, kb);
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
    return 0;
}

void AppendJaSortKey(std::u16string_view s, bool ignoreCase, std::string& out)
{
    AppendKey(s, MaskFor(ignoreCase), out);
}

std::string JaSortKey(std::u16string_view s, bool ignoreCase)
{
    std::string key;
    AppendKey(s, MaskFor(ignoreCase), key);
    return key;
}

int CompareJaSortKeys(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
    if (c != 0)
        return Sign(c);
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

namespace {

// The windows hold the key in a code of its own: the key's bytes two at a time, as a number of 16
// bits, each number written in one, two or three bytes, so that the bytes of two codes order as
// the numbers do and no code begins another. Most plain characters make one such number of their
// two primary bytes. The letters, digits, space, slash, comma and full stop and the kana take one
// byte, the rest of the scripts that Japanese text is mostly written in (symbols, Latin, Greek,
// Cyrillic, kana, kanji, full-width forms) two, everything else three: a window then holds about
// twice the characters of dictionary text, headwords and separator, that the key's bytes would.
//
// Each code is looked up as its bytes from the most significant on, and in the low byte how many.
struct WindowCodes {
    std::array<std::uint32_t, 0x10000> codes {};
    unsigned leads = 0; // first bytes used
};

constexpr bool PlainUnitOf(char16_t c, unsigned& unit)
{
    const std::uint32_t w = kSortWeights[c];
    const Kind kind = KindOf(w);
    if (kind != Kind::Normal && kind != Kind::Kana)
        return false;
    unit = static_cast<unsigned>(kind == Kind::Kana ? kKanaScript : ScriptOf(w)) << 8 | PrimaryOf(w);
    return true;
}

constexpr WindowCodes MakeWindowCodes()
{
    struct Span {
        char16_t from;
        char16_t to;
    };
    constexpr Span kOneByte[] = {{u'a', u'z'}, {u'0', u'9'},           {u' ', u' '},          {u'/', u'/'},
                                 {u',', u'.'}, {u'\u3041', u'\u3096'}, {u'\u30A1', u'\u30FA'}};
    constexpr Span kTwoBytes[] = {{u'\u0020', u'\u00FF'}, {u'\u0370', u'\u04FF'}, {u'\u2000', u'\u27FF'},
                                  {u'\u3000', u'\u30FF'}, {u'\u4E00', u'\u9FFF'}, {u'\uFF00', u'\uFFEF'}};
    WindowCodes result;
    std::array<bool, 0x10000> oneByte {};
    std::array<bool, 0x100> twoBytes {}; // by the number's high byte, a plain character's script
    for (const Span span : kOneByte) {
        for (unsigned c = span.from; c <= span.to; ++c) {
            unsigned unit = 0;
            if (PlainUnitOf(static_cast<char16_t>(c), unit))
                oneByte[unit] = true;
        }
    }
    for (const Span span : kTwoBytes) {
        for (unsigned c = span.from; c <= span.to; ++c) {
            unsigned unit = 0;
            if (PlainUnitOf(static_cast<char16_t>(c), unit))
                twoBytes[unit >> 8] = true;
        }
    }
    // Numbers in order, each taking the next first byte or the one before's: a one-byte code a
    // first byte of its own; a two-byte one that of the run of two-byte codes it belongs to (a
    // script's numbers between two one-byte codes), and its offset there; a three-byte one that of
    // its run, and its offset there in two bytes.
    unsigned size = 0;
    unsigned base = 0;
    for (unsigned unit = 0; unit < 0x10000; ++unit) {
        const unsigned kind = oneByte[unit] ? 1 : twoBytes[unit >> 8] ? 2 : 3;
        if (kind == 1 || kind != size || (kind == 2 && unit >> 8 != base >> 8)) {
            base = unit;
            ++result.leads;
        }
        size = kind;
        const unsigned lead = result.leads - 1;
        const unsigned offset = unit - base;
        result.codes[unit] = size == 1   ? lead << 24 | 1
                             : size == 2 ? lead << 24 | offset << 16 | 2
                                         : lead << 24 | offset << 8 | 3;
    }
    return result;
}

inline constexpr WindowCodes kWindowCodes = MakeWindowCodes();
static_assert(kWindowCodes.leads <= 0x100, "every first byte a byte");

// The code of each number orders before that of the next and does not begin it (which makes the
// code order as the numbers do, and no code begin another).
constexpr bool CodesOrderAsNumbers()
{
    for (unsigned unit = 0; unit + 1 < 0x10000; ++unit) {
        const std::uint32_t a = kWindowCodes.codes[unit];
        const std::uint32_t b = kWindowCodes.codes[unit + 1];
        const unsigned shared = std::min(a & 0xFF, b & 0xFF);
        const std::uint32_t mask = ~std::uint32_t {0} << (32 - 8 * shared);
        if ((a & mask) >= (b & mask))
            return false;
    }
    return true;
}
static_assert(CodesOrderAsNumbers());

} // namespace

JaKeyWindow JaSortKeyWindow(std::u16string_view s, bool ignoreCase, std::size_t shared, std::size_t depth,
                            bool* reachedEnd)
{
    const auto& codes = kWindowCodes.codes;
    // One byte more than the window, to tell whether the key goes on past it.
    std::array<unsigned char, kJaKeyWindowBytes + 1> bytes {};
    std::size_t skip = depth;
    std::size_t n = 0;
    int pending = -1; // the first byte of a number, waiting for the second
    const auto full = [&] { return n == bytes.size(); };
    const auto putUnit = [&](unsigned unit) {
        const std::uint32_t code = codes[unit];
        for (std::uint32_t k = 0, size = code & 0xFF; k < size; ++k) {
            const auto b = static_cast<unsigned char>(code >> (24 - 8 * k));
            if (skip > 0)
                --skip;
            else if (!full())
                bytes[n++] = b;
        }
    };
    const auto put = [&](unsigned char b) {
        if (pending < 0) {
            pending = b;
        } else {
            putUnit(static_cast<unsigned>(pending) << 8 | b);
            pending = -1;
        }
    };
    // Escaped as in the key: 00 -> 01 01, 01 -> 01 02.
    const auto putEscaped = [&](int b) {
        if (b <= 0x01) {
            put(0x01);
            put(static_cast<unsigned char>(b + 1));
        } else {
            put(static_cast<unsigned char>(b));
        }
    };
    // Plain characters straight from the table, the rest through the full rules.
    std::size_t pos = std::min(shared, s.size());
    for (; pos < s.size() && !full(); ++pos) {
        const std::uint32_t w = kSortWeights[s[pos]];
        const Kind kind = KindOf(w);
        if (!IsPlain(kind))
            break;
        const unsigned unit = PlainUnit(w, kind);
        if (pending < 0 && (unit >> 8) > 0x01 && (unit & 0xFF) > 0x01) {
            putUnit(unit);
        } else {
            putEscaped(static_cast<int>(unit >> 8));
            putEscaped(static_cast<int>(unit & 0xFF));
        }
    }
    bool primaryDone = pos == s.size();
    if (!full() && !primaryDone) {
        PrimaryStream primary(s, pos, BaseBefore(s, pos));
        while (!full()) {
            const int b = primary.Next();
            if (b < 0) {
                primaryDone = true;
                break;
            }
            putEscaped(b);
        }
    }
    // A primary level that ended before the window was full: what follows depends on the string's end.
    if (reachedEnd != nullptr)
        *reachedEnd = !full();
    if (!full() && primaryDone) {
        // The rest comes from the key itself, from the terminator of its primary level (the first
        // 00: escaped bytes hold none).
        thread_local std::string key;
        key.clear();
        AppendKey(s, MaskFor(ignoreCase), key);
        for (std::size_t k = key.find('\0'); k < key.size() && !full(); ++k)
            put(static_cast<unsigned char>(key[k]));
        // A last byte on its own as if a 00 followed: no key begins with another, so no other key
        // goes on from there with a 00.
        if (pending >= 0 && !full())
            put(0x00);
    }
    JaKeyWindow window;
    window.high = BigEndianWord(bytes.data());
    for (std::size_t k = 8; k < kJaKeyWindowBytes; ++k)
        window.low = window.low << 8 | bytes[k];
    window.complete = !full();
    return window;
}

} // namespace karvo
