// The vector kernels, on every instruction set this processor runs, give what their scalar twins
// give for any input: the bytes as they are, and read as UTF-16 code units. Inputs and outputs sit
// in buffers of exactly their size, so a read or write past them is caught. The JIS and Shift-JIS
// pairs are also checked on the input folded onto their bytes.

#include "engine/kernels/TextKernels.h"
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using namespace karvo;
using namespace karvo::kernels;

// Past the pairs they report, the JIS and Shift-JIS arithmetic may have written anything.
void CheckJisPairs(const std::uint8_t* s, std::size_t n)
{
    for (const auto& [scalarWay, vectorWay] : {std::pair {&scalar::JisPairsToShiftJis, &vector::JisPairsToShiftJis},
                                               std::pair {&scalar::ShiftJisPairsToJis, &vector::ShiftJisPairsToJis}}) {
        std::vector<std::uint8_t> plainScalar(n / 2 * 2), plainVector(n / 2 * 2);
        const std::size_t plain = scalarWay(s, n / 2, plainScalar.data());
        fuzz::Require(vectorWay(s, n / 2, plainVector.data()) == plain);
        fuzz::Require(std::equal(plainScalar.begin(), plainScalar.begin() + static_cast<std::ptrdiff_t>(2 * plain),
                                 plainVector.begin()));
    }
}

void CheckBytes(const std::uint8_t* s, std::size_t n)
{
    fuzz::Require(vector::AsciiPrefix(s, n) == scalar::AsciiPrefix(s, n));

    std::vector<char16_t> wideScalar(n), wideVector(n);
    fuzz::Require(vector::WidenAscii(s, n, wideVector.data()) == scalar::WidenAscii(s, n, wideScalar.data()));
    fuzz::Require(wideVector == wideScalar);

    std::vector<char16_t> jisScalar(n), jisVector(n);
    fuzz::Require(vector::WidenJisAscii(s, n, jisVector.data()) == scalar::WidenJisAscii(s, n, jisScalar.data()));
    fuzz::Require(jisVector == jisScalar);

    for (const bool jis : {false, true}) {
        std::vector<std::uint8_t> linesScalar(n), linesVector(n);
        fuzz::Require(vector::CopyAsciiLines(s, n, jis, linesVector.data()) ==
                      scalar::CopyAsciiLines(s, n, jis, linesScalar.data()));
        fuzz::Require(linesVector == linesScalar);
    }

    // The UTF converters may use the room past what they wrote.
    std::vector<char16_t> utf16Scalar(n), utf16Vector(n);
    const ReadWritten decoded = scalar::Utf8ToUtf16(s, n, utf16Scalar.data());
    fuzz::Require(vector::Utf8ToUtf16(s, n, utf16Vector.data()) == decoded);
    fuzz::Require(std::equal(utf16Scalar.begin(), utf16Scalar.begin() + static_cast<std::ptrdiff_t>(decoded.written),
                             utf16Vector.begin()));

    CheckJisPairs(s, n);

    std::vector<std::uint8_t> swappedScalar(n / 2 * 2), swappedVector(n / 2 * 2);
    scalar::SwapBytePairs(s, n / 2, swappedScalar.data());
    vector::SwapBytePairs(s, n / 2, swappedVector.data());
    fuzz::Require(swappedVector == swappedScalar);
}

void CheckUnits(const std::vector<char16_t>& text, std::size_t from)
{
    const char16_t* s = text.data();
    const std::size_t n = text.size();
    fuzz::Require(vector::FindBreak(s, n, from) == scalar::FindBreak(s, n, from));
    fuzz::Require(vector::FindLoneBreak(s, n, from) == scalar::FindLoneBreak(s, n, from));
    fuzz::Require(vector::CountLineFeeds(s + from, n - from) == scalar::CountLineFeeds(s + from, n - from));

    std::vector<std::uint8_t> narrowScalar(n), narrowVector(n);
    fuzz::Require(vector::NarrowAscii(s, n, narrowVector.data()) == scalar::NarrowAscii(s, n, narrowScalar.data()));
    fuzz::Require(narrowVector == narrowScalar);

    std::vector<std::uint8_t> utf8Scalar(3 * n), utf8Vector(3 * n);
    const ReadWritten encoded = scalar::Utf16ToUtf8(s, n, utf8Scalar.data());
    fuzz::Require(vector::Utf16ToUtf8(s, n, utf8Vector.data()) == encoded);
    fuzz::Require(std::equal(utf8Scalar.begin(), utf8Scalar.begin() + static_cast<std::ptrdiff_t>(encoded.written),
                             utf8Vector.begin()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string units = fuzz::Units(bytes);
    const std::vector<char16_t> text(units.begin(), units.end()); // no spare capacity past the end
    const std::size_t from = fuzz::CutPoint(bytes) % (text.size() + 1);
    // Most bytes folded onto JIS cells, and onto Shift-JIS lead and trail bytes, so that runs of
    // pairs get long.
    std::vector<std::uint8_t> cells(data, data + size), shiftJis(data, data + size);
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = data[i];
        if (b >= 0xF0)
            continue;
        cells[i] = static_cast<std::uint8_t>(0x21 + b % 0x5E);
        if (i % 2 == 1)
            shiftJis[i] = static_cast<std::uint8_t>(0x40 + b % 0xBD);
        else
            shiftJis[i] = static_cast<std::uint8_t>(b % 2 == 0 ? 0x81 + b / 2 % 0x1F : 0xE0 + b / 2 % 0x0B);
    }
    for (const std::string& target : vector::Targets()) {
        vector::UseTarget(target);
        CheckBytes(data, size);
        CheckJisPairs(cells.data(), cells.size());
        CheckJisPairs(shiftJis.data(), shiftJis.size());
        CheckUnits(text, from);
    }
    vector::UseTarget("");
    return 0;
}
