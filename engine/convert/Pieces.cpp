/*
 * Turns source bytes into target bytes by way of UTF-16 pieces. A piece is filled by Take or
 * TakeAsRead, then encoded by Put or PutInPlace, and pieces must pass through both halves in text
 * order, because the mark, the codecs, the mender and the loss logs carry state from one piece to
 * the next. The run functions at the end drive this from an input to a sink, on two threads or on
 * one. Two threads can share a pipeline because decoding and encoding change separate members.
 */
#include "engine/convert/Pieces.h"

#include "engine/io/Handoff.h"
#include "engine/io/InputFile.h"
#include "engine/kernels/TextKernels.h"

#include <bit>
#include <memory>
#include <span>

namespace karvo {

PiecePipeline::PiecePipeline(CodePage sourceCodePage, CodePage targetCodePage, const CodeOptions& chosen)
    : options(chosen), mender(chosen.lineEnds)
{
    source = TEncoding::GetEncoding(sourceCodePage);
    mark = BomReader(source.get());
    target = TEncoding::GetEncoding(targetCodePage);
    targetMark = chosen.byteOrderMark ? target->GetPreamble() : std::string_view();
    decoder = source->NewDecoder();
    encoder = target->NewEncoder();
    // The codecs get the addresses of logs inside this object, so a pipeline has to stay where it
    // was built.
    decoder->SetLossLog(&decodeLog);
    encoder->SetLossLog(&encodeLog);
}

// Call this before the first piece: it sets state belonging to both halves.
void PiecePipeline::Continue()
{
    continuing = true;
    started = true;
}

void PiecePipeline::Take(std::string_view in, bool last, TextPiece& out)
{
    begun = true;
    out.last = last;
    out.text = {};
    if (!continuing && !mark.Decided()) {
        // While the mark is undecided the piece goes on with empty text. Encoding it is harmless
        // and still writes the target's mark.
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

bool PiecePipeline::TakeAsRead(std::string_view bytes, bool textStart, bool last, TextPiece& out)
{
    if (std::endian::native != std::endian::little || source->CodePage() != CodePage::Utf16Le || begun ||
        options.lineEnds != LineEnds::CrLf)
        return false;
    if (textStart)
        bytes.remove_prefix(OwnBomLength(bytes, *source));
    // An odd byte count would split a unit, and a misaligned address cannot be read as char16_t.
    // Seven bytes, for example, are refused.
    if (bytes.size() % 2 != 0 || reinterpret_cast<std::uintptr_t>(bytes.data()) % alignof(char16_t) != 0)
        return false;
    const auto* const units = reinterpret_cast<const char16_t*>(bytes.data());
    const std::size_t n = bytes.size() / 2;
    // A piece ending in CR might have its LF in the next one, so only a final LF leaves nothing
    // pending. Every refusal comes before any member changes, so the caller can still decode the
    // same bytes.
    if (n != 0 && units[n - 1] != u'\n')
        return false;
    const kernels::LoneBreak lone = kernels::FindLoneBreak(units, n, 0);
    if (lone.at != n)
        return false;
    begun = true;
    out.last = last;
    out.text = {units, n};
    // The position is read before Pass moves the mender's counts beyond this piece.
    out.base = mender.Units();
    out.linesBefore = mender.LineFeeds();
    mender.Pass(n, lone.lineFeeds);
    return true;
}

void PiecePipeline::Put(const TextPiece& in, std::string& out)
{
    out.append(Mark());
    encodeLog.SetBase(in.base);
    encoder->Encode(in.text, in.last, out);
    Encoded(in);
}

void PiecePipeline::Put(const TextPiece& in, ByteBuffer& out)
{
    out.Append(Mark());
    encodeLog.SetBase(in.base);
    // Room is taken for the worst case because EncodeTo writes through a bare pointer; Keep then
    // ends the buffer at the last byte really written.
    char* const room = out.Room(encoder->MaxBytes(in.text.size()));
    out.Keep(room + encoder->EncodeTo(in.text, in.last, reinterpret_cast<std::uint8_t*>(room)));
    Encoded(in);
}

std::string_view PiecePipeline::PutInPlace(const TextPiece& in)
{
    const std::string_view targetMark = Mark();
    encodeLog.SetBase(in.base);
    Encoded(in);
    return targetMark;
}

std::string_view PiecePipeline::Mark()
{
    if (started)
        return {};
    started = true;
    return targetMark;
}

void PiecePipeline::Encoded(const TextPiece& in)
{
    encodeLog.EndPiece(static_cast<std::int64_t>(in.text.size()));
    if (in.last)
        encodeLog.Finish();
    AssignLines(encodeLog.events, in.text, in.base, in.linesBefore, options.lineEnds == LineEnds::Keep);
}

void PiecePipeline::Prepare(std::string_view bytes, bool last, TextPiece& out)
{
    // Only losses noted by this decode are given to the mender. If the log held 3 events and
    // decoding adds 2, the span covers those 2, and the earlier ones keep their settled positions.
    const std::size_t noted = decodeLog.events.size();
    char16_t* const units =
        out.decoded.Room(LineEndMender::kRoomBefore + decoder->MaxUnits(bytes.size()) + LineEndMender::kRoomAfter) +
        LineEndMender::kRoomBefore;
    const std::size_t size = decoder->DecodeTo(bytes, last, units);
    const LineEndMender::Mended mended =
        mender.Mend({units, size}, last, out.mended, std::span<LossEvent>(decodeLog.events).subspan(noted));
    out.text = mended.text;
    out.base = mended.base;
    out.linesBefore = mended.linesBefore;
}

void Write(const Sink& sink, std::string_view bytes)
{
    if (!bytes.empty())
        sink(bytes);
}

std::string_view BytesOf(std::u16string_view text)
{
    return {reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t)};
}

namespace {

// Reads `head`, then `input` to its end, `chunk` bytes at a time, and decodes each piece into one
// taken from `take`; `give` encodes and writes it.
template <typename Take, typename Give>
void ReadAndDecode(PiecePipeline& pipeline, InputFile& input, std::string_view head, std::size_t chunk,
                   const Counted& counted, Take take, Give give)
{
    // Pieces of the head are never the last, even if the input is empty, since the read loop below
    // ends the text. A head of 5 bytes with a chunk of 2 goes as 2, 2 and 1. The chunk must be
    // above zero, or this loop would not end.
    while (!head.empty()) {
        const std::string_view next = head.substr(0, chunk);
        head.remove_prefix(next.size());
        auto piece = take();
        pipeline.Take(next, false, *piece);
        give(std::move(piece));
    }
    // Not zero-filled: the pages a small input's read never reaches are never touched.
    const auto buffer = std::make_unique_for_overwrite<char[]>(chunk);
    for (;;) {
        const std::size_t n = input.Read(buffer.get(), chunk);
        auto piece = take();
        // The read that returns nothing still makes a piece, flagged last, so that the decoder and
        // encoder can finish what they hold and an empty input still gets its mark.
        pipeline.Take(std::string_view(buffer.get(), n), n == 0, *piece);
        give(std::move(piece));
        if (n == 0)
            break;
        counted(n);
    }
}

// Encodes a decoded piece and hands its bytes to `sink`.
void Encode(PiecePipeline& pipeline, const TextPiece& piece, ByteBuffer& out, const Sink& sink)
{
    if (pipeline.encoder->WritesUnitsAsTheyAre()) {
        // The mark goes to the sink separately because the units stay in the piece's own memory,
        // with no space before them for it.
        Write(sink, pipeline.PutInPlace(piece));
        Write(sink, BytesOf(piece.text));
        return;
    }
    out.Clear();
    pipeline.Put(piece, out);
    Write(sink, out.View());
}

} // namespace

void RunInPieces(PiecePipeline& pipeline, InputFile& input, std::string_view head, std::size_t chunk, const Sink& sink,
                 const Counted& counted)
{
    // Reading and decoding here; encoding and writing on a second thread.
    ByteBuffer out;
    // The buffer is declared before the handoff and so is destroyed after it, as the handoff's
    // callback writes into it.
    Handoff<TextPiece> encoding([&pipeline, &out, &sink](TextPiece& piece) { Encode(pipeline, piece, out, sink); });
    ReadAndDecode(
        pipeline, input, head, chunk, counted, [&encoding] { return encoding.Take(); },
        [&encoding](std::unique_ptr<TextPiece> piece) { encoding.Push(std::move(piece)); });
    encoding.Finish();
}

void RunAlone(PiecePipeline& pipeline, InputFile& input, std::string_view head, std::size_t chunk, const Sink& sink,
              const Counted& counted)
{
    ByteBuffer out;
    TextPiece& piece = pipeline.piece;
    // One piece serves the whole run: each is encoded before the next take hands out the same
    // object to be overwritten.
    ReadAndDecode(
        pipeline, input, head, chunk, counted, [&piece] { return &piece; },
        [&](TextPiece* decoded) { Encode(pipeline, *decoded, out, sink); });
}

} // namespace karvo
