#pragma once
// The inner loops the codecs and the line cutter spend their time in, each twice: a plain scalar
// loop, which is the reference, and a vector loop through Highway, chosen at run time for the
// best instruction set the processor has. Both give the same result and write the same output
// bytes for every input; the tests and the fuzz target hold them to it.
//
// The unqualified functions take the vector loops unless the environment says KARVO_SIMD=off
// when the first of them is called; `scalar::` and `vector::` name one path explicitly. The
// loops they take are looked up once, not on each call: lines are short, and a codec calls them
// once a run.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace karvo::kernels {

// One code unit as UTF-8 at d (room for three bytes); returns the bytes written, 0 for a surrogate,
// which is left to the codec. For the scalar loops and for tables made at compile time.
constexpr std::size_t UnitToUtf8(char16_t u, std::uint8_t* d)
{
    if (u < 0x80) {
        d[0] = static_cast<std::uint8_t>(u);
        return 1;
    }
    if (u < 0x800) {
        d[0] = static_cast<std::uint8_t>(0xC0 | u >> 6);
        d[1] = static_cast<std::uint8_t>(0x80 | (u & 0x3F));
        return 2;
    }
    if (u >= 0xD800 && u <= 0xDFFF)
        return 0;
    d[0] = static_cast<std::uint8_t>(0xE0 | u >> 12);
    d[1] = static_cast<std::uint8_t>(0x80 | (u >> 6 & 0x3F));
    d[2] = static_cast<std::uint8_t>(0x80 | (u & 0x3F));
    return 3;
}

// How far a converter got: the code units or bytes it consumed, and those it produced.
struct ReadWritten {
    std::size_t read = 0;
    std::size_t written = 0;
    friend bool operator==(const ReadWritten&, const ReadWritten&) = default;
};

// A lone line break (see FindLoneBreak): where it is, and the LFs before it.
struct LoneBreak {
    std::size_t at = 0;
    std::size_t lineFeeds = 0;
    friend bool operator==(const LoneBreak&, const LoneBreak&) = default;
};

// A run of ASCII lines (see CopyAsciiLines): its length, and the LFs it holds.
struct AsciiLines {
    std::size_t length = 0;
    std::size_t lineFeeds = 0;
    friend bool operator==(const AsciiLines&, const AsciiLines&) = default;
};

// The kernels, each with its contract, are listed in TextKernels.def.
#define KARVO_KERNEL(result, name, parameters, arguments) result name parameters;
#include "engine/kernels/TextKernels.def"

// The same contracts, one path each.
namespace scalar {
#include "engine/kernels/TextKernels.def"
} // namespace scalar

namespace vector {
#include "engine/kernels/TextKernels.def"
#undef KARVO_KERNEL

// The instruction sets that the vector path was built for and this processor runs, best first,
// by name; the first is the one taken.
std::vector<std::string> Targets();
// Makes the vector path take the instruction set `name` from Targets(), or the best again when
// `name` is empty; for tests. False when there is no such target.
bool UseTarget(const std::string& name);
} // namespace vector

// Makes the unqualified functions take the scalar loops (true), or the path chosen at the first
// call again (false); for tests and fuzz targets that run a codec both ways. Not to be called
// while another thread runs a kernel.
void ForceScalarPath(bool force);

// False when the unqualified functions take the scalar loops: the environment held KARVO_SIMD=off
// at the first call of any of them, or ForceScalarPath(true) is in force.
bool VectorPathEnabled();

} // namespace karvo::kernels
