#pragma once
// File names are bytes, and not every name is UTF-8: names unpacked from Windows archives are
// often Shift-JIS. The histories, the settings and the window hold a name as UTF-16 text in which
// each byte that is not part of well-formed UTF-8 stands as a lone surrogate, U+DC00 plus the
// byte (U+DC80..U+DCFF). Well-formed UTF-8 never decodes to a lone surrogate, so a well-formed
// name is its own plain text and every name comes back byte for byte.

#include <string>
#include <string_view>

namespace karvo {

// The text of a name's bytes.
std::u16string FileNameText(std::string_view bytes);
// The bytes again. A lone surrogate that stands for no byte (no name gives one) becomes U+FFFD.
std::string FileNameBytes(std::u16string_view text);
// Whether the text holds a byte that is not UTF-8.
bool HasRawBytes(std::u16string_view text);

// A name as the user sees and types it: in a name with bytes that are not UTF-8, each such byte
// shows as \xhh (two lower-case hexadecimal digits) and a backslash as \\, so the shown form reads
// back unambiguously; a well-formed name shows as it is.
std::u16string ShownFileName(std::u16string_view text);
// The name that a shown or typed text stands for: the escapes read back when the text is exactly
// what ShownFileName shows for a name with such bytes; any other text is the name as it stands.
std::u16string FileNameFromShown(std::u16string_view shown);

// Bytes that may hold a file name (a message naming one) as readable text: well-formed UTF-8 as
// it is, every other byte as \xhh.
std::u16string ReadableText(std::string_view bytes);

} // namespace karvo
