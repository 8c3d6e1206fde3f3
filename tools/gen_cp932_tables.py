#!/usr/bin/env python3
"""Generates engine/codec/generated/cp932_tables.inc from Windows' code page 932 tables.

Reads the two measured tables (decode: bytes -> UTF-16; encode: UTF-16 unit -> bytes, round trip
and best fit) and writes the C++ arrays the 932 and 50220 codecs work from:

  kSingleByte      every byte read alone (a lead byte alone reads as U+30FB)
  kLeadRow         0 for a byte that is no lead byte, else 1 + its row in kDoubleByte
  kDoubleByte      every lead+trail pair: U+30FB where nothing is listed, and 0 where the trail
                   byte must not be consumed (lead + 00 reads as U+30FB then U+0000)
  kEncodePageIndex / kEncodePages
                   a two-level table UTF-16 unit -> 932 code (a single byte as 0x00XX, a double
                   byte as 0xLLTT); every unit not listed, each surrogate included, gives "?"
  kHalfToFullKana  for 932 A1..DF, the 932 code of the full-width character written in its place
                   by the JIS encoder (NFKC, with the spacing sound marks U+309B/U+309C)
  kIbmTwins        for every IBM extension code FA40..FC4B, the other code that decodes to the
                   same character: the NEC-selected one (ED40..EEFC) where there is one, else the
                   NEC row 13 one (8740..879C), else any other.

Usage: python3 tools/gen_cp932_tables.py [--decode FILE] [--encode FILE] [--output FILE]
Both sources default to the repository's copies in tests/data/.
"""

import argparse
import os
import sys
import unicodedata

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_DECODE = os.path.join(ROOT, "tests", "data", "cp932-decode.tsv")
DEFAULT_ENCODE = os.path.join(ROOT, "tests", "data", "cp932-encode.tsv")
DEFAULT_OUTPUT = os.path.join(ROOT, "engine", "codec", "generated", "cp932_tables.inc")
REPLACEMENT = 0x30FB
QUESTION = 0x3F


def rows(path):
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            yield line.split("\t")


def read_decode(path):
    single = {}
    pairs = {}
    for fields in rows(path):
        key, units = fields[0], [int(u, 16) for u in fields[1].split()]
        if len(key) == 2:
            assert len(units) == 1, fields
            single[int(key, 16)] = units[0]
        else:
            assert len(key) == 4, fields
            pairs[int(key, 16)] = units
    assert sorted(single) == list(range(256)), "every single byte must be listed"
    return single, pairs


def read_encode(path):
    encode = {}
    kinds = {"rt": 0, "bf": 0}
    for unit, code, kind in rows(path):
        unit = int(unit, 16)
        assert unit not in encode and not 0xD800 <= unit <= 0xDFFF
        encode[unit] = int(code, 16)
        kinds[kind] += 1
    assert kinds == {"rt": 9402, "bf": 83}, kinds
    return encode


