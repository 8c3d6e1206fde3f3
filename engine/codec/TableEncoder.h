#pragma once
// The encoder of a code page that writes each code unit on its own, as one byte or a pair its
// table gives (932, 51932), so that it keeps no state between chunks. Writing never fails: what
// the code page cannot hold becomes its best fit, else "?", each noted as a loss.

#include "engine/codec/Codec.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace karvo {

class TableEncoder : public Encoder {
public:
    struct Table {
        // Each unit's code where it comes back as itself, 0 for the others, and one entry more
        // (kernels::EncodeByTable).
        const std::uint16_t* faithfulCodes;
        std::uint16_t (*codeOf)(char16_t unit);  // the code written for any unit: 0x00XX or 0xLLTT
        char16_t (*readsAs)(std::uint16_t code); // the character a code reads back as
    };

    explicit TableEncoder(const Table& table) : table_(table) {}

    std::size_t MaxBytes(std::size_t units) const final;
    std::size_t EncodeTo(std::u16string_view src, bool last, std::uint8_t* out) final;

private:
    // A unit that is not written as itself: written, and noted when it is a loss.
    std::uint8_t* PutLossy(char16_t unit, std::ptrdiff_t position, std::uint8_t* d);

    const Table& table_;
};

} // namespace karvo
