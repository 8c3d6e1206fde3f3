#include "engine/CodeConversion.h"

#include "engine/ByteOrderMark.h"
#include "engine/Codec.h"
#include "engine/Encoding.h"
#include "engine/Exceptions.h"
#include "engine/FileIo.h"
#include "engine/Handoff.h"
#include "engine/InputFile.h"
#include "engine/LineCutter.h"
#include "engine/StringList.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace karvo {

CodePagePair CodePagesForItem(int itemIndex)
{
    switch (itemIndex) {
    case 1: return {CodePage::Utf16Le, CodePage::Jis};       // "UTF16 to Jis"
    case 2: return {CodePage::Jis, CodePage::ShiftJis};      // "Jis to Shift-Jis"
    case 3: return {CodePage::Jis, CodePage::Utf16Le};       // "Jis to UTF16"
    case 4: return {CodePage::ShiftJis, CodePage::Jis};      // "Shift-Jis to Jis"
    case 5: return {CodePage::ShiftJis, CodePage::Utf16Le};  // "Shift-Jis to UTF16"
    default: return {CodePage::Utf16Le, CodePage::ShiftJis}; // "UTF16 to Shift-Jis", and no item selected
    }
}

namespace {

// One piece of the text on its way from the decoding half of a conversion to the encoding half.
struct TextPiece {
    std::u16string decoded;
    LineEndMender::Buffer mended; // the decoded text with its line breaks mended, when they needed it
    std::u16string_view text;     // what to encode: in `decoded` or in `mended`
    bool last = false;
    std::int64_t base = 0;         // units of text before this piece
    std::uint64_t linesBefore = 0; // line feeds of text before this piece
};

} // namespace

struct CodeStreamConverter::State {
    std::unique_ptr<TEncoding> source;
    std::unique_ptr<TEncoding> target;
    std::unique_ptr<Decoder> decoder;
    std::unique_ptr<Encoder> encoder;
    std::size_t chunkSize = kCodeChunkSize;

    // The decoding half.
    BomReader mark; // the source's own mark, skipped when the input opens with it
    LineEndMender mender;
    LossLog decodeLog; // positions: in the text with its line breaks mended
    // The encoding half.
    bool started = false; // the target's mark is written
    LossLog encodeLog;

    TextPiece piece; // for Convert(), which runs both halves in turn

    // Takes the next input bytes into `piece`, their source mark skipped.
    void Take(std::string_view in, bool last, TextPiece& out)
    {
        out.last = last;
        out.text = {};
        if (!mark.Decided()) {
            if (!mark.Take(in, last))
                return;
            if (!mark.Held().empty()) {
                // The mark's question came across pieces: what was held goes first.
                std::string bytes(mark.Held());
                bytes.append(in);
                Prepare(bytes, last, out);
                return;
            }
        }
        Prepare(in, last, out);
    }

    // Encodes a piece, after the target's mark.
    void Put(const TextPiece& in, std::string& out)
    {
        if (!started) {
            out.append(target->GetPreamble());
            started = true;
        }
        encodeLog.SetBase(in.base);
        encoder->Encode(in.text, in.last, out);
        encodeLog.EndPiece(static_cast<std::int64_t>(in.text.size()));
        if (in.last)
            encodeLog.Finish();
        AssignLines(encodeLog.events, in.text, in.base, in.linesBefore);
    }

    // Decodes a piece and ends every line with CR LF as a load and a save would.
    void Prepare(std::string_view bytes, bool last, TextPiece& out)
    {
        out.decoded.clear();
        const std::size_t noted = decodeLog.events.size();
        decoder->Decode(bytes, last, out.decoded);
        const LineEndMender::Mended mended =
            mender.Mend(out.decoded, last, out.mended, std::span<LossEvent>(decodeLog.events).subspan(noted));
        out.text = mended.text;
        out.base = mended.base;
        out.linesBefore = mended.linesBefore;
    }
};

