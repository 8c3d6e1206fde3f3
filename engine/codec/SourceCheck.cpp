#include "engine/codec/SourceCheck.h"

#include "engine/codec/ByteOrderMark.h"
#include "engine/codec/Codec.h"
#include "engine/codec/DetectCodePage.h"
#include "engine/codec/Encoding.h"
#include "engine/codec/LossReport.h"
#include "engine/io/InputFile.h"

#include <algorithm>

#include <sys/stat.h>

namespace karvo {

namespace {

// Fewer bytes than this tell nothing about UTF-16 without a mark: a few kana are ASCII bytes.
constexpr std::size_t kUtf16JudgedFrom = 64;

// The UTF-16 byte order whose shape the bytes have, if any: text in UTF-16 has zero bytes in the
// high half of ASCII, line ends and Latin letters, which text in a byte code page never has.
std::optional<CodePage> Utf16Shape(std::string_view bytes)
{
    std::size_t zeros[2] = {};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        zeros[i % 2] += bytes[i] == '\0';
    const std::size_t units = bytes.size() / 2;
    const auto shows = [units](std::size_t mine, std::size_t other) {
        return mine > 0 && mine * 100 >= units && mine >= 2 * other;
    };
    if (shows(zeros[1], zeros[0]))
        return CodePage::Utf16Le;
    if (shows(zeros[0], zeros[1]))
        return CodePage::Utf16Be;
    return std::nullopt;
}

bool IsUtf16(CodePage codePage)
{
    return codePage == CodePage::Utf16Le || codePage == CodePage::Utf16Be;
}

// What the bytes are taken for as a byte code page; nothing for plain ASCII, which any of them reads.
std::optional<CodePage> ByteCodePageOf(std::string_view bytes, bool complete)
{
    const CodePage guessed = DetectCodePage(bytes, complete);
    if (guessed == CodePage::Utf8 &&
        std::none_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return std::nullopt;
    return guessed;
}

bool MostlyMalformed(std::string_view bytes, bool complete, CodePage source)
{
    const std::unique_ptr<Decoder> decoder = MakeDecoder(source);
    LossLog log;
    decoder->SetLossLog(&log);
    std::u16string text;
    decoder->Decode(bytes, complete, text);
    const auto malformed = static_cast<double>(log.counts[static_cast<int>(LossKind::Malformed)]);
    return !text.empty() && malformed > kMalformedShare * static_cast<double>(text.size());
}

SourceCheck Disagrees(CodePage looksLike)
{
    return {false, looksLike};
}

} // namespace

SourceCheck CheckSource(std::string_view bytes, bool complete, std::optional<CodePage> source)
{
    const DetectedBom mark = DetectBom(bytes);
    if (!source) {
        if (mark.encoding != nullptr)
            return {}; // read in the mark's encoding
        source = kAnsiCodePage;
    } else if (mark.encoding != nullptr) {
        if (mark.encoding->CodePage() == *source)
            return {};
        return Disagrees(mark.encoding->CodePage());
    }

    const std::optional<CodePage> shape = Utf16Shape(bytes);
    if (IsUtf16(*source)) {
        if (shape == source)
            return {};
        if (shape)
            return Disagrees(*shape);
        if (bytes.size() < kUtf16JudgedFrom)
            return {};
        return Disagrees(ByteCodePageOf(bytes, complete).value_or(CodePage::Utf8));
    }
    if (shape)
        return Disagrees(*shape);
    if (const std::optional<CodePage> bytesOf = ByteCodePageOf(bytes, complete); bytesOf && *bytesOf != *source)
        return Disagrees(*bytesOf);
    if (MostlyMalformed(bytes, complete, *source))
        return Disagrees(CodePage {});
    return {};
}

SourceCheck CheckFileSource(const std::string& fileName, std::optional<CodePage> source)
{
    // What is read from a stream is gone for the conversion after, and reading it may wait for
    // ever: only a file is looked at.
    struct stat st {};
    if (::stat(fileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return {};
    const std::string head = InputFile::OpenRegular(fileName).ReadAll(kDetectBytes);
    return CheckSource(head, head.size() < kDetectBytes, source);
}

} // namespace karvo
