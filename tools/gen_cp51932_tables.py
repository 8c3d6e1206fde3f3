#!/usr/bin/env python3
"""Generates engine/codec/generated/cp51932_tables.inc from Windows' code page 51932 tables.

EUC-JP as Windows reads and writes it holds the characters of code page 932 on the same JIS X 0208
places: a pair of bytes A1-FE is row and cell plus 0x80, and 8E before a byte A1-DF is the
half-width katakana that 932 writes as that byte alone. So the codec works from the 932 tables and
this script keeps only what those do not give:

  kSingleByte      every byte read alone (a lead byte alone, at the very end, reads as U+30FB)
  kLeadByte        1 for each byte that takes the byte after it: the first bytes of the pairs
  kPairsUnlike932  the pairs that read otherwise than the place they name reads in 932
  kCodesUnlike932  the code units written otherwise than their 932 code carried over

Carried over means: a 932 single byte below A1, or FF, is written as itself; A1-DF as 8E and the
byte; any other (FD, FE) has no place. A 932 pair is first taken to its twin when it is an IBM
extension code (FA40-FC4B), as 932's own tables pair them: the NEC-selected code, else the NEC row
13 one, else any other; then its row and cell, plus 0x80 each, are the two bytes, and a row beyond
0x7E (the user-defined area) has no place. What has no place is written "?".

The script checks every listed line against that rule and lists what differs, so the two lists
hold exactly the platform's departures from 932 (today there are none).

Usage: python3 tools/gen_cp51932_tables.py [--decode FILE] [--encode FILE]
                                           [--decode932 FILE] [--encode932 FILE] [--output FILE]
Every source defaults to the repository's copy in tests/data/.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_cp932_tables import hex_block, read_decode, rows  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA = os.path.join(ROOT, "tests", "data")
DEFAULT_DECODE = os.path.join(DATA, "cp51932-decode.tsv")
DEFAULT_ENCODE = os.path.join(DATA, "cp51932-encode.tsv")
DEFAULT_DECODE_932 = os.path.join(DATA, "cp932-decode.tsv")
DEFAULT_ENCODE_932 = os.path.join(DATA, "cp932-encode.tsv")
DEFAULT_OUTPUT = os.path.join(ROOT, "engine", "codec", "generated", "cp51932_tables.inc")
REPLACEMENT = 0x30FB
QUESTION = 0x3F
KANA_PREFIX = 0x8E


def read_encode(path):
    encode = {}
    for unit, code, kind in rows(path):
        unit = int(unit, 16)
        assert unit not in encode and not 0xD800 <= unit <= 0xDFFF and kind in ("rt", "bf")
        encode[unit] = (int(code, 16), kind)
    return encode


# The arithmetic of engine/charset/JisRowCell.h.
def shift_jis_to_row_cell(code):
    lead, trail = code >> 8, code & 0xFF
    row = ((lead - 0x81 if lead < 0xA0 else lead - 0xC1) << 1) + 0x21
    if trail >= 0x9F:
        return row + 1, trail - 0x7E
    return row, trail - (0x20 if trail >= 0x80 else 0x1F)


def row_cell_to_shift_jis(row, cell):
    index = (row - 0x21) >> 1
    lead = index + (0x81 if index < 0x1F else 0xC1)
    if (row - 0x21) & 1 == 0:
        trail = cell + (0x1F if cell < 0x60 else 0x20)
    else:
        trail = cell + 0x7E
    return lead << 8 | trail


def ibm_twins(pairs932):
    by_unit = {}
    for code, units in pairs932.items():
        if units[0] != REPLACEMENT:
            by_unit.setdefault(units[0], []).append(code)
    twins = {}
    for code, units in pairs932.items():
        if not 0xFA40 <= code <= 0xFC4B or units[0] == REPLACEMENT or code & 0xFF == 0:
            continue
        others = [c for c in sorted(by_unit[units[0]]) if c != code]
        nec_selected = [c for c in others if 0xED40 <= c <= 0xEEFC]
        nec_row13 = [c for c in others if 0x8740 <= c <= 0x879C]
        twins[code] = (nec_selected or nec_row13 or others)[0]
    return twins


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--decode", default=DEFAULT_DECODE)
    parser.add_argument("--encode", default=DEFAULT_ENCODE)
    parser.add_argument("--decode932", default=DEFAULT_DECODE_932)
    parser.add_argument("--encode932", default=DEFAULT_ENCODE_932)
    parser.add_argument("--output", default=DEFAULT_OUTPUT)
    args = parser.parse_args()

    single, pairs = read_decode(args.decode)
    encode = read_encode(args.encode)
    single932, pairs932 = read_decode(args.decode932)
    encode932 = {unit: code for unit, (code, _) in read_encode(args.encode932).items()}
    twins = ibm_twins(pairs932)

    leads = sorted({code >> 8 for code in pairs})
    assert leads == [KANA_PREFIX] + list(range(0xA1, 0xFF)), [hex(b) for b in leads]
    for lead in leads:
        assert single[lead] == REPLACEMENT, f"lead byte {lead:02X} read alone"
        assert sorted(code & 0xFF for code in pairs if code >> 8 == lead) == list(range(0xA1, 0xFF)), lead
        for units in (pairs[lead << 8 | trail] for trail in range(0xA1, 0xFF)):
            assert len(units) == 1, (lead, units)

    def reads_in_932(lead, trail):
        if lead == KANA_PREFIX:
            return single932[trail] if trail <= 0xDF else REPLACEMENT
        return pairs932.get(row_cell_to_shift_jis(lead - 0x80, trail - 0x80), [REPLACEMENT])[0]

    pairs_unlike = [(code, units[0]) for code, units in sorted(pairs.items())
                    if units[0] != reads_in_932(code >> 8, code & 0xFF)]

    def carried_over(unit):
        code = encode932.get(unit, QUESTION)
        if code < 0x100:
            if code < 0xA1 or code == 0xFF:
                return code
            return KANA_PREFIX << 8 | code if code <= 0xDF else QUESTION
        code = twins.get(code, code)
        row, cell = shift_jis_to_row_cell(code)
        return (row | 0x80) << 8 | (cell | 0x80) if row <= 0x7E else QUESTION

    def decode_code(code):
        return single[code] if code < 0x100 else pairs[code][0]

    codes_unlike = []
    for unit in range(0x10000):
        code, kind = encode.get(unit, (QUESTION, None))
        if 0xD800 <= unit <= 0xDFFF:
            assert code == QUESTION
            continue
        assert code < 0x100 and not single[code] == REPLACEMENT or code >> 8 in leads, hex(unit)
        if kind is not None:
            assert (kind == "rt") == (decode_code(code) == unit), (hex(unit), hex(code), kind)
        if code != carried_over(unit):
            codes_unlike.append((unit, code))

    command = "python3 tools/gen_cp51932_tables.py"
    sources = [(args.decode, DEFAULT_DECODE, "--decode"), (args.encode, DEFAULT_ENCODE, "--encode"),
               (args.decode932, DEFAULT_DECODE_932, "--decode932"), (args.encode932, DEFAULT_ENCODE_932, "--encode932")]
    for given, default, option in sources:
        if given != default:
            command += f" {option} {given}"
    out = []
    out.append(f"// Generated by: {command}")
    out.append(f"// Source: {', '.join(os.path.basename(s[0]) for s in sources)}")
    out.append("// (Windows code pages 51932 and 932, as measured; kept in tests/data/). Do not edit.")
    out.append("// What code page 51932 holds beyond the 932 tables it is read and written through: see")
    out.append("// tools/gen_cp51932_tables.py for the rule that carries 932 over.")
    out.append("")
    out.append("namespace karvo::cp51932_tables {")
    out.append("")
    out.append("// Every byte read alone; a lead byte alone, at the very end, reads as U+30FB.")
    out.append("inline constexpr std::array<std::uint16_t, 256> kSingleByte = {")
    out.append(hex_block([single[b] for b in range(256)], 4, 16))
    out.append("};")
    out.append("")
    out.append("// 1 for a lead byte: it takes the byte after it.")
    out.append("inline constexpr std::array<std::uint8_t, 256> kLeadByte = {")
    out.append(hex_block([1 if b in leads else 0 for b in range(256)], 2, 16))
    out.append("};")
    out.append("")
    out.append("struct PairReading {")
    out.append("    std::uint16_t code; // lead << 8 | trail")
    out.append("    std::uint16_t unit;")
    out.append("};")
    out.append("")
    out.append("// The pairs that read otherwise than the same place reads in 932, by code.")
    out.append(f"inline constexpr std::array<PairReading, {len(pairs_unlike)}> kPairsUnlike932 = {{{{")
    for i in range(0, len(pairs_unlike), 6):
        out.append("    " + " ".join(f"{{0x{a:04X}, 0x{b:04X}}}," for a, b in pairs_unlike[i:i + 6]))
    out.append("}};")
    out.append("")
    out.append("struct UnitCode {")
    out.append("    std::uint16_t unit;")
    out.append("    std::uint16_t code; // a single byte as 0x00XX, a pair as lead << 8 | trail")
    out.append("};")
    out.append("")
    out.append("// The code units written otherwise than their 932 code carried over, by unit.")
    out.append(f"inline constexpr std::array<UnitCode, {len(codes_unlike)}> kCodesUnlike932 = {{{{")
    for i in range(0, len(codes_unlike), 6):
        out.append("    " + " ".join(f"{{0x{a:04X}, 0x{b:04X}}}," for a, b in codes_unlike[i:i + 6]))
    out.append("}};")
    out.append("")
    out.append("} // namespace karvo::cp51932_tables")
    os.makedirs(os.path.dirname(args.output), exist_ok=True)
    with open(args.output, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
