#!/usr/bin/env python3
"""Writes a seeded text for the character-code benchmarks, the same text five times: UTF-16LE,
Shift-JIS (code page 932), JIS (ISO-2022-JP, as code page 50220 writes it), UTF-8 and EUC-JP (as
code page 51932 writes it).

Two kinds of text. Prose (the default) is paragraphs of sentences made of kanji, hiragana,
katakana, Japanese punctuation and some ASCII (names, numbers), one paragraph per line. Mostly
ASCII (--mostly-ascii) is what a Japanese user also converts: English-like lines and code-like
lines (indented, with brackets, operators, strings and comments), one line in twenty Japanese.
Lines end in CR LF. Every character lies in JIS X 0208 or ASCII, so that every converter compared
reads and writes all of it. No byte-order mark is written, so that every converter reads the same
text. The same seed writes the same bytes.

  python3 bench/gen_prose.py bench/data/prose            # prose.utf16le, .sjis, .jis, .utf8, .eucjp
  python3 bench/gen_prose.py --mb 20 bench/data/small    # about 20 MB in Shift-JIS
  python3 bench/gen_prose.py --mostly-ascii --mb 20 bench/data/ascii
"""

import argparse
import random
import sys

HIRAGANA = [chr(c) for c in range(ord("ぁ"), ord("ゔ"))]
KATAKANA = [chr(c) for c in range(ord("ァ"), ord("ヶ") + 1)]
PARTICLES = ["は", "が", "を", "に", "で", "と", "の", "へ", "も", "から", "まで", "より"]
ENDINGS = ["です。", "ます。", "でした。", "ました。", "だ。", "である。", "ません。", "でしょう。", "か？", "！"]
ASCII_WORDS = ["Linux", "Windows", "Unicode", "UTF-8", "API", "CPU", "OK", "Tokyo", "JR", "NHK", "PDF", "USB",
               "2024", "100", "3.14", "A4", "Wi-Fi", "e-mail", "ISO", "C++"]
ENGLISH = ("the of and to in is it that for was on are as with his they at be this from have or by one had "
           "not but what all were when we there can an your which their said if do will each about how up out "
           "them then she many some so these would other into has more her two like him see time could no make "
           "than first been its who now people my made over did down only way find use may water long little "
           "very after words called just where most know file line text page code table system value number "
           "should because through between under again never every example following returns default").split()
IDENTIFIERS = ["i", "n", "count", "size", "buffer", "line", "text", "result", "value", "index", "offset",
               "length", "first", "last", "next", "input", "output", "data", "error", "table", "page", "name",
               "options", "reader", "writer", "codePage", "lineEnd", "unitCount", "bytesRead", "m_state"]
TYPES = ["int", "char", "bool", "size_t", "std::string", "auto", "const char*", "uint16_t", "std::vector<int>"]


def make_english_line(rng):
    """Sentences of common words: capitalised, with commas, the odd number and quotation."""
    sentences = []
    for _ in range(rng.randint(1, 4)):
        words = [rng.choice(ENGLISH) for _ in range(rng.randint(4, 16))]
        if rng.random() < 0.2:
            words.insert(rng.randrange(len(words)), str(rng.randint(0, 9999)))
        if rng.random() < 0.15:
            at = rng.randrange(len(words))
            words[at] = '"' + words[at] + '"'
        if len(words) > 6 and rng.random() < 0.4:
            words[rng.randrange(2, len(words) - 1)] += ","
        words[0] = words[0].capitalize()
        sentences.append(" ".join(words) + rng.choice([".", ".", ".", "?", "!", ":"]))
    return " ".join(sentences)


