#!/usr/bin/env bash
# Times two builds of `karvo-cli code` side by side, in one run, on the same Japanese prose: to see
# what a change costs. Each pair runs through hyperfine with `sync` before every command, writing
# the output file as the program always does, and once more writing standard output to /dev/null,
# which leaves out the disk. Checks that both builds wrote the same bytes.
#
#   BASE=/tmp/old/build/bin/karvo-cli bash bench/compare_builds.sh       # against build/bin/karvo-cli
#   BASE=... KARVO_CLI=... MB=60 RUNS=10 ITEMS="0 5" bash bench/compare_builds.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh hyperfine >&2

NEW=$(realpath "${KARVO_CLI:-build/bin/karvo-cli}")
BASE=$(realpath "${BASE:?BASE=path of the karvo-cli to compare with}")
RUNS=${RUNS:-10}
MB=${MB:-60}
ITEMS=${ITEMS:-0 1 2 5}
DATA=bench/data
PROSE=$DATA/prose-$MB
mkdir -p "$DATA"
[[ -s $PROSE.sjis ]] || { echo "Generating $PROSE.*" >&2; python3 bench/gen_prose.py --mb "$MB" "$PROSE"; }

declare -A source=([0]=utf16le [1]=utf16le [2]=jis [3]=jis [4]=sjis [5]=sjis)
echo "# karvo-cli code: $BASE (base) against $NEW (new), $(stat -c %s "$PROSE.sjis") bytes of Shift-JIS prose"
for item in $ITEMS; do
  in=$PROSE.${source[$item]}
  out=$DATA/out
  echo
  echo "## item $item"
  hyperfine --style basic --prepare sync --warmup 1 --runs "$RUNS" \
    -n "base, file" "$BASE code --item $item $in $out.base" \
    -n "new, file" "$NEW code --item $item $in $out.new" \
    -n "base, stdout" "$BASE code --item $item $in - > /dev/null" \
    -n "new, stdout" "$NEW code --item $item $in - > /dev/null"
  cmp "$out.base" "$out.new" && echo "Both wrote the same bytes."
  rm -f "$out.base" "$out.new"
done
