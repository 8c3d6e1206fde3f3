#!/usr/bin/env python3
"""The dictionary conversion as a short Python script with ICU would do it (the benchmarks' peer).

Reads a tab-separated word list (UTF-8 or UTF-16 by its byte-order mark, else Shift-JIS), reduces
each line to Shift-JIS, writes every TAB as " /// ", optionally sorts the lines with ICU's Japanese
collation ignoring letter case, optionally merges each run of lines with one headword into one line
of its distinct non-empty translations joined by ",", and writes Shift-JIS with CR LF.

  python3 bench/tab_icu.py [--sort] [--merge] INPUT OUTPUT
"""

import argparse
import sys

import icu

SEPARATOR = " /// "


def read_lines(name):
    with open(name, "rb") as f:
        data = f.read()
    for mark, codec in ((b"\xef\xbb\xbf", "utf-8"), (b"\xff\xfe", "utf-16-le"), (b"\xfe\xff", "utf-16-be")):
        if data.startswith(mark):
            text = data[len(mark):].decode(codec, errors="replace")
            break
    else:
        text = data.decode("cp932", errors="replace")
    lines = text.replace("\r\n", "\n").replace("\r", "\n").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return lines


def merge(lines):
    out = []
    group_head = None
    translations = []

    def flush():
        seen = dict.fromkeys(translations)  # distinct, in order of first occurrence
        out.append(group_head + SEPARATOR + ",".join(t for t in seen if t))

    for line in lines:
        p = line.find(SEPARATOR)
        head = line[:p] if p > 0 else ""
        translation = line[p + 5:] if p >= 0 else line[4:]
        if translations and head != group_head:
            flush()
            translations = []
        if not translations:
            group_head = head
        translations.append(translation)
    if translations:
        flush()
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--sort", action="store_true")
    parser.add_argument("--merge", action="store_true")
    parser.add_argument("input")
    parser.add_argument("output")
    args = parser.parse_args()

    lines = [line.encode("cp932", errors="replace").decode("cp932").replace("\t", SEPARATOR)
             for line in read_lines(args.input)]
    if args.sort:
        collator = icu.Collator.createInstance(icu.Locale("ja_JP"))
        collator.setStrength(icu.Collator.SECONDARY)  # letter case ignored
        lines.sort(key=collator.getSortKey)
    if args.merge:
        lines = merge(lines)
    with open(args.output, "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode("cp932", errors="replace"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
