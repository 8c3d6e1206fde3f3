#!/usr/bin/env python3
"""Writes a seeded, realistic English-Japanese dictionary for the benchmarks.

Each line is a headword, a TAB and a Japanese translation, ended by CR LF, in Shift-JIS (code page
932) by default. The headwords come in varied case (lower, Capitalised, ALL CAPS, and the same word
in several cases), with hyphens, apostrophes and spaces; each headword has a run of consecutive
lines; some come back later in the file; translations often hold several terms joined by commas.
A few characters that 932 cannot hold are put in as a Windows editor would save them ("?").

  python3 bench/gen_dictionary.py bench/data/dict-1m.txt                 # 1,000,000 lines, ~57 MB
  python3 bench/gen_dictionary.py --lines 100000 bench/data/dict-100k.txt
  python3 bench/gen_dictionary.py --no-tab bench/data/dict-1m-notab.txt  # the same lines, TAB -> " : "
  python3 bench/gen_dictionary.py --one-line 300 bench/data/giant.txt    # one line of about 300 MB

--one-line MB writes a single line instead: one headword, the TAB (" : " with --no-tab) and
translations joined by "," until the line holds about MB million bytes, ended by CR LF.
"""

import argparse
import random
import sys

CONSONANTS = ["b", "c", "d", "f", "g", "h", "j", "k", "l", "m", "n", "p", "qu", "r", "s", "t", "v", "w",
              "x", "y", "z", "bl", "br", "ch", "cl", "cr", "dr", "fl", "fr", "gl", "gr", "ph", "pl", "pr",
              "sc", "sh", "sk", "sl", "sm", "sn", "sp", "st", "str", "sw", "th", "tr", "wh", ""]
VOWELS = ["a", "e", "i", "o", "u", "y", "ai", "ea", "ee", "io", "oa", "oo", "ou"]
CODAS = ["", "", "", "n", "r", "s", "t", "l", "m", "ck", "ng", "nd", "st", "rt", "ss", "tion", "ment",
         "ness", "ing", "ed", "er", "ly", "able"]
HIRAGANA = [chr(c) for c in range(ord("ぁ"), ord("ゖ"))]
KATAKANA = [chr(c) for c in range(ord("ァ"), ord("ヶ") + 1)]
# Characters that code page 932 cannot hold; a Windows editor saving in 932 writes "?" for them.
OUTSIDE_932 = ["\u00e9", "\u00fc", "\u20ac", "\u2603", "\U0001F600", "\u0101", "\u4e2c"]
NOTES = ["（名）", "（動）", "（形）", "（副）", "《俗》", "《米》", "《英》", "〔法律〕", "〔医学〕"]


def level1_kanji():
    """The kanji of JIS X 0208 level 1, as code page 932 lays them out (88 9F to 98 72)."""
    out = []
    for lead in range(0x88, 0x99):
        for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFD)):
            if (lead, trail) < (0x88, 0x9F) or (lead, trail) > (0x98, 0x72):
                continue
            try:
                out.append(bytes([lead, trail]).decode("cp932"))
            except UnicodeDecodeError:
                pass
    return out


def make_word(rng):
    syllables = rng.choices([1, 2, 3, 4], weights=[3, 6, 4, 1])[0]
    word = "".join(rng.choice(CONSONANTS) + rng.choice(VOWELS) for _ in range(syllables))
    return word + rng.choice(CODAS)


def make_headword(rng):
    kind = rng.random()
    if kind < 0.62:
        head = make_word(rng)
    elif kind < 0.72:
        head = make_word(rng) + "-" + make_word(rng)
    elif kind < 0.80:
        head = make_word(rng) + " " + make_word(rng)
    elif kind < 0.85:
        head = rng.choice(["o'", "d'", "l'", ""]) + make_word(rng) + rng.choice(["'s", "n't", "'ll", "'"])
    elif kind < 0.88:
        head = make_word(rng) + " 'n' " + make_word(rng)
    else:
        head = make_word(rng) + rng.choice(["-", " "]) + make_word(rng) + " " + make_word(rng)
    case = rng.random()
    if case < 0.12:
        head = head[:1].upper() + head[1:]
    elif case < 0.15:
        head = head.upper()
    elif case < 0.16:
        head = "".join(c.upper() if rng.random() < 0.3 else c for c in head)
    return head


