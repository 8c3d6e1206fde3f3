#include "settings/IniFile.h"

#include "engine/codec/ByteOrderMark.h"
#include "engine/codec/Codec.h"
#include "engine/codec/Utf.h"
#include "engine/io/Exceptions.h"
#include "engine/io/FileIo.h"
#include "engine/io/InputFile.h"
#include "engine/text/LineCutter.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace karvo {

namespace {

bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

std::u16string_view Trim(std::u16string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char16_t FoldAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

// The name of a section header line ("[name]", spaces allowed around it and inside the brackets).
std::optional<std::u16string_view> SectionOf(std::u16string_view line)
{
    std::u16string_view t = Trim(line);
    if (t.empty() || t.front() != u'[')
        return std::nullopt;
    const std::size_t close = t.rfind(u']');
    if (close == std::u16string_view::npos)
        return std::nullopt;
    return Trim(t.substr(1, close - 1));
}

struct Entry {
    std::u16string_view key;
    std::u16string_view value; // as it stands in the file, spaces around it dropped
};

// A "key=value" line; comment lines (";...") and lines without "=" hold no key.
std::optional<Entry> EntryOf(std::u16string_view line)
{
    std::u16string_view t = Trim(line);
    if (t.empty() || t.front() == u';')
        return std::nullopt;
    const std::size_t eq = t.find(u'=');
    if (eq == std::u16string_view::npos)
        return std::nullopt;
    return Entry {Trim(t.substr(0, eq)), Trim(t.substr(eq + 1))};
}

bool IsQuoted(std::u16string_view v)
{
    return v.size() >= 2 && v.front() == u'"' && v.back() == u'"';
}

std::u16string Ascii(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

// Makes the missing folders of `fileName`'s path, each for its owner only, as a folder for
// a user's settings should be. A failure here shows when the file itself is created.
void MakeParentFolders(const std::string& fileName)
{
    for (std::size_t slash = fileName.find('/', 1); slash != std::string::npos; slash = fileName.find('/', slash + 1)) {
        const std::string folder = fileName.substr(0, slash);
        struct stat st {};
        if (::stat(folder.c_str(), &st) == 0)
            continue;
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return;
    }
}

} // namespace

IniFile::IniFile(std::u16string_view text)
{
    LineCutter cutter;
    const auto add = [this](std::u16string_view line) { lines_.emplace_back(line); };
    cutter.Feed(text, add);
    cutter.Finish(add);
}

IniFile IniFile::FromBytes(std::string_view bytes)
{
    std::u16string text;
    if (const DetectedBom mark = DetectBom(bytes); mark.encoding != nullptr)
        text = mark.encoding->GetString(bytes.substr(mark.length));
    else
        text = DecodeAll(IsValidUtf8(bytes) ? CodePage::Utf8 : CodePage::ShiftJis, bytes);
    // A file saved by a program that wrote its mark before one already there: the first section
    // is read all the same.
    const std::size_t start = text.find_first_not_of(u'\uFEFF');
    return IniFile(std::u16string_view(text).substr(start == std::u16string::npos ? text.size() : start));
}

IniFile IniFile::Load(const std::string& fileName)
{
    // A settings file that is missing or cannot be read reads as empty: every value then takes its
    // default, as on a first start. Reading the settings has no failure of its own. Only a regular
    // file is read: a FIFO would hold the start until someone wrote to it, and a device may never end.
    // One byte more than the limit tells whether the file goes on.
    std::string bytes;
    try {
        bytes = InputFile::OpenRegular(fileName, /*throughLinks=*/false).ReadAll(kIniFileReadLimit + 1);
    } catch (const Exception&) {
        return IniFile();
    }
    if (bytes.size() > kIniFileReadLimit) {
        // Of a file that has grown beyond all reason only the whole lines within the limit count.
        const auto lineEnd = bytes.find_last_of("\r\n", kIniFileReadLimit - 1);
        bytes.resize(lineEnd == std::string::npos ? 0 : lineEnd + 1);
    }
    return FromBytes(bytes);
}

std::u16string IniFile::ReadString(std::u16string_view section, std::u16string_view key,
                                   std::u16string_view defaultValue) const
{
    bool inSection = false;
    for (const std::u16string& line : lines_) {
        if (const auto name = SectionOf(line)) {
            if (inSection)
                break; // only the first section of that name is looked at
            inSection = EqualIgnoringCase(*name, section);
            continue;
        }
        if (!inSection)
            continue;
        const auto entry = EntryOf(line);
        if (!entry || !EqualIgnoringCase(entry->key, key))
            continue;
        std::u16string_view value = entry->value;
        if (IsQuoted(value))
            value = value.substr(1, value.size() - 2);
        return std::u16string(value.substr(0, kIniValueMaxLength));
    }
    return std::u16string(defaultValue.substr(0, kIniValueMaxLength));
}

int IniFile::ReadInteger(std::u16string_view section, std::u16string_view key, int defaultValue) const
{
    return ParseIniInteger(ReadString(section, key, u""), defaultValue);
}

void IniFile::WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value)
{
    value = value.substr(0, value.find_first_of(u"\r\n"));
    std::u16string stored(value);
    if (!value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) || IsQuoted(value)))
        stored = u'"' + stored + u'"';

    std::optional<std::size_t> header;    // the section's header line
    std::size_t insertAt = lines_.size(); // behind the section's last line that is not blank
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (const auto name = SectionOf(lines_[i])) {
            if (header)
                break;
            if (EqualIgnoringCase(*name, section)) {
                header = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (!header)
            continue;
        if (const auto entry = EntryOf(lines_[i]); entry && EqualIgnoringCase(entry->key, key)) {
            lines_[i] = std::u16string(entry->key) + u'=' + stored;
            return;
        }
        if (!Trim(lines_[i]).empty())
            insertAt = i + 1;
    }
    if (!header) {
        lines_.push_back(u'[' + std::u16string(section) + u']');
        insertAt = lines_.size();
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), std::u16string(key) + u'=' + stored);
}

