#!/usr/bin/env bash
# Times karvo-cli code with EUC-JP (code page 51932) beside Shift-JIS (932) on the same prose from
# bench/gen_prose.py, both ways through UTF-8: `--from 51932 --to 65001` beside `--from 932 --to
# 65001`, and `--from 65001 --to 51932` beside `--to 932`, each writing its own output file and
# writing standard output into /dev/null. One hyperfine run a round holds all the commands of a
# direction, each started after sync; times are medians over the rounds, and each figure is the
# EUC-JP command's median over the Shift-JIS one's, held to ≤ 1.2. The report goes to
# bench/data/compare_eucjp.md.
#
#   bash bench/compare_eucjp.sh              # karvo-cli from build/bin; KARVO_CLI=path to use another
#   MB=20 RUNS=5 bash bench/compare_eucjp.sh # MB of Shift-JIS (default 60), rounds (default 9)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh hyperfine >&2

CLI=$(realpath "${KARVO_CLI:-build/bin/karvo-cli}")
RUNS=${RUNS:-9}
MB=${MB:-60}
DATA=bench/data
prefix=$DATA/prose-$MB
REPORT=$DATA/compare_eucjp.md
ROWS=$DATA/compare_eucjp.rows
mkdir -p "$DATA"
: >"$ROWS"
[[ -s $prefix.eucjp ]] || python3 bench/gen_prose.py --mb "$MB" "$prefix" >&2

{
  echo "# karvo-cli code: EUC-JP beside Shift-JIS"
  echo
  echo "$(date -u +%Y-%m-%dT%H:%MZ), $(nproc) cores; karvo-cli: $CLI; $MB MB of Shift-JIS prose; $RUNS rounds."
} >"$REPORT"

# direction NAME: the four commands of one direction, the EUC-JP and the Shift-JIS one into a file
# and into /dev/null, side by side.
direction() {
  local name=$1 json=$DATA/compare_eucjp.json
  local -a args=() rounds=()
  local cp
  for cp in 932 51932; do
    local in how
    if [[ $name == "into UTF-8" ]]; then
      in=$prefix.$([[ $cp == 932 ]] && echo sjis || echo eucjp) how="--from $cp --to 65001"
    else
      in=$prefix.utf8 how="--from 65001 --to $cp"
    fi
    args+=(-n "$cp file" "$CLI code $how $in $DATA/out.$cp")
    args+=(-n "$cp /dev/null" "$CLI code $how $in - > /dev/null")
  done
  for ((round = 0; round < RUNS; round++)); do
    hyperfine --style none --prepare sync --warmup $((round == 0)) --runs 1 --export-json "$json.$round" \
      "${args[@]}" >&2
    rounds+=("$json.$round")
  done
  python3 bench/summarize.py merge "$json" "${rounds[@]}"
  rm -f "${rounds[@]}" "$DATA"/out.*
  {
    echo
    echo "## $name"
    python3 bench/summarize.py ratio "$ROWS" "$name" "file: 51932 × 932" "$json" "<=" 1.2 "51932 file" "932 file"
    python3 bench/summarize.py ratio "$ROWS" "$name" "/dev/null: 51932 × 932" "$json" "<=" 1.2 \
      "51932 /dev/null" "932 /dev/null"
  } | tee -a "$REPORT"
}

direction "into UTF-8"
direction "from UTF-8"
python3 bench/summarize.py summary "$ROWS" "EUC-JP over Shift-JIS, medians" | tee -a "$REPORT"
echo "Report: $REPORT" >&2
