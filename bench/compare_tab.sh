#!/usr/bin/env bash
# Times `karvo-cli tab` side by side, in one run, with what a user would otherwise use on the same
# dictionary: the shell pipeline
#   iconv -f CP932 -t UTF-8 | sed 's/\t/ \/\/\/ /g' | LC_ALL=ja_JP.UTF-8 sort -f | awk -f merge.awk | iconv -f UTF-8 -t CP932
# and a short Python script with ICU (bench/tab_icu.py), with and without sorting and merging; then
# how karvo-cli's time grows from 100,000 to 4,000,000 lines, and a 1,000,000-line file without TABs.
# Times by hyperfine, peak memory by /usr/bin/time -v (for a pipeline: its largest process).
#
#   bash bench/compare_tab.sh            # karvo-cli from build/bin; KARVO_CLI=path to use another
#   RUNS=3 bash bench/compare_tab.sh     # fewer runs per command (default 5)
#
# Needs: hyperfine, GNU time, iconv, sort, mawk or gawk, python3-icu, the locale ja_JP.UTF-8 (made
# here with localedef when missing, which needs root). Data goes to bench/data/ (not committed).
set -euo pipefail
cd "$(dirname "$0")/.."

CLI=$(realpath "${KARVO_CLI:-build/bin/karvo-cli}")
PY=${ICU_PYTHON:-/usr/bin/python3} # the interpreter that has python3-icu
RUNS=${RUNS:-5}
DATA=bench/data
REPORT=$DATA/compare_tab.md
mkdir -p "$DATA"

if ! locale -a | grep -qiE '^ja_JP\.utf-?8$'; then
  echo "Making the locale ja_JP.UTF-8 for sort (localedef)" >&2
  localedef -i ja_JP -f UTF-8 ja_JP.UTF-8
fi

generate() { # LINES FILE [options]
  local lines=$1 file=$2
  shift 2
  [[ -s $file ]] || { echo "Generating $file" >&2; "$PY" bench/gen_dictionary.py --lines "$lines" "$@" "$file"; }
}
generate 1000000 "$DATA/dict-1000000.txt"
generate 1000000 "$DATA/dict-1000000-notab.txt" --no-tab
for n in 100000 250000 500000 2000000 4000000; do generate "$n" "$DATA/dict-$n.txt"; done

# group TITLE INPUT NAME COMMAND [NAME COMMAND]...: one hyperfine run of the commands side by side.
group() {
  local title=$1 input=$2
  shift 2
  local args=() json=$DATA/hyperfine.json memory=$DATA/memory.tsv
  : >"$memory"
  while (($#)); do
    args+=(-n "$1" "$2")
    local kib
    kib=$(/usr/bin/time -v sh -c "$2" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p')
    printf '%s\t%s\n' "$1" "$kib" >>"$memory"
    shift 2
  done
  hyperfine --style basic --warmup 1 --runs "$RUNS" --export-json "$json" "${args[@]}" >&2
  python3 bench/summarize.py "$title" "$(stat -c %s "$input")" "$json" "$memory" | tee -a "$REPORT"
}

to_utf8="iconv -f CP932 -t UTF-8"
tabs="sed 's/\\t/ \\/\\/\\/ /g'"
sort_f="LC_ALL=ja_JP.UTF-8 sort -f"
merge="awk -f bench/merge.awk"
to_932="iconv -f UTF-8 -t CP932"

{
  echo "# karvo-cli tab against its peers"
  echo
  echo "$(date -u +%Y-%m-%dT%H:%MZ), $(nproc) cores, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1)"
  echo "karvo-cli: $CLI; $RUNS runs per command after one warm-up; peak memory of a pipeline is its largest process."
} >"$REPORT"

in=$DATA/dict-1000000.txt
group "sort + merge, 1,000,000 lines" "$in" \
  "karvo-cli tab --sort --merge" "$CLI tab --sort --merge $in $DATA/out-karvo.txt" \
  "pipeline (iconv, sed, sort -f, awk, iconv)" "$to_utf8 $in | $tabs | $sort_f | $merge | $to_932 > $DATA/out-pipeline.txt" \
  "python3 + PyICU" "$PY bench/tab_icu.py --sort --merge $in $DATA/out-icu.txt"

group "no sort, no merge, 1,000,000 lines" "$in" \
  "karvo-cli tab" "$CLI tab $in $DATA/out-karvo.txt" \
  "pipeline (iconv, sed, iconv)" "$to_utf8 $in | $tabs | $to_932 > $DATA/out-pipeline.txt" \
  "python3 + PyICU" "$PY bench/tab_icu.py $in $DATA/out-icu.txt"

group "merge without sort, 1,000,000 lines" "$in" \
  "karvo-cli tab --merge" "$CLI tab --merge $in $DATA/out-karvo.txt" \
  "pipeline (iconv, sed, awk, iconv)" "$to_utf8 $in | $tabs | $merge | $to_932 > $DATA/out-pipeline.txt" \
  "python3 + PyICU" "$PY bench/tab_icu.py --merge $in $DATA/out-icu.txt"

notab=$DATA/dict-1000000-notab.txt
group "no TAB anywhere (one merge group of every line), sort + merge, 1,000,000 lines" "$notab" \
  "karvo-cli tab --sort --merge (no TABs)" "$CLI tab --sort --merge $notab $DATA/out-karvo.txt" \
  "karvo-cli tab --merge (no TABs)" "$CLI tab --merge $notab $DATA/out-karvo.txt" \
  "pipeline (iconv, sed, sort -f, awk, iconv)" "$to_utf8 $notab | $tabs | $sort_f | $merge | $to_932 > $DATA/out-pipeline.txt" \
  "python3 + PyICU" "$PY bench/tab_icu.py --sort --merge $notab $DATA/out-icu.txt"

hyperfine --style basic --warmup 1 --runs "$RUNS" --export-json "$DATA/hyperfine.json" \
  -L n 100000,250000,500000,1000000,2000000,4000000 \
  "$CLI tab --sort --merge $DATA/dict-{n}.txt $DATA/out-karvo.txt" >&2
python3 bench/summarize.py --scaling "karvo-cli tab --sort --merge, growth with the number of lines" \
  "$DATA/hyperfine.json" | tee -a "$REPORT"
{
  echo
  echo "Peak memory of karvo-cli tab --sort --merge by size (KiB; input bytes):"
  for n in 100000 1000000 4000000; do
    kib=$(/usr/bin/time -v "$CLI" tab --sort --merge "$DATA/dict-$n.txt" "$DATA/out-karvo.txt" 2>&1 >/dev/null |
      sed -n 's/.*Maximum resident set size (kbytes): //p')
    echo "- $n lines: $kib KiB peak for $(stat -c %s "$DATA/dict-$n.txt") bytes of input"
  done
} | tee -a "$REPORT"
rm -f "$DATA"/out-*.txt
echo "Report: $REPORT" >&2
