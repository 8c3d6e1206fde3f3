#pragma once
// Plain whole-buffer codecs, one byte or unit at a time, for the tests and the fuzz targets to
// hold the program's streaming, vectorised codecs to. They share with the codecs only the tables
// of characters (the 932 table, the JIS arithmetic on it, the 51932 lookups); the rules around
// them (malformed input, escapes, modes, surrogates) are written out here once more.

#include "engine/codec/CodePage.h"

#include <string>
#include <string_view>

namespace karvo::reference {

std::u16string DecodeUtf8(std::string_view bytes);
std::string EncodeUtf8(std::u16string_view text);
std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian);
std::string EncodeUtf16(std::u16string_view text, bool bigEndian);
std::u16string DecodeCp932(std::string_view bytes);
std::string EncodeCp932(std::u16string_view text);
std::u16string DecodeCp51932(std::string_view bytes);
std::string EncodeCp51932(std::u16string_view text);
std::u16string DecodeJis50220(std::string_view bytes);
std::string EncodeJis50220(std::u16string_view text);
std::string EncodeJis50221(std::u16string_view text); // 50221 and 50222 read as 50220 reads
std::string EncodeJis50222(std::u16string_view text);

// The reference codec of one code page.
struct ReferenceCodec {
    CodePage codePage;
    std::u16string (*decode)(std::string_view bytes);
    std::string (*encode)(std::u16string_view text);
};

// The reference of `codePage`; null for a code page that has none, which a test reports.
const ReferenceCodec* ReferenceFor(CodePage codePage);

} // namespace karvo::reference
