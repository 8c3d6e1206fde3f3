#pragma once
// A code conversion in blocks, within engine/convert/: the input is cut into blocks of whole lines
// at clean places, and each block is converted from its own start by a converter of its own, on
// several threads side by side, and written in the blocks' order. Every thread decodes, where a
// conversion in halves leaves the encoding one with little to do.

#include "engine/codec/Codec.h"
#include "engine/convert/Pieces.h"
#include "engine/convert/StraightWays.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace karvo {

class InputFile;

// How a conversion in blocks goes (CodeStreamConverter::Run chooses).
struct BlockWay {
    std::size_t workers = 2;   // threads that convert blocks, the calling one among them
    std::size_t blockSize = 0; // the bytes of input each block reads
    std::size_t chunk = 0;     // the most bytes a block's pipeline takes at a time
    bool writer = false;       // a thread of its own writes; else each converter writes in its turn
    std::int64_t start = -1;   // where the input is read from at known places; -1: in the cutting turn
    StraightWay straight;      // the pair's, if it has one
};

// Converts `head`, then `input` to its end, in blocks, as `way` says, and hands the bytes to
// `sink` in order; what the blocks lost joins `whole`'s logs, which no block has taken from. A
// block's worth of text without a clean place (a very long line) and all after it go in halves
// through a pipeline of their own, after the blocks before it.
void RunInBlocks(PiecePipeline& whole, InputFile& input, std::string_view head, const BlockWay& way, const Sink& sink,
                 const Counted& counted);

} // namespace karvo