def make_term(rng, kanji):
    parts = []
    for _ in range(rng.choice([1, 2, 2, 3, 3, 4])):
        kind = rng.random()
        if kind < 0.55:
            parts.append("".join(rng.choice(kanji) for _ in range(rng.choice([1, 2, 2, 3, 4]))))
        elif kind < 0.85:
            parts.append("".join(rng.choice(HIRAGANA) for _ in range(rng.choice([1, 2, 3]))))
        else:
            parts.append("".join(rng.choice(KATAKANA) for _ in range(rng.choice([2, 3, 4, 5]))))
    term = "".join(parts)
    if rng.random() < 0.08:
        term = rng.choice(NOTES) + term
    if rng.random() < 0.0005:
        term += rng.choice(OUTSIDE_932)
    return term


def make_translation(rng, kanji):
    terms = [make_term(rng, kanji) for _ in range(rng.choice([1, 2, 2, 3, 3, 4, 5, 5]))]
    return rng.choice([",", ",", "、"]).join(terms)


def write_one_line(output, rng, kanji, separator, size):
    """One headword and translations drawn from a pool: making every term afresh would take minutes."""
    pool = [make_term(rng, kanji).encode("cp932", errors="replace") for _ in range(50_000)]
    with open(output, "wb") as f:
        written = f.write((make_headword(rng) + separator).encode("cp932"))
        written += f.write(rng.choice(pool))
        while written < size:  # whole terms only, so that no character is cut in two
            terms = rng.choices(pool, k=min(100_000, (size - written) // 16 + 1))
            written += f.write(b"," + b",".join(terms))
        f.write(b"\r\n")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--lines", type=int, default=1_000_000)
    parser.add_argument("--seed", type=int, default=20240101)
    parser.add_argument("--no-tab", action="store_true", help="write ' : ' instead of the TAB")
    parser.add_argument("--one-line", type=float, metavar="MB", help="write one line of about MB million bytes")
    args = parser.parse_args()

    rng = random.Random(args.seed)
    kanji = level1_kanji()
    separator = " : " if args.no_tab else "\t"
    if args.one_line:
        return write_one_line(args.output, rng, kanji, separator, int(args.one_line * 1_000_000))

    # Runs of one headword: most have one to four lines; a few headwords come back later in the
    # file, and some words exist in several cases (Polish, polish, POLISH).
    runs = []
    produced = 0
    previous = []
    while produced < args.lines:
        roll = rng.random()
        if previous and roll < 0.03:
            head = rng.choice(previous)
        elif previous and roll < 0.06:
            base = rng.choice(previous)
            head = rng.choice([base.lower(), base.capitalize(), base.upper()])
        else:
            head = make_headword(rng)
            if len(previous) < 50_000:
                previous.append(head)
            else:
                previous[rng.randrange(len(previous))] = head
        size = min(rng.choices([1, 2, 3, 4, 5, 8], weights=[30, 30, 18, 10, 8, 4])[0], args.lines - produced)
        translations = [make_translation(rng, kanji) for _ in range(size)]
        for i in range(size):
            if i > 0 and rng.random() < 0.1:
                translations[i] = translations[rng.randrange(i)]  # a repeated translation
        runs.append((head, translations))
        produced += size

    out = bytearray()
    with open(args.output, "wb") as f:
        for head, translations in runs:
            for translation in translations:
                out += (head + separator + translation + "\r\n").encode("cp932", errors="replace")
            if len(out) > 1 << 22:
                f.write(out)
                out.clear()
        f.write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
