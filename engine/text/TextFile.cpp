// Loading a list from text and files, and saving it back.

#include "engine/codec/ByteOrderMark.h"
#include "engine/io/Exceptions.h"
#include "engine/io/FileIo.h"
#include "engine/io/HeapTuning.h"
#include "engine/text/LineCutter.h"
#include "engine/text/StringList.h"

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

namespace karvo {

namespace {

// Once a big file's bytes are freed, the heap's free pages go back before the lines that follow
// are made.
void ReleaseBigBuffer(std::string& bytes)
{
    const bool big = bytes.capacity() >= (std::size_t {1} << 20);
    std::string().swap(bytes);
    if (big)
        heap::ReleaseFreePages();
}

// At least as many lines as the bytes give (exactly as many for any ordinary file), so that the
// list can be sized once. CR and LF come only from their own bytes in every 8-bit code page here.
std::size_t LineCountBound(std::string_view bytes, CodePage codePage)
{
    std::size_t breaks = 0;
    if (codePage == CodePage::Utf16Le || codePage == CodePage::Utf16Be) {
        const std::size_t units = bytes.size() / 2;
        const std::size_t low = codePage == CodePage::Utf16Le ? 0 : 1;
        const auto unit = [&](std::size_t i) {
            const auto lo = static_cast<unsigned char>(bytes[2 * i + low]);
            const auto hi = static_cast<unsigned char>(bytes[2 * i + 1 - low]);
            return static_cast<char16_t>(hi << 8 | lo);
        };
        for (std::size_t i = 0; i < units; ++i) {
            const char16_t c = unit(i);
            breaks += c == u'\n' || (c == u'\r' && (i + 1 == units || unit(i + 1) != u'\n'));
        }
        return breaks + 1;
    }
    breaks = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while ((p = static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(end - p)))) != nullptr) {
        ++p;
        breaks += p == end || *p != '\n';
    }
    return breaks + 1;
}

// Bytes are decoded a piece at a time, each piece split into lines at once, so a big file is
// never held as one decoded text beside its lines. The decoder keeps its state from one piece to
// the next, which gives exactly the text of one whole conversion.
constexpr std::size_t kDecodePiece = std::size_t {1} << 20;
constexpr std::size_t kEncodePiece = std::size_t {1} << 16;

} // namespace

std::u16string TStringList::Text() const
{
    std::size_t length = 0;
    for (const auto& line : items_)
        length += line.size() + lineBreak_.size();
    std::u16string text;
    text.reserve(length);
    for (const auto& line : items_) {
        text += line;
        text += lineBreak_;
    }
    return text;
}

void TStringList::SetText(std::u16string_view text)
{
    Clear();
    // Counting the lines first lets the list take them without ever moving them.
    items_.reserve(CountLines(text));
    LineCutter cutter;
    const auto add = [this](std::u16string_view line) { Add(std::u16string(line)); };
    cutter.Feed(text, add);
    cutter.Finish(add);
}

void TStringList::LoadFromBytes(std::string_view bytes)
{
    const DetectedBom mark = DetectBom(bytes);
    LoadDecoded(bytes.substr(mark.length), mark.encoding != nullptr ? *mark.encoding : DefaultEncoding());
}

void TStringList::LoadFromBytes(std::string_view bytes, const TEncoding& encoding)
{
    LoadDecoded(bytes.substr(OwnBomLength(bytes, encoding)), encoding);
}

void TStringList::LoadFromFile(const std::string& fileName)
{
    std::string bytes = ReadWholeFile(fileName);
    LoadFromBytes(bytes);
    ReleaseBigBuffer(bytes);
}

void TStringList::LoadFromFile(const std::string& fileName, const TEncoding& encoding)
{
    std::string bytes = ReadWholeFile(fileName);
    LoadFromBytes(bytes, encoding);
    ReleaseBigBuffer(bytes);
}

void TStringList::LoadDecoded(std::string_view bytes, const TEncoding& encoding)
{
    const auto decoder = encoding.NewDecoder();
    encoding_ = encoding;
    Clear();
    items_.reserve(LineCountBound(bytes, encoding.CodePage()));
    heap::AdviseHugePages(items_.data(), items_.capacity() * sizeof(items_[0]));
    LineCutter cutter;
    const auto add = [this](std::u16string_view line) { Add(std::u16string(line)); };
    std::u16string piece;
    do {
        const std::string_view chunk = bytes.substr(0, kDecodePiece);
        bytes.remove_prefix(chunk.size());
        piece.clear();
        decoder->Decode(chunk, bytes.empty(), piece);
        cutter.Feed(piece, add);
    } while (!bytes.empty());
    cutter.Finish(add);
}

std::string TStringList::SaveToBytes() const
{
    return SaveToBytes(encoding_ ? *encoding_ : DefaultEncoding());
}

std::string TStringList::SaveToBytes(const TEncoding& encoding) const
{
    std::string bytes;
    if (writeBOM_)
        bytes = encoding.GetPreamble();
    std::size_t units = 0;
    for (const auto& line : items_)
        units += line.size() + lineBreak_.size();
    // Enough for every code page whose bytes never outnumber twice its code units; the others grow.
    bytes.reserve(bytes.size() + 2 * units);
    heap::AdviseHugePages(bytes.data(), bytes.capacity());
    // The lines are fed to one encoder in turn rather than joined first: codecs give the same bytes
    // for a text fed in pieces as for the whole, and a big list is not held twice.
    const auto encoder = encoding.NewEncoder();
    for (const auto& line : items_) {
        // A very long line goes in pieces too, so the encoder never needs room for all of it at once.
        for (std::size_t start = 0; start < line.size(); start += kEncodePiece)
            encoder->Encode(std::u16string_view(line).substr(start, kEncodePiece), false, bytes);
        encoder->Encode(lineBreak_, false, bytes);
    }
    encoder->Encode({}, true, bytes);
    return bytes;
}

void TStringList::SaveToFile(const std::string& fileName) const
{
    SaveToFile(fileName, encoding_ ? *encoding_ : DefaultEncoding());
}

void TStringList::SaveToFile(const std::string& fileName, const TEncoding& encoding) const
{
    // The file is claimed first, so a name that cannot be created fails before any work is done.
    AtomicFile file(fileName);
    file.Write(SaveToBytes(encoding));
    file.Commit();
}

bool FileExists(const std::string& fileName)
{
    struct stat st {};
    return !fileName.empty() && fileName.find('\0') == std::string::npos && ::stat(fileName.c_str(), &st) == 0 &&
           !S_ISDIR(st.st_mode);
}

} // namespace karvo
