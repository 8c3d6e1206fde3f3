#pragma once
// What every codec fuzz target checks: decoding in two pieces, cut where the fuzzer says, gives
// what decoding the whole gives, and so do the plain reference loop and the codec on the scalar
// path. Failures abort, which is what libFuzzer reports.

#include "engine/codec/Codec.h"
#include "engine/kernels/TextKernels.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace karvo::fuzz {

inline void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// A cut point taken from the input's first two bytes (which are decoded like the rest).
inline std::size_t CutPoint(std::string_view bytes)
{
    if (bytes.size() < 2)
        return 0;
    const unsigned chosen = static_cast<unsigned char>(bytes[0]) << 8 | static_cast<unsigned char>(bytes[1]);
    return chosen % (bytes.size() + 1);
}

inline std::u16string DecodeInTwo(CodePage codePage, std::string_view bytes, std::size_t cut)
{
    std::u16string text;
    const auto decoder = MakeDecoder(codePage);
    decoder->Decode(bytes.substr(0, cut), false, text);
    decoder->Decode(bytes.substr(cut), true, text);
    return text;
}

inline std::string EncodeInTwo(CodePage codePage, std::u16string_view text, std::size_t cut)
{
    std::string bytes;
    const auto encoder = MakeEncoder(codePage);
    encoder->Encode(text.substr(0, cut), false, bytes);
    encoder->Encode(text.substr(cut), true, bytes);
    return bytes;
}

// The input read as UTF-16 code units, low byte first, for the encoders.
inline std::u16string Units(std::string_view bytes)
{
    std::u16string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text +=
            static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    return text;
}

// What `run` gives with the scalar loops taken.
template <typename Run>
auto OnScalarPath(Run run)
{
    kernels::ForceScalarPath(true);
    auto result = run();
    kernels::ForceScalarPath(false);
    return result;
}

// Decodes whole, in two pieces and by the reference loop, on the path the kernels take and on the
// scalar path, requires all equal and returns it.
template <typename Reference>
std::u16string CheckDecode(CodePage codePage, std::string_view bytes, Reference reference)
{
    std::u16string whole = DecodeAll(codePage, bytes);
    const std::size_t cut = CutPoint(bytes);
    Require(DecodeInTwo(codePage, bytes, cut) == whole);
    Require(reference(bytes) == whole);
    Require(OnScalarPath([&] { return DecodeAll(codePage, bytes); }) == whole);
    Require(OnScalarPath([&] { return DecodeInTwo(codePage, bytes, cut); }) == whole);
    return whole;
}

template <typename Reference>
std::string CheckEncode(CodePage codePage, std::u16string_view text, std::size_t cut, Reference reference)
{
    std::string whole = EncodeAll(codePage, text);
    cut %= text.size() + 1;
    Require(EncodeInTwo(codePage, text, cut) == whole);
    Require(reference(text) == whole);
    Require(OnScalarPath([&] { return EncodeAll(codePage, text); }) == whole);
    Require(OnScalarPath([&] { return EncodeInTwo(codePage, text, cut); }) == whole);
    return whole;
}

} // namespace karvo::fuzz
