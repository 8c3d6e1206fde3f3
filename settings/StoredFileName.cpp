/*
 * Stores a file name under one or two keys of an IniFile and rebuilds it from them. Writing splits
 * a name with raw bytes into its shown form and a hex string. Reading decodes the hex and accepts
 * the result only when its shown form equals the stored text, which is the fallback for everything
 * else.
 */
#include "settings/StoredFileName.h"

#include "settings/FileNameText.h"

namespace karvo {

namespace {

constexpr char16_t kHex[] = u"0123456789abcdef";
// Never a value: a value ends at its first line break.
constexpr std::u16string_view kAbsent = u"\n";

std::u16string BytesKey(std::u16string_view key)
{
    return std::u16string(key) + u".bytes";
}

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

std::u16string ReadStoredFileName(const IniFile& ini, std::u16string_view section, std::u16string_view key)
{
    std::u16string value = ini.ReadString(section, key, u"");
    const std::u16string hex = ini.ReadString(section, BytesKey(key), u"");
    // An odd length such as "abc" cannot be split into digit pairs, so the text alone counts, as
    // it does when the key is absent or emptied.
    if (hex.empty() || hex.size() % 2 != 0)
        return value;
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexDigit(hex[i]);
        const int low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0)
            return value;
        bytes += static_cast<char>(high * 16 + low);
    }
    std::u16string name = FileNameText(bytes);
    return ShownFileName(name) == value ? name : value;
}

void WriteStoredFileName(IniFile& ini, std::u16string_view section, std::u16string_view key, std::u16string_view name)
{
    if (!HasRawBytes(name)) {
        ini.WriteString(section, key, name);
        // Bytes of a name this key held before would no longer match it; emptied all the same.
        if (ini.ReadString(section, BytesKey(key), kAbsent) != kAbsent)
            ini.WriteString(section, BytesKey(key), u"");
        return;
    }
    ini.WriteString(section, key, ShownFileName(name));
    std::u16string hex;
    for (const char byte : FileNameBytes(name)) {
        // Without the cast a signed char 0x94 would be negative and index before the table; with
        // it the byte gives 9, then 4.
        hex += kHex[static_cast<unsigned char>(byte) >> 4];
        hex += kHex[static_cast<unsigned char>(byte) & 0xF];
    }
    ini.WriteString(section, BytesKey(key), hex);
}

} // namespace karvo
