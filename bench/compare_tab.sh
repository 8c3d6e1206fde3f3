#!/usr/bin/env bash
# Times `karvo-cli tab` side by side, in one hyperfine run per group, with what a user would
# otherwise use on the same dictionary: the shell pipeline
#   iconv -f CP932 -t UTF-8 | sed 's/\t/ \/\/\/ /g' | LC_ALL=ja_JP.UTF-8 sort -f | awk -f merge.awk | iconv -f UTF-8 -t CP932
# and a short Python script with ICU (bench/tab_icu.py), with and without sorting and merging; then
# karvo-cli alone on one giant line (with and without a TAB), and how its CPU time grows from a
# tenth of the lines to four times as many.
#
# The same sort + merge runs on four more shapes of dictionary (bench/gen_dictionary.py --shape):
# short headwords on many lines each, long headwords on about one line each, mostly kana headwords,
# and ASCII only, each against the pipeline and Python + PyICU.
#
# Every command starts after `sync`. The runs go in rounds, each command of a group once a round, in
# turn, so that a slow spell of the shared machine falls on all of them alike. Times are the medians
# over the rounds, ratios are ratios of medians, CPU time (user + sys) stands beside them; peak
# memory comes from a run of its own under /usr/bin/time -v (for a pipeline: its largest process),
# except in the growth run, where /usr/bin/time records each run's CPU time and peak. It prints, as
# measured / target:
#   sort + merge, 1,000,000 lines, the mixed shape and each of the four others: karvo-cli ÷ the
#     pipeline ≤ 0.1, ÷ Python + PyICU ≤ 0.125, karvo-cli's peak ÷ input size < 2.5
#   one line of ~300 MB, with a TAB and without: karvo-cli's peak ÷ input size < 4
#   CPU time (user + sys) per line at 4,000,000 lines ÷ the same at 1,000,000: flat when ≤ 1.15
# and all of them in one table at the end. It checks that the three merges without sorting wrote
# the same lines. The report goes to bench/data/compare_tab.md.
#
#   bash bench/compare_tab.sh            # karvo-cli from build/bin; KARVO_CLI=path to use another
#   RUNS=3 bash bench/compare_tab.sh     # fewer runs per command (default 5)
#   QUICK=1 bash bench/compare_tab.sh    # small: 20,000 lines, a 5 MB line, 2 runs (to try the script)
#   LINES=200000 GIANT_MB=50 bash bench/compare_tab.sh   # other sizes (default 1000000 and 300)
#   ONLY=shapes bash bench/compare_tab.sh # sort + merge on the five shapes only
#   SHAPES="short kana" bash bench/compare_tab.sh         # some of the four shapes (default all)
#
# Needs: hyperfine, GNU time, iconv, sort, mawk or gawk, python3-icu, the locale ja_JP.UTF-8 (made
# here with localedef when missing); the packages are installed first where missing
# (scripts/setup.sh), both of which need root. Data goes to bench/data/ (not committed).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh hyperfine time mawk python3-icu locales >&2

CLI=$(realpath "${KARVO_CLI:-build/bin/karvo-cli}")
PY=${ICU_PYTHON:-/usr/bin/python3} # the interpreter that has python3-icu
if [[ ${QUICK:-0} == 1 ]]; then
  LINES=${LINES:-20000} GIANT_MB=${GIANT_MB:-5} RUNS=${RUNS:-2}
fi
LINES=${LINES:-1000000}
GIANT_MB=${GIANT_MB:-300}
RUNS=${RUNS:-5}
ONLY=${ONLY:-all}
SHAPES=${SHAPES:-short long kana ascii}
SIZES=("$((LINES / 10))" "$((LINES / 4))" "$((LINES / 2))" "$LINES" "$((LINES * 2))" "$((LINES * 4))")
DATA=bench/data
REPORT=$DATA/compare_tab.md
ROWS=$DATA/compare_tab.rows
mkdir -p "$DATA"
: >"$ROWS"

if ! locale -a | grep -qiE '^ja_JP\.utf-?8$'; then
  echo "Making the locale ja_JP.UTF-8 for sort (localedef)" >&2
  localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi

