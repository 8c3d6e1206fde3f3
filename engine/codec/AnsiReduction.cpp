/*
 * Round-trips each of the 65,536 UTF-16 code units through the ANSI encoder and decoder once, so
 * that later work can look up a unit's bytes and result. NoteReduced turns a changed unit into a
 * loss entry.
 */
#include "engine/codec/AnsiReduction.h"

#include "engine/codec/Codec.h"
#include "engine/codec/Encoding.h"

#include <memory>
#include <string>
#include <string_view>

namespace karvo {

const AnsiTables& AnsiReduction()
{
    // Initialised once even when several threads arrive together, and built on the heap because
    // the three arrays take 384 KB.
    static const auto tables = [] {
        auto result = std::make_unique<AnsiTables>();
        for (std::uint32_t unit = 0; unit < 0x10000; ++unit) {
            const char16_t c = static_cast<char16_t>(unit);
            const std::string bytes = EncodeAll(kAnsiCodePage, std::u16string_view(&c, 1));
            const std::u16string back = DecodeAll(kAnsiCodePage, bytes);
            result->reduced[unit] = back.size() == 1 ? back[0] : u'?';
            result->code[unit] = bytes.size() == 1
                                     ? static_cast<std::uint8_t>(bytes[0])
                                     : static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[0]) << 8 |
                                                                  static_cast<std::uint8_t>(bytes[1]));
        }
        // A unit that comes back as "?" gets kLossy, while "?" itself comes back unchanged and
        // keeps 0x003F.
        for (std::uint32_t unit = 0; unit < 0x10000; ++unit)
            result->written[unit] = result->reduced[unit] == unit ? result->code[unit] : kLossy;
        return result;
    }();
    return *tables;
}

void NoteReduced(LossLog* loss, std::ptrdiff_t at, char16_t unit, char16_t reduced)
{
    if (loss)
        loss->Note(reduced == u'?' ? LossKind::Unmappable : LossKind::BestFit, at, unit,
                   std::u16string_view(&reduced, 1));
}

} // namespace karvo
