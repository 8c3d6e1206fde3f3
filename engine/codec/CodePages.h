#pragma once
// The table of code pages: one row for each code page the program reads and writes, which
// everything else reads (the codecs' makers, byte-order marks, the names the program prints, the
// command line's choices, where a text may be cut into blocks). A code page is added by adding its
// row here and its codec.

#include "engine/codec/CodePage.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace karvo {

class Decoder;
class Encoder;

struct CodePageRow {
    CodePage codePage;
    std::string_view name;                     // as the program prints it: "Shift-JIS"
    std::span<const std::string_view> aliases; // other names people type for it: "sjis", "cp932"
    std::string_view byteOrderMark;            // opens a text written in it; empty for none
    std::unique_ptr<Decoder> (*makeDecoder)();
    std::unique_ptr<Encoder> (*makeEncoder)();
    // Where a text may be cut into blocks that convert side by side: the end of the last line
    // feed in `bytes` after which the decoder is in its neutral state, as it starts, with nothing
    // held and in its first mode; 0 if there is none. `bytes` start in that state.
    std::size_t (*lastNeutralCut)(std::string_view bytes);
};

// Every code page, in the order the program lists them.
std::span<const CodePageRow> CodePageTable();

// The code pages of the table, in its order.
std::vector<CodePage> AllCodePages();

// The row of `codePage`; null for a value that names no code page of the table.
const CodePageRow* FindCodePage(CodePage codePage);
// The same for a code page that must have one: EEncodingError "コード ページが無効です" otherwise.
const CodePageRow& CodePageRowOf(CodePage codePage);

// The code page's name ("UTF-16LE", "UTF-16BE", "UTF-8", "Shift-JIS", "JIS", ...); "" for a value
// that names none.
std::string_view CodePageName(CodePage codePage);

// The row of the code page that `text` names, as people type it: its number ("932"), its name or
// one of its aliases, letter case ignored ("shift-jis", "SJIS", "cp932"); null for any other text.
const CodePageRow* FindCodePageNamed(std::string_view text);

} // namespace karvo
