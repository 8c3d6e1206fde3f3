#!/usr/bin/env python3
"""Writes seeded Japanese prose for the character-code benchmarks, the same text three times:
UTF-16LE, Shift-JIS (code page 932) and JIS (ISO-2022-JP, as code page 50220 writes it), and UTF-8.

The text is paragraphs of sentences made of kanji, hiragana, katakana, Japanese punctuation and
some ASCII (names, numbers), one paragraph per line, lines ended by CR LF. Every character lies in
JIS X 0208 or ASCII, so that every converter compared reads and writes all of it. No byte-order
mark is written, so that every converter reads the same text.

  python3 bench/gen_prose.py bench/data/prose            # prose.utf16le, prose.sjis, prose.jis, prose.utf8
  python3 bench/gen_prose.py --mb 20 bench/data/small    # about 20 MB in Shift-JIS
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
    parser.add_argument("prefix", help="output files are PREFIX.utf16le, PREFIX.sjis, PREFIX.jis, PREFIX.utf8")
    parser.add_argument("--mb", type=float, default=200.0, help="size of the Shift-JIS file in MB (10^6 bytes)")
    parser.add_argument("--seed", type=int, default=20240102)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    kanji = level1_kanji()
    sentences = [make_sentence(rng, kanji) for _ in range(40_000)]

    target = int(args.mb * 1_000_000)
    outputs = {"utf16le": "utf-16-le", "sjis": "cp932", "jis": "iso2022_jp", "utf8": "utf-8"}
    files = {ext: open(f"{args.prefix}.{ext}", "wb") for ext in outputs}
    written = 0
    try:
        while written < target:
            block = "".join("".join(rng.choice(sentences) for _ in range(rng.randint(1, 5))) + "\r\n"
                            for _ in range(2000))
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
