#pragma once
// Plain whole-buffer loops for code page 51932, one character at a time, written from the rules in
// Cp51932.h and the per-character lookups alone: what the fast codec is tested against.

#include <string>
#include <string_view>

namespace karvo::reference {

std::u16string DecodeCp51932(std::string_view bytes);
std::string EncodeCp51932(std::u16string_view text);

} // namespace karvo::reference
