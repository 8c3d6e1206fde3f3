#!/usr/bin/env bash
# Peak memory (the largest resident set, from /usr/bin/time -v) of two builds of karvo-cli side by
# side, in rounds, each command after `sync`: writing standard output with and without --strict
# (which holds the output back until the losses are settled), and the sorted dictionary
# conversion, which holds every line to sort them. Prints each build's median and new / base.
#
#   BASE=/work/baseline/build/bin/karvo-cli bash bench/peak_memory.sh      # against build/bin/karvo-cli
#   BASE=... KARVO_CLI=... MB=1000 LINES=2000000 ROUNDS=3 bash bench/peak_memory.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh time >&2

NEW=$(realpath "${KARVO_CLI:-build/bin/karvo-cli}")
BASE=$(realpath "${BASE:?BASE=path of the karvo-cli to compare with}")
ROUNDS=${ROUNDS:-3}
MB=${MB:-200}
LINES=${LINES:-1000000}
DATA=bench/data
PROSE=$DATA/prose-$MB
DICT=$DATA/dict-$LINES.txt
mkdir -p "$DATA"
[[ -s $PROSE.sjis ]] || { echo "Generating $PROSE.*" >&2; python3 bench/gen_prose.py --mb "$MB" "$PROSE"; }
[[ -s $DICT ]] || { echo "Generating $DICT" >&2; python3 bench/gen_dictionary.py --lines "$LINES" "$DICT"; }

# The largest resident set of one run, in KiB; its standard output goes to /dev/null.
peak() {
  sync
  /usr/bin/time -v "$@" 2>&1 > /dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}

median() { sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

declare -A cases=(
  ["code to stdout"]="code --from 932 --to 65001 $PROSE.sjis -"
  ["code --strict to stdout"]="code --strict --from 932 --to 65001 $PROSE.sjis -"
  ["tab --sort to stdout"]="tab --sort $DICT -"
  ["tab --sort --strict to stdout"]="tab --sort --strict $DICT -"
)
echo "# peak memory, MiB: $BASE (base) against $NEW (new); $(stat -c %s "$PROSE.sjis") bytes of prose, $LINES dictionary lines"
printf '%-32s %10s %10s %10s\n' case base new new/base
for name in "code to stdout" "code --strict to stdout" "tab --sort to stdout" "tab --sort --strict to stdout"; do
  read -r -a args <<< "${cases[$name]}"
  base=() new=()
  for ((round = 0; round < ROUNDS; round++)); do
    base+=("$(peak "$BASE" "${args[@]}")")
    new+=("$(peak "$NEW" "${args[@]}")")
  done
  b=$(printf '%s\n' "${base[@]}" | median)
  n=$(printf '%s\n' "${new[@]}" | median)
  awk -v name="$name" -v b="$b" -v n="$n" 'BEGIN {printf "%-32s %10.1f %10.1f %10.2f\n", name, b / 1024, n / 1024, n / b}'
done