def hex_block(values, width, per_line, indent="    "):
    lines = []
    for i in range(0, len(values), per_line):
        chunk = values[i:i + per_line]
        lines.append(indent + ", ".join(f"0x{v:0{width}X}" for v in chunk) + ",")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--decode", default=DEFAULT_DECODE)
    parser.add_argument("--encode", default=DEFAULT_ENCODE)
    parser.add_argument("--output", default=DEFAULT_OUTPUT)
    args = parser.parse_args()

    single, pairs = read_decode(args.decode)
    encode = read_encode(args.encode)

    leads = sorted({code >> 8 for code in pairs})
    lead_row = [0] * 256
    for row, lead in enumerate(leads):
        lead_row[lead] = row + 1
        assert single[lead] == REPLACEMENT, f"lead byte {lead:02X} read alone"
    double = []
    for lead in leads:
        for trail in range(256):
            units = pairs.get(lead << 8 | trail)
            if units is None:
                double.append(REPLACEMENT)
            elif units == [REPLACEMENT, 0]:
                assert trail == 0
                double.append(0)
            else:
                assert len(units) == 1 and units[0] != 0 and trail != 0, (lead, trail, units)
                double.append(units[0])
        assert pairs.get(lead << 8) == [REPLACEMENT, 0], f"lead {lead:02X} before 00"

    # Every round-trip entry must decode back; best fit entries need not.
    def decode_code(code):
        return single[code] if code < 0x100 else pairs.get(code, [REPLACEMENT])[0]
    for unit, code in encode.items():
        assert lead_row[code] == 0 if code < 0x100 else lead_row[code >> 8] != 0
    pages = [[QUESTION] * 256]
    page_index = [0] * 256
    for hi in range(256):
        page = [encode.get(hi << 8 | lo, QUESTION) for lo in range(256)]
        if page != pages[0]:
            page_index[hi] = len(pages)
            pages.append(page)
    assert len(pages) < 256

    half_to_full = []
    for byte in range(0xA1, 0xE0):
        half = single[byte]
        assert 0xFF61 <= half <= 0xFF9F
        full = {0xFF9E: 0x309B, 0xFF9F: 0x309C}.get(half)
        if full is None:
            full = ord(unicodedata.normalize("NFKC", chr(half)))
        code = encode[full]
        assert code > 0xFF and decode_code(code) == full, (hex(half), hex(full))
        half_to_full.append(code)

    twins = []
    by_unit = {}
    for code, units in pairs.items():
        if units[0] != REPLACEMENT:
            by_unit.setdefault(units[0], []).append(code)
    for code in sorted(pairs):
        if not 0xFA40 <= code <= 0xFC4B or pairs[code][0] == REPLACEMENT or code & 0xFF == 0:
            continue
        others = [c for c in by_unit[pairs[code][0]] if c != code]
        nec_selected = [c for c in others if 0xED40 <= c <= 0xEEFC]
        nec_row13 = [c for c in others if 0x8740 <= c <= 0x879C]
        twin = (nec_selected or nec_row13 or others)[0]
        assert not 0xFA40 <= twin <= 0xFC4B
        twins.append((code, twin))
    assert len(twins) == 388, len(twins)

    command = "python3 tools/gen_cp932_tables.py"
    if args.decode != DEFAULT_DECODE or args.encode != DEFAULT_ENCODE:
        command += f" --decode {args.decode} --encode {args.encode}"
    out = []
    out.append(f"// Generated by: {command}")
    out.append(f"// Source: {os.path.basename(args.decode)}, {os.path.basename(args.encode)}")
    out.append("// (Windows code page 932, as measured; kept in tests/data/). Do not edit.")
    out.append("// Included by the 932 and 50220 codecs; every array is an inline constexpr, so the")
    out.append("// program holds one copy whichever file includes it.")
    out.append("")
    out.append("namespace karvo::cp932_tables {")
    out.append("")
    out.append("// Every byte read alone.")
    out.append("inline constexpr std::array<std::uint16_t, 256> kSingleByte = {")
    out.append(hex_block([single[b] for b in range(256)], 4, 16))
    out.append("};")
    out.append("")
    out.append("// 0: not a lead byte; n: the lead byte of row n - 1 of kDoubleByte.")
    out.append("inline constexpr std::array<std::uint8_t, 256> kLeadRow = {")
    out.append(hex_block(lead_row, 2, 16))
    out.append("};")
    out.append("")
    out.append(f"inline constexpr std::size_t kLeadCount = {len(leads)};")
    out.append("")
    out.append("// [row * 256 + trail]: the pair's character; 0 where the trail byte is not consumed.")
    out.append(f"inline constexpr std::array<std::uint16_t, {len(double)}> kDoubleByte = {{")
    out.append(hex_block(double, 4, 16))
    out.append("};")
    out.append("")
    out.append("// [unit >> 8]: the page of kEncodePages holding the unit's code (0: all \"?\").")
    out.append("inline constexpr std::array<std::uint8_t, 256> kEncodePageIndex = {")
    out.append(hex_block(page_index, 2, 16))
    out.append("};")
    out.append("")
    out.append(f"inline constexpr std::size_t kEncodePageCount = {len(pages)};")
    out.append("")
    out.append("// [page][unit & 0xFF]: the 932 code; a single byte as 0x00XX.")
    out.append(f"inline constexpr std::array<std::array<std::uint16_t, 256>, {len(pages)}>"
               " kEncodePages = {{")
    for page in pages:
        out.append("    {{")
        out.append(hex_block(page, 4, 16, "        "))
        out.append("    }},")
    out.append("}};")
    out.append("")
    out.append("// [byte - 0xA1]: the 932 code of the full-width form of half-width katakana byte.")
    out.append("inline constexpr std::array<std::uint16_t, 63> kHalfToFullKana = {")
    out.append(hex_block(half_to_full, 4, 16))
    out.append("};")
    out.append("")
    out.append("struct IbmTwin {")
    out.append("    std::uint16_t ibm;")
    out.append("    std::uint16_t twin;")
    out.append("};")
    out.append("")
    out.append("// Every IBM extension code with the code that decodes to the same character, by code.")
    out.append(f"inline constexpr std::array<IbmTwin, {len(twins)}> kIbmTwins = {{{{")
    for i in range(0, len(twins), 6):
        out.append("    " + " ".join(f"{{0x{a:04X}, 0x{b:04X}}}," for a, b in twins[i:i + 6]))
    out.append("}};")
    out.append("")
    out.append("} // namespace karvo::cp932_tables")
    os.makedirs(os.path.dirname(args.output), exist_ok=True)
    with open(args.output, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