CodeStreamConverter::CodeStreamConverter(CodePage sourceCodePage, CodePage targetCodePage)
    : state_(std::make_unique<State>())
{
    state_->source = TEncoding::GetEncoding(sourceCodePage);
    state_->mark = BomReader(state_->source.get());
    state_->target = TEncoding::GetEncoding(targetCodePage);
    state_->decoder = state_->source->NewDecoder();
    state_->encoder = state_->target->NewEncoder();
    state_->decoder->SetLossLog(&state_->decodeLog);
    state_->encoder->SetLossLog(&state_->encodeLog);
}

LossReport CodeStreamConverter::Losses() const
{
    LossReport report;
    report.targetCodePage = state_->target->CodePage();
    MergeLosses(report, {&state_->decodeLog, &state_->encodeLog});
    return report;
}

void CodeStreamConverter::SettleLosses(LossReport* loss) const
{
    karvo::SettleLosses(Losses(), loss);
}

CodeStreamConverter::~CodeStreamConverter() = default;

void CodeStreamConverter::SetChunkSize(std::size_t bytes)
{
    state_->chunkSize = std::max<std::size_t>(bytes, 1);
}

void CodeStreamConverter::Convert(std::string_view in, bool last, std::string& out)
{
    state_->Take(in, last, state_->piece);
    state_->Put(state_->piece, out);
}

void CodeStreamConverter::Run(int inputFd, const std::string& inputName, std::int64_t inputSize,
                              const std::function<void(std::string_view)>& sink, const ProgressFn& progress)
{
    std::vector<char> buffer(state_->chunkSize);
    std::int64_t done = 0;
    int shown = -1;
    const auto report = [&](int percent) {
        if (percent != shown) {
            shown = percent;
            ReportProgress(progress, "converting", percent);
        }
    };
    report(0);
    // Reading and decoding here; encoding and writing on a second thread.
    std::string out;
    Handoff<TextPiece> encoding([this, &out, &sink](TextPiece& piece) {
        out.clear();
        state_->Put(piece, out);
        if (!out.empty())
            sink(out);
    });
    InputFile input = InputFile::Borrow(inputFd, inputName);
    for (;;) {
        const std::size_t n = input.Read(buffer.data(), buffer.size());
        std::unique_ptr<TextPiece> piece = encoding.Take();
        state_->Take(std::string_view(buffer.data(), n), n == 0, *piece);
        encoding.Push(std::move(piece));
        if (n == 0)
            break;
        done += static_cast<std::int64_t>(n);
        if (inputSize > 0)
            report(static_cast<int>(std::min<std::int64_t>(done * 100 / inputSize, 99)));
    }
    encoding.Finish();
    report(100);
}

bool CodeConvert(const std::string& inputName, const std::string& outputName, int itemIndex, const ProgressFn& progress,
                 LossReport* loss)
{
    const CodePagePair pair = CodePagesForItem(itemIndex);
    return CodeConvert(inputName, outputName, pair.source, pair.target, progress, loss);
}

bool CodeConvert(const std::string& inputName, const std::string& outputName, CodePage sourceCodePage,
                 CodePage targetCodePage, const ProgressFn& progress, LossReport* loss)
{
    if (!FileExists(inputName))
        return false;
    CodeStreamConverter converter(sourceCodePage, targetCodePage);
    InputFile input = InputFile::Open(inputName);

    if (SaveWouldRewriteInput(input.Descriptor(), outputName)) {
        const std::string whole = input.ReadAll();
        std::string out;
        converter.Convert(whole, true, out);
        converter.SettleLosses(loss);
        AtomicFile file(outputName);
        file.Write(out);
        file.Commit();
        ReportFinished(progress, "converting");
        return true;
    }

    AtomicFile file(outputName);
    converter.Run(
        input.Descriptor(), inputName, input.Size(), [&file](std::string_view bytes) { file.Write(bytes); }, progress);
    converter.SettleLosses(loss);
    file.Commit();
    return true;
}

} // namespace karvo