void IniFile::WriteInteger(std::u16string_view section, std::u16string_view key, int value)
{
    WriteString(section, key, Ascii(std::to_string(value)));
}

std::string IniFile::ToBytes() const
{
    std::u16string text;
    for (const std::u16string& line : lines_) {
        text += line;
        text += u"\r\n";
    }
    return EncodeAll(CodePage::Utf8, text);
}

void IniFile::Save(const std::string& fileName) const
{
    const std::string bytes = ToBytes();
    try {
        // Only part of such a file was read: the rest would be lost.
        struct stat st {};
        if (::lstat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<std::uint64_t>(st.st_size) > kIniFileReadLimit)
            ThrowCreateError(fileName, EFBIG);
        MakeParentFolders(ExpandFileName(fileName));
        AtomicFile file(fileName, SaveWay::ReplaceOnly);
        file.Write(bytes);
        file.Commit();
    } catch (const Exception&) {
        std::throw_with_nested(EIniFileException(ExpandFileName(fileName) + " に書き込めません", {.path = fileName}));
    }
}

int ParseIniInteger(std::u16string_view source, int defaultValue)
{
    // Windows first turns a leading "0x" into "$"; both are accepted as the hexadecimal prefix
    // below, so reading the text as it stands gives the same value.
    std::u16string_view t = source;
    while (!t.empty() && t.front() == u' ')
        t.remove_prefix(1);
    bool negative = false;
    if (!t.empty() && (t.front() == u'+' || t.front() == u'-')) {
        negative = t.front() == u'-';
        t.remove_prefix(1);
    }

    std::size_t prefix = 0;
    if (!t.empty() && (t.front() == u'$' || t.front() == u'x' || t.front() == u'X'))
        prefix = 1;
    else if (t.size() >= 2 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X'))
        prefix = 2;

    if (prefix != 0) {
        t.remove_prefix(prefix);
        if (t.empty() || t.size() > 8)
            return defaultValue;
        std::uint32_t value = 0;
        for (char16_t c : t) {
            unsigned digit;
            if (c >= u'0' && c <= u'9')
                digit = c - u'0';
            else if (c >= u'a' && c <= u'f')
                digit = c - u'a' + 10;
            else if (c >= u'A' && c <= u'F')
                digit = c - u'A' + 10;
            else
                return defaultValue;
            value = value * 16 + digit;
        }
        // Two's complement in 32 bits, negated the same way ("-$80000000" stays the minimum).
        if (negative)
            value = 0u - value;
        return static_cast<std::int32_t>(value);
    }

    if (t.empty())
        return defaultValue;
    std::int64_t value = 0;
    for (char16_t c : t) {
        if (c < u'0' || c > u'9')
            return defaultValue;
        value = value * 10 + (c - u'0');
        if (value > std::int64_t {INT32_MAX} + 1)
            return defaultValue;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX || value < INT32_MIN)
        return defaultValue;
    return static_cast<int>(value);
}

} // namespace karvo
