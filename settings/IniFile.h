#pragma once
// A small INI file with the reading and writing rules of Windows' profile functions, so that a
// settings file moves between the two systems: sections and keys found without regard to letter
// case, spaces around keys and values dropped, one pair of surrounding double quotes removed on
// read, and a write that changes one line and keeps every other section, key and comment.

#include <string>
#include <string_view>
#include <vector>

namespace karvo {

// The longest value a read gives back, in UTF-16 code units; a longer one is cut.
inline constexpr std::size_t kIniValueMaxLength = 2047;
// The most of a settings file that is read, in bytes: far more than the program ever writes.
inline constexpr std::size_t kIniFileReadLimit = std::size_t {4} << 20;

class IniFile {
public:
    IniFile() = default;
    // Lines split at CR LF, LF and CR.
    explicit IniFile(std::u16string_view text);

    // UTF-8 with or without a mark, UTF-16 with its mark, else (bytes that are not valid UTF-8)
    // code page 932. A second mark behind the first (U+FEFF at the start of the text) is read as
    // the first is: it is no part of the first line.
    static IniFile FromBytes(std::string_view bytes);
    // Never fails: a file that is missing or cannot be read gives an empty document, and so does
    // anything but a regular file reached without a symbolic link (a FIFO, a device, a link),
    // which is looked at without being opened. Of a file longer than kIniFileReadLimit only the
    // whole lines within that limit are read.
    static IniFile Load(const std::string& fileName);

    // The value, at most kIniValueMaxLength units; `defaultValue` when the section or key is missing.
    std::u16string ReadString(std::u16string_view section, std::u16string_view key,
                              std::u16string_view defaultValue) const;
    // The value read as ParseIniInteger reads it.
    int ReadInteger(std::u16string_view section, std::u16string_view key, int defaultValue) const;

    // Replaces the key's value where it stands; a new key ends its section, a new section ends
    // the file. A value that would not read back as written (leading or trailing spaces, a pair
    // of surrounding quotes) is written inside quotes; a value ends at its first line break,
    // which a line cannot hold.
    void WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value);
    // Decimal, with a minus sign when negative.
    void WriteInteger(std::u16string_view section, std::u16string_view key, int value);

    // UTF-8 without a mark, CR LF after every line.
    std::string ToBytes() const;
    // Replaces the file in one step, so a failure leaves the old file whole; never writes through
    // a link, into a FIFO or a device, or in place (see SaveWay::ReplaceOnly), and never over a
    // file longer than kIniFileReadLimit, which stays as it is. The folders on the way are made
    // when missing. EIniFileException "%s に書き込めません" (the full path) when the file cannot
    // be written so; the underlying failure is nested in it.
    void Save(const std::string& fileName) const;

    const std::vector<std::u16string>& Lines() const { return lines_; }

private:
    std::vector<std::u16string> lines_;
};

// An integer as the settings file holds it: optional spaces (U+0020), an optional sign, then
// decimal digits within the signed 32-bit range, or a hexadecimal prefix ($, x, X, 0x, 0X) and
// 1 to 8 hexadecimal digits taken as a 32-bit two's-complement value. Nothing may follow.
// Any other text, the empty one included, gives `defaultValue`.
int ParseIniInteger(std::u16string_view text, int defaultValue);

} // namespace karvo
