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

--shape gives the dictionary another shape than the one above (mixed), for the sort and merge to
meet what other word lists hold:
  short   headwords of one or two syllables from a vocabulary of a few thousand, each on hundreds
          of lines spread over the whole file, with short translations: many long merge groups,
          many lines that share their first characters
  long    headwords of four to twelve words (phrases, many beginning alike: "to be", "the"),
          almost every one on a line of its own
  kana    a Japanese-English word list: headwords in hiragana or katakana (voiced and small kana,
          the prolonged-sound mark, some in both scripts, a few in kanji), translations in English
  ascii   English to English: ASCII headwords in varied case and ASCII definitions

  python3 bench/gen_dictionary.py --shape kana bench/data/dict-kana.txt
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


# --- other shapes ---

LEADS = ["to be", "to get", "to take", "to make", "to go", "the", "a", "in the", "on the", "at the", "out of",
         "by way of", "for the sake of"]
WORDS_ASCII = ["of", "to", "the", "a", "or", "in", "one", "who", "that", "used", "for", "with", "as", "by", "an",
               "something", "person", "place", "kind", "act", "state", "quality"]
GOJUON = "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをん"
VOICED = "がぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽ"
SMALL = "ゃゅょっぁぃぅぇぉ"


def to_katakana(text):
    return "".join(chr(ord(c) + 0x60) if "ぁ" <= c <= "ゖ" else c for c in text)


def make_kana(rng):
    out = []
    for _ in range(rng.choice([1, 2, 2, 3, 3, 4, 5, 6])):
        roll = rng.random()
        if roll < 0.6:
            out.append(rng.choice(GOJUON))
        elif roll < 0.85:
            out.append(rng.choice(VOICED))
        else:
            out.append(rng.choice(GOJUON[5:35]) + rng.choice(SMALL))
    word = "".join(out)
    if rng.random() < 0.05:
        word += "ゝ"
    if rng.random() < 0.5:
        word = to_katakana(word)
        if rng.random() < 0.4:  # long vowels: コーヒー
            i = rng.randrange(1, len(word) + 1)
            word = word[:i] + "ー" + word[i:]
    return word


def make_definition(rng, words=(2, 8)):
    """An English definition in ASCII: a few words, now and then two senses joined by ", " or "; "."""
    senses = []
    for _ in range(rng.choice([1, 1, 2, 3])):
        n = rng.randint(*words)
        senses.append(" ".join(rng.choice(WORDS_ASCII) if rng.random() < 0.4 else make_word(rng) for _ in range(n)))
    return rng.choice([", ", "; "]).join(senses)


def shape_runs(rng, kanji, shape, lines):
    """(headword, [translations]) in file order for the shapes other than mixed."""
    runs = []
    produced = 0
    if shape == "short":
        vocabulary = list(dict.fromkeys(
            make_word(rng)[:rng.choice([2, 3, 3, 4, 5])] for _ in range(6000)))
        vocabulary = [w.capitalize() if rng.random() < 0.1 else w for w in vocabulary if w]
        terms = [make_term(rng, kanji) for _ in range(3000)]
        while produced < lines:
            # Squared draws: the first words of the vocabulary are the common ones.
            head = vocabulary[int(rng.random() ** 2 * len(vocabulary))]
            runs.append((head, [rng.choice(terms) if rng.random() < 0.5 else make_term(rng, kanji)]))
            produced += 1
        return runs
    if shape == "long":
        while produced < lines:
            words = [make_word(rng) for _ in range(rng.randint(3, 11))]
            if rng.random() < 0.5:
                words.insert(0, rng.choice(LEADS))
            if rng.random() < 0.15:
                i = rng.randrange(len(words))
                words[i] += rng.choice(["'s", "-" + make_word(rng)])
            head = " ".join(words)
            if rng.random() < 0.1:
                head = head.capitalize()
            size = min(rng.choices([1, 2], weights=[92, 8])[0], lines - produced)
            runs.append((head, [make_translation(rng, kanji) for _ in range(size)]))
            produced += size
        return runs
    if shape == "kana":
        previous = []
        while produced < lines:
            roll = rng.random()
            if previous and roll < 0.15:  # the same reading in the other script
                head = rng.choice(previous)
                head = to_katakana(head) if head[0] < "ァ" else "".join(
                    chr(ord(c) - 0x60) if "ァ" <= c <= "ヶ" else c for c in head)
            elif roll < 0.25:
                head = "".join(rng.choice(kanji) for _ in range(rng.choice([1, 2, 2, 3])))
            else:
                head = make_kana(rng)
            if len(previous) < 50_000:
                previous.append(head)
            size = min(rng.choices([1, 2, 3, 4], weights=[50, 30, 15, 5])[0], lines - produced)
            runs.append((head, [make_definition(rng, (1, 4)) for _ in range(size)]))
            produced += size
        return runs
    if shape == "ascii":
        previous = []
        while produced < lines:
            roll = rng.random()
            if previous and roll < 0.05:
                base = rng.choice(previous)
                head = rng.choice([base, base.lower(), base.capitalize(), base.upper()])
            else:
                head = make_headword(rng)
                if len(previous) < 50_000:
                    previous.append(head)
            size = min(rng.choices([1, 2, 3, 4, 5], weights=[35, 30, 18, 10, 7])[0], lines - produced)
            runs.append((head, [make_definition(rng) for _ in range(size)]))
            produced += size
        return runs
    raise ValueError(shape)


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
    parser.add_argument("--shape", choices=["mixed", "short", "long", "kana", "ascii"], default="mixed",
                        help="what the headwords and translations look like (above)")
    args = parser.parse_args()

    rng = random.Random(args.seed)
    kanji = level1_kanji()
    separator = " : " if args.no_tab else "\t"
    if args.one_line:
        return write_one_line(args.output, rng, kanji, separator, int(args.one_line * 1_000_000))

    if args.shape != "mixed":
        return write_runs(args.output, shape_runs(rng, kanji, args.shape, args.lines), separator)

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
    return write_runs(args.output, runs, separator)


def write_runs(output, runs, separator):
    out = bytearray()
    with open(output, "wb") as f:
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