generate() { # FILE [options]
  local file=$1
  shift
  [[ -s $file ]] || { echo "Generating $file" >&2; "$PY" bench/gen_dictionary.py "$@" "$file"; }
}
case $ONLY in
  all)
    for n in "${SIZES[@]}"; do generate "$DATA/dict-$n.txt" --lines "$n"; done
    generate "$DATA/dict-$LINES-notab.txt" --lines "$LINES" --no-tab
    generate "$DATA/line-$GIANT_MB.txt" --one-line "$GIANT_MB"
    generate "$DATA/line-$GIANT_MB-notab.txt" --one-line "$GIANT_MB" --no-tab
    ;;
  shapes) generate "$DATA/dict-$LINES.txt" --lines "$LINES" ;;
  *) echo "ONLY is all or shapes" >&2 && exit 2 ;;
esac
for shape in $SHAPES; do generate "$DATA/dict-$shape-$LINES.txt" --lines "$LINES" --shape "$shape"; done

# group TITLE INPUT NAME COMMAND [NAME COMMAND]...: the commands side by side, RUNS rounds of one
# run each after a warm-up in the first.
json=$DATA/hyperfine.json
memory=$DATA/memory.tsv
group() {
  local title=$1 input=$2
  shift 2
  local args=()
  : >"$memory"
  while (($#)); do
    args+=(-n "$1" "$2")
    local kib
    sync
    kib=$(/usr/bin/time -v sh -c "$2" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p')
    printf '%s\t%s\n' "$1" "$kib" >>"$memory"
    shift 2
  done
  local rounds=()
  for ((round = 0; round < RUNS; round++)); do
    hyperfine --style none --prepare sync --warmup $((round == 0)) --runs 1 --export-json "$json.$round" \
      "${args[@]}" >&2
    rounds+=("$json.$round")
  done
  python3 bench/summarize.py merge "$json" "${rounds[@]}"
  rm -f "${rounds[@]}"
  python3 bench/summarize.py table "$title" "$(stat -c %s "$input")" "$json" "$memory" | tee -a "$REPORT"
}
# held ratio|peak GROUP LABEL ...: a figure held to a target (bench/summarize.py), into the report.
held() {
  local kind=$1 source=$json
  [[ $kind == peak ]] && source=$memory
  python3 bench/summarize.py "$kind" "$ROWS" "$2" "$3" "$source" "${@:4}" | tee -a "$REPORT"
}
lines() { wc -l <"$1" | tr -d ' '; }

to_utf8="iconv -f CP932 -t UTF-8"
tabs="sed 's/\\t/ \\/\\/\\/ /g'"
sort_f="LC_ALL=ja_JP.UTF-8 sort -f"
merge="awk -f bench/merge.awk"
to_932="iconv -f UTF-8 -t CP932"

{
  echo "# karvo-cli tab against its peers"
  echo
  echo "$(date -u +%Y-%m-%dT%H:%MZ), $(nproc) cores, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1)"
  echo
  echo "karvo-cli: $CLI. $RUNS rounds after one warm-up, each command of a group once a round, each"
  echo "started after sync; times are medians and ratios are ratios of medians. Peak memory of a"
  echo "pipeline is its largest process."
  if [[ ${QUICK:-0} == 1 ]]; then
    echo
    echo "QUICK run: the inputs are too small for the figures to say anything about the targets."
  fi
} >"$REPORT"

in=$DATA/dict-$LINES.txt
karvo="karvo-cli tab --sort --merge"
pipeline="pipeline (iconv, sed, sort -f, awk, iconv)"
icu="python3 + PyICU"
# sort_merge TITLE INPUT: karvo-cli, the pipeline and PyICU sorting and merging INPUT, held to targets.
sort_merge() {
  local title=$1 in=$2
  group "$title" "$in" \
    "$karvo" "$CLI tab --sort --merge $in $DATA/out-karvo.txt" \
    "$pipeline" "$to_utf8 $in | $tabs | $sort_f | $merge | $to_932 > $DATA/out-pipeline.txt" \
    "$icu" "$PY bench/tab_icu.py --sort --merge $in $DATA/out-icu.txt"
  held ratio "$title" "time ÷ pipeline" "<=" 0.1 "$karvo" "$pipeline"
  held ratio "$title" "time ÷ Python + PyICU" "<=" 0.125 "$karvo" "$icu"
  held peak "$title" "peak ÷ input" "<" 2.5 --per-input "$(stat -c %s "$in")" "$karvo"
  echo "- Lines written: karvo-cli $(lines $DATA/out-karvo.txt), the pipeline $(lines $DATA/out-pipeline.txt)," \
    "Python + PyICU $(lines $DATA/out-icu.txt) (three collations, so the merged runs may differ)." | tee -a "$REPORT"
}
sort_merge "sort + merge, $LINES lines" "$in"
declare -A shape_title=([short]="short headwords, many repeats" [long]="long headwords, few repeats"
  [kana]="mostly kana headwords" [ascii]="mostly ASCII")
for shape in $SHAPES; do
  sort_merge "sort + merge, $LINES lines, ${shape_title[$shape]}" "$DATA/dict-$shape-$LINES.txt"
done
if [[ $ONLY == shapes ]]; then
  python3 bench/summarize.py summary "$ROWS" "Targets: karvo-cli tab" | tee -a "$REPORT"
  rm -f "$DATA"/out-*.txt
  echo "Report: $REPORT" >&2
  exit 0
fi

group "no sort, no merge, $LINES lines" "$in" \
  "karvo-cli tab" "$CLI tab $in $DATA/out-karvo.txt" \
  "pipeline (iconv, sed, iconv)" "$to_utf8 $in | $tabs | $to_932 > $DATA/out-pipeline.txt" \
  "$icu" "$PY bench/tab_icu.py $in $DATA/out-icu.txt"

group "merge without sort, $LINES lines" "$in" \
  "karvo-cli tab --merge" "$CLI tab --merge $in $DATA/out-karvo.txt" \
  "pipeline (iconv, sed, awk, iconv)" "$to_utf8 $in | $tabs | $merge | $to_932 > $DATA/out-pipeline.txt" \
  "$icu" "$PY bench/tab_icu.py --merge $in $DATA/out-icu.txt"
if cmp -s $DATA/out-karvo.txt $DATA/out-pipeline.txt && cmp -s $DATA/out-karvo.txt $DATA/out-icu.txt; then
  echo "- The three merges wrote the same lines."
else
  echo "- The merges differ: compare $DATA/out-karvo.txt, out-pipeline.txt and out-icu.txt."
fi | tee -a "$REPORT"

notab=$DATA/dict-$LINES-notab.txt
group "no TAB anywhere (one merge group of every line), sort + merge, $LINES lines" "$notab" \
  "karvo-cli tab --sort --merge (no TABs)" "$CLI tab --sort --merge $notab $DATA/out-karvo.txt" \
  "karvo-cli tab --merge (no TABs)" "$CLI tab --merge $notab $DATA/out-karvo.txt" \
  "$pipeline" "$to_utf8 $notab | $tabs | $sort_f | $merge | $to_932 > $DATA/out-pipeline.txt" \
  "$icu" "$PY bench/tab_icu.py --sort --merge $notab $DATA/out-icu.txt"

# One line of GIANT_MB: the whole input is one headword's translation, or, without a TAB, one
# translation of an empty headword. karvo-cli alone: the figure held here is its memory.
for kind in tab notab; do
  file=$DATA/line-$GIANT_MB.txt what="with a TAB"
  [[ $kind == notab ]] && file=$DATA/line-$GIANT_MB-notab.txt what="without a TAB"
  title="one line of $GIANT_MB MB, $what"
  group "$title" "$file" \
    "karvo-cli tab" "$CLI tab $file $DATA/out-karvo.txt" \
    "$karvo" "$CLI tab --sort --merge $file $DATA/out-karvo.txt"
  held peak "$title" "peak ÷ input" "<" 4 --per-input "$(stat -c %s "$file")" "karvo-cli tab" "$karvo"
done

# Growth: /usr/bin/time appends each run's CPU time and peak to runs-N.txt, since hyperfine keeps
# only the mean CPU time and the figure held here is a ratio of CPU medians.
rm -f "$DATA"/runs-*.txt
sizes=$(IFS=, && echo "${SIZES[*]}")
hyperfine --style basic --prepare sync --warmup 1 --runs "$RUNS" --export-json "$json" -L n "$sizes" \
  -n "karvo-cli tab --sort --merge, {n} lines" "/usr/bin/time -f '%U %S %M' -a -o $DATA/runs-{n}.txt $CLI tab --sort --merge $DATA/dict-{n}.txt $DATA/out-karvo.txt" >&2
python3 bench/summarize.py scaling "$ROWS" "sort + merge, $LINES → $((LINES * 4)) lines" \
  "karvo-cli tab --sort --merge, growth with the number of lines" "$json" "$DATA/runs-{n}.txt" \
  "$DATA/dict-{n}.txt" "$LINES" "$((LINES * 4))" "<=" 1.15 | tee -a "$REPORT"

python3 bench/summarize.py summary "$ROWS" "Targets: karvo-cli tab" | tee -a "$REPORT"
rm -f "$DATA"/out-*.txt "$DATA"/runs-*.txt
echo "Report: $REPORT" >&2
