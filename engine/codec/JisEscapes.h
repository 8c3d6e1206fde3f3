#pragma once
// The escape sequences and shifts of ISO-2022-JP as Windows reads them, in one list: the JIS
// codec, the straight ways between bytes, the cutting of a text into blocks and the guess at a
// code page all read it, so that an escape is added or mended here alone.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace karvo::iso2022jp {

inline constexpr std::uint8_t kEsc = 0x1B;
inline constexpr std::uint8_t kSo = 0x0E; // shift out: half-width katakana until SI
inline constexpr std::uint8_t kSi = 0x0F; // shift in: back to the mode the last escape chose

// The character set an escape sequence designates.
enum class Charset : std::uint8_t {
    Ascii,         // ESC ( B
    JisRoman,      // ESC ( J, JIS X 0201's Roman half: read as ASCII, byte for byte
    Swedish,       // ESC ( H: read as ASCII, as Windows reads it
    Katakana,      // ESC ( I, JIS X 0201's katakana half
    Jis1978,       // ESC $ @, JIS C 6226-1978: read as JIS X 0208
    Jis1983,       // ESC $ B, JIS X 0208-1983
    Supplementary, // ESC $ ( D, JIS X 0212: read as JIS X 0208, as Windows reads it
    Revision,      // ESC & @, which announces a revision of JIS X 0208 and changes nothing
};

// How the bytes after an escape are read.
enum class Mode : std::uint8_t { Ascii, Katakana, DoubleByte };

struct Escape {
    std::string_view bytes; // ESC and what follows it
    Charset charset;
};

// Every escape Windows reads; the three that the encoders write come first, as they come most often.
inline constexpr Escape kEscapes[] = {
    {"\x1B$B", Charset::Jis1983},        {"\x1B(B", Charset::Ascii},    {"\x1B(I", Charset::Katakana},
    {"\x1B(J", Charset::JisRoman},       {"\x1B(H", Charset::Swedish},  {"\x1B$@", Charset::Jis1978},
    {"\x1B$(D", Charset::Supplementary}, {"\x1B&@", Charset::Revision},
};

// The escapes the encoders write: into JIS X 0208, back into ASCII, and into half-width katakana
// (code page 50221 alone).
inline constexpr std::string_view kToDoubleByte = kEscapes[0].bytes;
inline constexpr std::string_view kToAscii = kEscapes[1].bytes;
inline constexpr std::string_view kToKatakana = kEscapes[2].bytes;

inline constexpr std::size_t kLongestEscape = 4;
static_assert(std::ranges::all_of(kEscapes, [](const Escape& e) { return e.bytes.size() <= kLongestEscape; }));

// What the encoders write for a line end between two lines of kanji: back into ASCII, CR LF, and
// into JIS X 0208 again, which leaves the mode as it was.
inline constexpr auto kLineEndBetweenKanjiBytes = [] {
    std::array<char, kToAscii.size() + 2 + kToDoubleByte.size()> bytes {};
    auto* d = std::copy(kToAscii.begin(), kToAscii.end(), bytes.begin());
    *d++ = '\r';
    *d++ = '\n';
    std::copy(kToDoubleByte.begin(), kToDoubleByte.end(), d);
    return bytes;
}();
inline constexpr std::string_view kLineEndBetweenKanji(kLineEndBetweenKanjiBytes.data(),
                                                       kLineEndBetweenKanjiBytes.size());

// Writes an escape at `d`; returns where it ends.
inline std::uint8_t* PutEscape(std::string_view escape, std::uint8_t* d)
{
    return std::copy(escape.begin(), escape.end(), d);
}

// The mode an escape of `charset` chooses; none for one that leaves the mode as it was.
constexpr std::optional<Mode> ModeAfter(Charset charset)
{
    switch (charset) {
    case Charset::Ascii:
    case Charset::JisRoman:
    case Charset::Swedish: return Mode::Ascii;
    case Charset::Katakana: return Mode::Katakana;
    case Charset::Jis1978:
    case Charset::Jis1983:
    case Charset::Supplementary: return Mode::DoubleByte;
    case Charset::Revision: return std::nullopt;
    }
    return std::nullopt;
}

// True for the sets of JIS itself, which text in no other code page designates: ASCII, the
// Swedish set and the revision's announcement say nothing of the text they appear in.
constexpr bool IsJisCharset(Charset charset)
{
    switch (charset) {
    case Charset::JisRoman:
    case Charset::Katakana:
    case Charset::Jis1978:
    case Charset::Jis1983:
    case Charset::Supplementary: return true;
    case Charset::Ascii:
    case Charset::Swedish:
    case Charset::Revision: return false;
    }
    return false;
}

// What a sequence begun with ESC, of 2 to kLongestEscape bytes, is: the escape it makes, else
// whether more bytes may still make one.
struct EscapeMatch {
    const Escape* escape = nullptr;
    bool partial = false;
};

constexpr EscapeMatch MatchEscape(std::string_view sequence)
{
    bool partial = false;
    for (const Escape& known : kEscapes) {
        if (known.bytes == sequence)
            return {&known, false};
        partial = partial || known.bytes.starts_with(sequence);
    }
    return {nullptr, partial};
}

// The escape that `bytes` open with, whole; null when they open with none (or with one cut off).
constexpr const Escape* EscapeAt(std::string_view bytes)
{
    for (const Escape& known : kEscapes) {
        if (bytes.starts_with(known.bytes))
            return &known;
    }
    return nullptr;
}

inline const Escape* EscapeAt(const std::uint8_t* s, const std::uint8_t* end)
{
    return EscapeAt(std::string_view(reinterpret_cast<const char*>(s), static_cast<std::size_t>(end - s)));
}

} // namespace karvo::iso2022jp
