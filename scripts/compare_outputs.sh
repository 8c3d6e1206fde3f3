#!/usr/bin/env bash
# Runs two builds of karvo-cli over the same inputs and checks that they write the same bytes, the
# same report on standard error and the same exit status: for a change that must not change what
# comes out. Every input goes through every pair of code pages (and auto), every --item and, for
# the dictionaries, every set of tab flags, into a file and into standard output, on one core, two
# cores and all of them. The inputs: prose and mostly ASCII text (bench/gen_prose.py) in every
# code page, a dictionary (bench/gen_dictionary.py), and seeded noise that mixes bytes, escapes,
# pairs and lone line ends in every way the codecs must mend.
#
#   bash scripts/compare_outputs.sh BASE NEW      # two karvo-cli programs; prints each difference
#   MB=2 bash scripts/compare_outputs.sh BASE NEW # smaller texts (default 8 MB of Shift-JIS)
set -euo pipefail
cd "$(dirname "$0")/.."
BASE=$(realpath "${1:?BASE karvo-cli}")
NEW=$(realpath "${2:?NEW karvo-cli}")
MB=${MB:-8}
DATA=${DATA:-/tmp/karvo-compare}
mkdir -p "$DATA/in" "$DATA/out"

[[ -s $DATA/in/prose.sjis ]] || python3 bench/gen_prose.py --mb "$MB" "$DATA/in/prose" >/dev/null
[[ -s $DATA/in/ascii.sjis ]] || python3 bench/gen_prose.py --mostly-ascii --mb "$MB" "$DATA/in/ascii" >/dev/null
[[ -s $DATA/in/dict.tsv ]] || python3 bench/gen_dictionary.py --lines 200000 "$DATA/in/dict.tsv" >/dev/null
[[ -s $DATA/in/noise.bin ]] || python3 - "$DATA/in" <<'PY'
import random, sys
r = random.Random(20270103)
pieces = [b"\x1b$B", b"\x1b(B", b"\x1b(J", b"\x1b(I", b"\x1b$@", b"\x1b(H", b"\x1b$(D", b"\x1b&@", b"\x1b$", b"\x1b",
          b"\x0e", b"\x0f", b"\r", b"\n", b"\r\n", b"\x82\xa0", b"\x88\x9f", b"\xfa\x40", b"\x81", b"\xa4\xa2",
          b"\x8e\xb1", b"\xef\xbb\xbf", b"\xff\xfe", b"\xfe\xff", b"\xe3\x81\x82", b"\xf0\x9f\x98\x80", b"\xed\xa0\x80",
          b"\x00", b"abc", b"\x30\x42", b"\xd8\x3d\xde\x00", b"\x3d\xd8\x00\xde", b"\x42\x30", b"\x21\x21"]
out = bytearray()
while len(out) < 3_000_000:
    out += r.choice(pieces) if r.random() < 0.7 else bytes([r.randrange(256)])
open(sys.argv[1] + "/noise.bin", "wb").write(out)
# A dictionary with the line ends and characters a dictionary's rules must see to.
lines = []
for i in range(60000):
    head = r.choice(["a", "A", "ab", "Ab", "ｱ", "ア", "あ", "亜", "~", "-x", "x y", ""]) + str(r.randrange(50))
    tail = r.choice(["訳", "やく", "ﾔｸ", "😀", "\u301c", "\u2212", "¥", "x\ty", ""])
    lines.append(head + ("\t" if r.random() < 0.9 else "") + tail + r.choice(["\r\n", "\n", "\r"]))
text = "".join(lines)
open(sys.argv[1] + "/odd.tsv", "wb").write(text.encode("cp932", "replace"))
open(sys.argv[1] + "/odd-utf8bom.tsv", "wb").write(b"\xef\xbb\xbf" + text.encode("utf-8"))
open(sys.argv[1] + "/odd-utf16.tsv", "wb").write(b"\xff\xfe" + text.encode("utf-16-le"))
PY

cpus=$(nproc)
declare -a cores=("0" "0,1" "0-$((cpus - 1))")
differ=0 runs=0
check() { # name, then the command's arguments after the program
  local name=$1; shift
  for c in "${cores[@]}"; do
    for prog in base new; do
      local p=$BASE; [[ $prog == new ]] && p=$NEW
      local args=("$@") i
      # One output name for both, so that messages naming it are alike.
      for i in "${!args[@]}"; do [[ ${args[$i]} == OUT ]] && args[$i]=$DATA/out/output; done
      set +e
      taskset -c "$c" "$p" "${args[@]}" >"$DATA/out/$prog.stdout" 2>"$DATA/out/$prog.stderr"
      echo $? >"$DATA/out/$prog.rc"
      set -e
      if [[ -e $DATA/out/output ]]; then mv "$DATA/out/output" "$DATA/out/$prog.file"; else : >"$DATA/out/$prog.file"; fi
    done
    runs=$((runs + 1))
    local what
    for what in stdout stderr rc file; do
      if ! cmp -s "$DATA/out/base.$what" "$DATA/out/new.$what"; then
        echo "DIFFERENT $what: $name (cores $c)"; differ=$((differ + 1))
      fi
    done
    rm -f "$DATA/out/"*.file
  done
}

declare -A ext=([1200]=utf16le [932]=sjis [50220]=jis [65001]=utf8)
texts=()
for t in prose ascii; do for cp in 1200 932 50220 65001; do texts+=("$DATA/in/$t.${ext[$cp]}"); done; done
texts+=("$DATA/in/noise.bin")
froms=(${KARVO_CODE_PAGES:-1200 1201 65001 932 50220})
for in in "${texts[@]}"; do
  for from in "${froms[@]}" auto; do
    for to in "${froms[@]}"; do
      check "code --from $from --to $to $(basename "$in") -> file" code -q --from "$from" --to "$to" "$in" OUT
      check "code --from $from --to $to $(basename "$in") -> stdout" code -q --from "$from" --to "$to" "$in" -
    done
  done
  for item in 0 1 2 3 4 5; do
    check "code --item $item $(basename "$in") (report)" code --item "$item" "$in" OUT
    check "code --strict --item $item $(basename "$in")" code --strict --item "$item" "$in" -
  done
  check "detect $(basename "$in")" detect "$in"
done
for in in "$DATA/in/dict.tsv" "$DATA/in/odd.tsv" "$DATA/in/odd-utf8bom.tsv" "$DATA/in/odd-utf16.tsv" "$DATA/in/prose.sjis"; do
  for flags in "" "--sort" "--merge" "--sort --merge"; do
    # shellcheck disable=SC2086
    check "tab $flags $(basename "$in") -> file" tab $flags "$in" OUT
    # shellcheck disable=SC2086
    check "tab $flags $(basename "$in") -> stdout" tab $flags "$in" -
  done
done
echo "$runs comparisons, $differ differences"
[[ $differ -eq 0 ]]
