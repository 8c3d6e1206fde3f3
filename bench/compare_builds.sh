#!/usr/bin/env bash
# Times two builds of karvo-cli side by side, in one run, on the same texts: to see what a change
# costs. Each case runs through hyperfine with `sync` before every command, the two builds in turn,
# writing the output file as the program always does, and once more writing standard output to
# /dev/null, which leaves out the disk. Checks that both builds wrote the same bytes, and prints
# the new build's median ÷ the base's for each case at the end.
#
#   BASE=/tmp/old/build/bin/karvo-cli bash bench/compare_builds.sh       # against build/bin/karvo-cli
#   BASE=... KARVO_CLI=... MB=60 RUNS=10 ITEMS="0 5" bash bench/compare_builds.sh
#   BASE=... PAIRS="932:65001 1200:932" TEXTS="prose mostly-ascii" bash bench/compare_builds.sh
#   BASE=... ITEMS= TAB="--sort --merge|" LINES=1000000 bash bench/compare_builds.sh   # the dictionary
#
# ITEMS are the window's conversions (--item N); PAIRS are --from:--to code pages of the prose
# texts in TEXTS (bench/gen_prose.py: prose, mostly-ascii); TAB is a list of flag sets, split at
# "|", for `tab` on a dictionary of LINES lines (bench/gen_dictionary.py).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh hyperfine >&2

NEW=$(realpath "${KARVO_CLI:-build/bin/karvo-cli}")
BASE=$(realpath "${BASE:?BASE=path of the karvo-cli to compare with}")
RUNS=${RUNS:-10}
MB=${MB:-60}
ITEMS=${ITEMS-0 1 2 5}
PAIRS=${PAIRS:-}
TEXTS=${TEXTS:-prose}
TAB=${TAB:-}
LINES=${LINES:-1000000}
DATA=bench/data
mkdir -p "$DATA"
declare -A extension=([1200]=utf16le [932]=sjis [50220]=jis [65001]=utf8 [51932]=eucjp)
declare -A source=([0]=utf16le [1]=utf16le [2]=jis [3]=jis [4]=sjis [5]=sjis)
text_of() { # prose | mostly-ascii -> the stem of its files
  local stem=$DATA/$1-$MB
  if [[ ! -s $stem.sjis ]]; then
    echo "Generating $stem.*" >&2
    if [[ $1 == mostly-ascii ]]; then python3 bench/gen_prose.py --mostly-ascii --mb "$MB" "$stem" >&2
    else python3 bench/gen_prose.py --mb "$MB" "$stem" >&2; fi
  fi
  echo "$stem"
}
summary=()
# One case: its name, then the arguments after the program, with OUT where the output file goes.
compare() {
  local name=$1; shift
  local base_file=() new_file=() base_out=() new_out=() a
  for a in "$@"; do
    base_file+=("${a/#OUT/$DATA/out.base}"); new_file+=("${a/#OUT/$DATA/out.new}")
    base_out+=("${a/#OUT/-}"); new_out+=("${a/#OUT/-}")
  done
  echo
  echo "## $name"
  local json=$DATA/compare_builds.json
  hyperfine --style basic --prepare sync --warmup 1 --runs "$RUNS" --export-json "$json" \
    -n "base, file" "$BASE ${base_file[*]}" -n "new, file" "$NEW ${new_file[*]}" \
    -n "base, stdout" "$BASE ${base_out[*]} > /dev/null" -n "new, stdout" "$NEW ${new_out[*]} > /dev/null"
  if cmp -s "$DATA/out.base" "$DATA/out.new"; then echo "Both wrote the same bytes."; else echo "THE BUILDS WROTE DIFFERENT BYTES"; fi
  rm -f "$DATA/out.base" "$DATA/out.new"
  summary+=("$(python3 - "$json" "$name" <<'PY'
import json, sys
r = {x["command"]: sorted(x["times"])[len(x["times"]) // 2] for x in json.load(open(sys.argv[1]))["results"]}
print(f"| {sys.argv[2]} | {r['new, file'] / r['base, file']:.2f} | {r['new, stdout'] / r['base, stdout']:.2f} |")
PY
)")
}

echo "# karvo-cli: $BASE (base) against $NEW (new), $RUNS runs each"
for item in $ITEMS; do
  stem=$(text_of prose)
  compare "item $item, prose" code --item "$item" "$stem.${source[$item]}" OUT
done
for text in $TEXTS; do
  for pair in $PAIRS; do
    stem=$(text_of "$text")
    compare "$text, ${pair%%:*} → ${pair##*:}" code --from "${pair%%:*}" --to "${pair##*:}" \
      "$stem.${extension[${pair%%:*}]}" OUT
  done
done
if [[ -n $TAB ]]; then
  dict=$DATA/dict-$LINES.txt
  [[ -s $dict ]] || python3 bench/gen_dictionary.py --lines "$LINES" "$dict" >&2
  IFS='|' read -r -a flagsets <<<"$TAB"
  for flags in "${flagsets[@]}"; do
    # shellcheck disable=SC2086
    compare "tab ${flags:-(no flags)}, $LINES lines" tab $flags "$dict" OUT
  done
fi
echo
echo "## new ÷ base (medians)"
echo
echo "| case | into a file | into /dev/null |"
echo "|---|---:|---:|"
printf '%s\n' "${summary[@]}"
