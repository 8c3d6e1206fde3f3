#pragma once
// Byte <-> UTF-16 codecs: what the codec of every code page is (the table in CodePages.h says which
// code pages there are, and which codec each has).
//
// Every codec streams: feeding a text in chunks cut at any byte (or code unit) gives exactly the
// output of feeding it whole. A decoder keeps an incomplete trailing sequence (a lead byte, a
// partial escape, half a UTF-16 unit) until the next call; `last` flushes it. An encoder keeps
// what it must (a pending high surrogate, the JIS mode it is in) and with `last` closes the text
// (the JIS encoder returns to ASCII). Byte-order marks are not the codecs' business.
//
// Given a LossLog, a codec notes there what it cannot carry over unchanged: a decoder the
// replacement characters it writes for malformed input (at their position in its output), an
// encoder the characters it writes as "?" or as a similar character (at their position in its
// input). Positions count from the start of the call's piece.

#include "engine/codec/CodePage.h"
#include "engine/codec/LossReport.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace karvo {

class Decoder {
public:
    virtual ~Decoder() = default;
    // Appends the UTF-16 decoded from `src` to `out`.
    void Decode(std::string_view src, bool last, std::u16string& out)
    {
        const std::size_t old = out.size();
        out.resize(old + MaxUnits(src.size()));
        out.resize(old + DecodeTo(src, last, out.data() + old));
    }
    // The most units DecodeTo writes for `bytes` bytes.
    virtual std::size_t MaxUnits(std::size_t bytes) const = 0;
    // Writes the UTF-16 decoded from `src` at `out`, which has room for MaxUnits(src.size()), and
    // returns how many units it wrote. For callers whose buffers need no zero-filling first.
    virtual std::size_t DecodeTo(std::string_view src, bool last, char16_t* out) = 0;

    void SetLossLog(LossLog* log) { loss_ = log; }

protected:
    LossLog* loss_ = nullptr;
};

class Encoder {
public:
    virtual ~Encoder() = default;
    // Appends the bytes encoded from `src` to `out`.
    void Encode(std::u16string_view src, bool last, std::string& out)
    {
        const std::size_t old = out.size();
        out.resize(old + MaxBytes(src.size()));
        out.resize(old + EncodeTo(src, last, reinterpret_cast<std::uint8_t*>(out.data()) + old));
    }
    // The most bytes EncodeTo writes for `units` units.
    virtual std::size_t MaxBytes(std::size_t units) const = 0;
    // Writes the bytes encoded from `src` at `out`, which has room for MaxBytes(src.size()), and
    // returns how many it wrote.
    virtual std::size_t EncodeTo(std::u16string_view src, bool last, std::uint8_t* out) = 0;
    // True when the bytes written are the units themselves as this machine holds them (UTF-16 in
    // its own byte order): a caller may then write the units and leave the copy out.
    virtual bool WritesUnitsAsTheyAre() const { return false; }

    void SetLossLog(LossLog* log) { loss_ = log; }

protected:
    LossLog* loss_ = nullptr;
};

// True for the code pages of the table (CodePages.h), false for any other value a CodePage may be
// given.
bool IsSupportedCodePage(CodePage codePage);

// The code page numbered `number`, for numbers that come from outside (a command line, a caller
// that only has an int). EEncodingError "コード ページが無効です" for a number the table lacks.
CodePage CodePageFromNumber(int number);

// Throw EEncodingError "コード ページが無効です" for any other code page.
std::unique_ptr<Decoder> MakeDecoder(CodePage codePage);
std::unique_ptr<Encoder> MakeEncoder(CodePage codePage);

// Whole-buffer helpers on top of the streaming codecs.
std::u16string DecodeAll(CodePage codePage, std::string_view bytes);
std::string EncodeAll(CodePage codePage, std::u16string_view text);

} // namespace karvo
