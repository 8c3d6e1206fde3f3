#pragma once
// The per-piece pipeline of a code conversion, within engine/convert/: the input's bytes, a piece
// at a time, go through the decoding half (the source's mark skipped, decoded into UTF-16, every
// line ended by CR LF as a load leaves it, or as the options ask) and then the encoding half (the
// target's mark first, unless the options leave it out, then the encoded text). The losses of each half are noted at
// their places in the mended text. Convert() runs both halves in turn, RunInPieces side by side, and every block of a
// conversion in blocks has a pipeline of its own.

#include "engine/codec/ByteOrderMark.h"
#include "engine/codec/CodePage.h"
#include "engine/codec/Codec.h"
#include "engine/codec/Encoding.h"
#include "engine/codec/LossReport.h"
#include "engine/convert/CodeOptions.h"
#include "engine/io/ByteBuffer.h"
#include "engine/text/LineCutter.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace karvo {

class InputFile;

// Where converted bytes go, in order.
using Sink = std::function<void(std::string_view)>;
// Told how many bytes of input were read, for the progress.
using Counted = std::function<void(std::size_t)>;

// One piece of the text on its way from the decoding half to the encoding half.
struct TextPiece {
    LineEndMender::Buffer decoded;
    LineEndMender::Buffer mended; // the decoded text with its line breaks mended, when they needed it
    std::u16string_view text;     // what to encode: in `decoded` or in `mended`
    bool last = false;
    std::int64_t base = 0;         // units of text before this piece
    std::uint64_t linesBefore = 0; // line feeds of text before this piece
};

struct PiecePipeline {
    // Makes the source encoding, then the target encoding: EEncodingError for an unknown code page.
    PiecePipeline(CodePage sourceCodePage, CodePage targetCodePage, const CodeOptions& options = {});

    // For a part of the text after its start: no mark is looked for or written.
    void Continue();

    // Takes the next input bytes into `out`, their source mark skipped.
    void Take(std::string_view in, bool last, TextPiece& out);
    // UTF-16LE read on a little-endian machine is its own text: where none of its line ends needs
    // mending (every break a CR LF, the last unit an LF, and CR LF asked for), `out` holds the units of `bytes` as they
    // are, with no decoding and no copy. `textStart`: the bytes open the text, and its mark, if
    // any, is skipped. False, with nothing taken, for any other text or source.
    bool TakeAsRead(std::string_view bytes, bool textStart, bool last, TextPiece& out);

    // Encodes a piece, after the target's mark.
    void Put(const TextPiece& in, std::string& out);
    void Put(const TextPiece& in, ByteBuffer& out);
    // Put's bookkeeping without its copy, for an encoder that writes the units as they are: the
    // piece's own units are its output, after the mark this returns.
    std::string_view PutInPlace(const TextPiece& in);

    std::unique_ptr<TEncoding> source;
    std::unique_ptr<TEncoding> target;
    std::unique_ptr<Decoder> decoder;
    std::unique_ptr<Encoder> encoder;
    CodeOptions options;
    std::string_view targetMark; // what opens the output: the target's mark, or nothing

    // The decoding half.
    BomReader mark; // the source's own mark, skipped when the input opens with it
    bool continuing = false;
    bool begun = false; // some input has been taken
    LineEndMender mender;
    LossLog decodeLog; // positions: in the text with its line breaks mended
    // The encoding half.
    bool started = false; // the target's mark is written
    LossLog encodeLog;
    std::int64_t unitsInBlocks = 0; // the text converted in blocks, which the mender above never saw

    TextPiece piece; // for Convert(), which runs both halves in turn

private:
    // The target's mark, the first time.
    std::string_view Mark();
    // The losses noted while `in` was encoded get their lines.
    void Encoded(const TextPiece& in);
    // Decodes a piece and ends every line with CR LF as a load and a save would.
    void Prepare(std::string_view bytes, bool last, TextPiece& out);
};

// Hands `bytes` to `sink`, which is never called with nothing.
void Write(const Sink& sink, std::string_view bytes);

// The bytes of `text` as this machine holds them.
std::string_view BytesOf(std::u16string_view text);

// The halves side by side: this thread reads `head`, then `input` to its end, `chunk` bytes at a
// time, and decodes; a second thread encodes and writes to `sink`.
void RunInPieces(PiecePipeline& pipeline, InputFile& input, std::string_view head, std::size_t chunk, const Sink& sink,
                 const Counted& counted);
// The same steps on this thread alone, for an input too small to be worth a second one.
void RunAlone(PiecePipeline& pipeline, InputFile& input, std::string_view head, std::size_t chunk, const Sink& sink,
              const Counted& counted);

} // namespace karvo