def make_code_line(rng):
    """A line of C-like code at some depth of indentation, now and then with a comment."""
    a, b, c = (rng.choice(IDENTIFIERS) for _ in range(3))
    number = str(rng.choice([0, 1, 2, 8, 16, 255, 1024, rng.randint(0, 99999)]))
    line = rng.choice([
        f"{rng.choice(TYPES)} {a} = {b};",
        f"{a} = {b} + {number};",
        f"{a} += {b} * {c};",
        f"if ({a} == {number}) {{",
        f"if ({a} < {b}.size() && !{c}) {{",
        f"for (int i = 0; i < {a}; ++i) {{",
        f"while ({a} != {b}) {{",
        f"return {a}({b}, {c});",
        f"{a}.push_back({b}[{number}]);",
        f'printf("%s: %d\\n", {a}, {b});',
        f'throw Error("{rng.choice(ENGLISH)} {rng.choice(ENGLISH)} {rng.choice(ENGLISH)}");',
        f"#include <{a}.h>",
        f"// {make_english_line(rng)[:70]}",
        "}",
        "} else {",
        "",
    ])
    if line and rng.random() < 0.1 and not line.startswith(("//", "#")):
        line += f"  // {rng.choice(ENGLISH)} {rng.choice(ENGLISH)}"
    return "    " * rng.choice([0, 1, 1, 2, 2, 3, 4]) + line


def make_mostly_ascii_line(rng, japanese):
    roll = rng.randrange(20)
    if roll == 0:
        return rng.choice(japanese)
    return make_english_line(rng) if roll < 9 else make_code_line(rng)


def level1_kanji():
    """JIS X 0208 level 1 kanji, as code page 932 lays them out (88 9F to 98 72)."""
    out = []
    for lead in range(0x88, 0x99):
        for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFD)):
            if (0x88, 0x9F) <= (lead, trail) <= (0x98, 0x72):
                try:
                    out.append(bytes([lead, trail]).decode("cp932"))
                except UnicodeDecodeError:
                    pass
    return out


def make_sentence(rng, kanji):
    words = []
    for _ in range(rng.randint(3, 9)):
        kind = rng.random()
        if kind < 0.55:
            words.append("".join(rng.choice(kanji) for _ in range(rng.choice([1, 2, 2, 3]))))
            words.append(rng.choice(PARTICLES))
        elif kind < 0.75:
            words.append("".join(rng.choice(HIRAGANA) for _ in range(rng.randint(1, 4))))
        elif kind < 0.90:
            words.append("".join(rng.choice(KATAKANA) for _ in range(rng.randint(2, 6))))
            words.append(rng.choice(PARTICLES))
        elif kind < 0.95:
            words.append(rng.choice(ASCII_WORDS) + rng.choice(["", " ", "の"]))
        else:
            words.append(rng.choice(["、", "「", "」", "（", "）", "・"]))
    return "".join(words) + rng.choice(ENDINGS)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("prefix", help="output files are PREFIX.utf16le, PREFIX.sjis, PREFIX.jis, PREFIX.utf8, PREFIX.eucjp")
    parser.add_argument("--mb", type=float, default=200.0, help="size of the Shift-JIS file in MB (10^6 bytes)")
    parser.add_argument("--seed", type=int, default=20240102)
    parser.add_argument("--mostly-ascii", action="store_true",
                        help="English-like and code-like lines, one line in twenty Japanese")
    args = parser.parse_args()

    rng = random.Random(args.seed)
    kanji = level1_kanji()
    sentences = [make_sentence(rng, kanji) for _ in range(40_000)]
    if args.mostly_ascii:
        # Lines drawn from a pool, as the prose draws sentences: writing every line afresh would
        # make a large file take minutes.
        japanese = ["".join(rng.choice(sentences) for _ in range(rng.randint(1, 3))) for _ in range(5_000)]
        pool = [make_mostly_ascii_line(rng, japanese) for _ in range(100_000)]

        def make_line():
            return rng.choice(pool)
    else:
        def make_line():
            return "".join(rng.choice(sentences) for _ in range(rng.randint(1, 5)))

    target = int(args.mb * 1_000_000)
    outputs = {"utf16le": "utf-16-le", "sjis": "cp932", "jis": "iso2022_jp", "utf8": "utf-8", "eucjp": "euc_jp"}
    files = {ext: open(f"{args.prefix}.{ext}", "wb") for ext in outputs}
    written = 0
    try:
        while written < target:
            block = "".join(make_line() + "\r\n" for _ in range(2000))
            for ext, codec in outputs.items():
                data = block.encode(codec)
                files[ext].write(data)
                if ext == "sjis":
                    written += len(data)
    finally:
        for f in files.values():
            f.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
