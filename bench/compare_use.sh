#!/usr/bin/env bash
# Times `karvo-cli code` as users meet it, beside what they would use instead, side by side in
# rounds (each command once a round, in turn, each after `sync`), medians of the rounds:
#   batch   2,000 Shift-JIS files of about 8 KB into a folder (-o DIR) to UTF-8, against `cp` of
#           the same files followed by one `sync` and against a loop that starts one iconv per file
#   small   one call on a small file (80 bytes) to standard output, against iconv's, run 200 times
#   cpu     a conversion into /dev/null on all the cores against the same pinned to one core: the
#           CPU time (user + sys) that waiting for turns may burn
#   two     every pair pinned to two cores (taskset -c 0,1), to standard output, against iconv,
#           uconv, nkf and cat, pinned alike
# and prints each figure held to a target as measured / target:
#   batch × cp+sync         ≤ 3     batch × iconv loop    ≤ 0.2
#   small × iconv           ≤ 0.8   CPU all ÷ one core    ≤ 1.25
#   two cores × fastest peer ≤ 0.33 two cores × cat       ≤ 3
# with every table, and all of them in one table at the end. BEFORE names a second build that
# runs beside each karvo-cli command (in the tables, not held to the targets); the batch's outputs
# of both builds are compared with cmp. The report goes to bench/data/compare_use.md.
#
#   bash bench/compare_use.sh                                # karvo-cli from build/bin; KARVO_CLI=path for another
#   BEFORE=/path/to/old/karvo-cli bash bench/compare_use.sh  # and an older build beside it
#   PARTS="small cpu" RUNS=3 bash bench/compare_use.sh       # some parts (batch small cpu two), fewer rounds (5)
#   MB=20 PAIRS="1200:932 932:65001" bash bench/compare_use.sh  # text size of cpu and two (60), some pairs
#
# Data goes to bench/data/ (not committed). Needs hyperfine, iconv, uconv (icu-devtools), nkf,
# taskset (util-linux); scripts/setup.sh installs what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh hyperfine nkf icu-devtools >&2

CLI=$(realpath "${KARVO_CLI:-build/bin/karvo-cli}")
BEFORE=${BEFORE:+$(realpath "$BEFORE")}
RUNS=${RUNS:-5}
MB=${MB:-60}
PARTS=${PARTS:-batch small cpu two}
PAIRS=${PAIRS:-1200:932 1200:50220 50220:932 50220:1200 932:50220 932:1200 1200:65001 \
50220:65001 932:65001 65001:932 65001:1200 65001:50220}
CPU_PAIRS=${CPU_PAIRS:-932:65001 1200:932}
FILES=${FILES:-2000}
DATA=bench/data
REPORT=$DATA/compare_use.md
ROWS=$DATA/compare_use.rows
mkdir -p "$DATA"
: >"$ROWS"

declare -A extension=([1200]=utf16le [932]=sjis [50220]=jis [65001]=utf8)
declare -A iconv_name=([1200]=UTF-16LE [932]=CP932 [50220]=ISO-2022-JP [65001]=UTF-8)
declare -A uconv_name=([1200]=UTF-16LE [932]=windows-31j [50220]=ISO-2022-JP [65001]=UTF-8)
declare -A nkf_name=([1200]=UTF-16LE [932]=CP932 [50220]=CP50220 [65001]=UTF-8)

text=$DATA/prose-$MB
[[ -s $text.sjis ]] || python3 bench/gen_prose.py --mb "$MB" "$text"

{
  echo "# karvo-cli code where users feel it"
  echo
  echo "$(date -u +%Y-%m-%dT%H:%MZ), $(nproc) cores, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1)"
  echo
  echo "karvo-cli: $CLI${BEFORE:+; before: $BEFORE}. $RUNS rounds after one warm-up, each command once a"
  echo "round, each started after sync; times are medians, ratios are ratios of medians (CPU: of means)."
} >"$REPORT"

# rounds NAME COMMAND ...: hyperfine over the named commands in RUNS rounds, into $json. Extra
# hyperfine options come first in HYPERFINE_OPTIONS.
json=$DATA/use.json
rounds() {
  local args=() files=()
  while (($#)); do
    args+=(-n "$1" "$2")
    shift 2
  done
  for ((round = 0; round < RUNS; round++)); do
    # shellcheck disable=SC2086 # options
    hyperfine --style none --prepare sync --warmup $((round == 0)) --runs "${PER_ROUND:-1}" \
      ${HYPERFINE_OPTIONS:-} --export-json "$json.$round" "${args[@]}" >&2
    files+=("$json.$round")
  done
  python3 bench/summarize.py merge "$json" "${files[@]}"
  rm -f "${files[@]}"
}

# table TITLE BYTES: the last rounds' table (no peak memory measured here).
table() {
  local memory=$DATA/use-memory.tsv
  python3 - "$json" >"$memory" <<'EOF'
import json, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print(f"{r['command']}\t?")
EOF
  python3 bench/summarize.py table "$1" "$2" "$json" "$memory"
}

part_batch() {
  local dir=$DATA/batch in=$DATA/batch/in
  if [[ ! -d $in || $(find "$in" -name '*.sjis' | wc -l) != "$FILES" ]]; then
    rm -rf "$dir"
    mkdir -p "$in"
    # Whole lines of the prose, about 8 KB to a file.
    python3 - "$text.sjis" "$in" "$FILES" <<'EOF'
import sys
source, folder, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
lines = open(source, "rb").read().split(b"\r\n")
at = 0
for i in range(count):
    chunk = b""
    while len(chunk) < 8000:
        line = lines[at % len(lines)][:600]  # a long paragraph is cut at a character's end
        while line:
            try:
                line.decode("cp932")
                break
            except UnicodeDecodeError:
                line = line[:-1]
        chunk += line + b"\r\n"
        at += 1
    open(f"{folder}/f{i:04d}.sjis", "wb").write(chunk)
EOF
  fi
  local bytes
  bytes=$(cat "$in"/*.sjis | wc -c)
  mkdir -p "$dir/karvo" "$dir/before" "$dir/cp" "$dir/iconv"
  local -a commands=(
    "karvo-cli -o DIR" "cd $in && $CLI code --from 932 --to 65001 -o ../karvo *.sjis"
    "cp + sync" "cp $in/*.sjis $dir/cp/ && sync"
    "iconv loop" "for f in $in/*.sjis; do iconv -f CP932 -t UTF-8 \"\$f\" > $dir/iconv/\${f##*/}; done"
  )
  [[ -n $BEFORE ]] && commands+=("before -o DIR" "cd $in && $BEFORE code --from 932 --to 65001 -o ../before *.sjis")
  rounds "${commands[@]}"
  {
    table "batch: $FILES Shift-JIS files of about 8 KB to UTF-8" "$bytes"
    python3 bench/summarize.py ratio "$ROWS" "batch" "× cp + sync" "$json" "<=" 3 "karvo-cli -o DIR" "cp + sync"
    python3 bench/summarize.py ratio "$ROWS" "batch" "× iconv loop" "$json" "<=" 0.2 "karvo-cli -o DIR" "iconv loop"
    # karvo-cli writes UTF-8 with its byte-order mark, iconv without.
    local differ=0 differBefore=0
    for f in "$in"/*.sjis; do
      name=${f##*/}
      tail -c +4 "$dir/karvo/$name" | cmp -s - "$dir/iconv/$name" || differ=$((differ + 1))
      [[ -z $BEFORE ]] || cmp -s "$dir/karvo/$name" "$dir/before/$name" || differBefore=$((differBefore + 1))
    done
    echo "- outputs compared with cmp: $differ of $FILES differ from iconv's (byte-order mark aside)."
    [[ -z $BEFORE ]] || echo "- $differBefore of $FILES differ from the build before's."
  } | tee -a "$REPORT"
}

part_small() {
  local small=$DATA/small-80.sjis
  python3 - "$text.utf8" "$small" <<'EOF'
import sys
line = open(sys.argv[1], encoding="utf-8").readline().rstrip("\r\n")
out = b""
for ch in line:
    b = ch.encode("cp932")
    if len(out) + len(b) > 78:
        break
    out += b
open(sys.argv[2], "wb").write(out + b"\r\n")
EOF
  local -a commands=(
    "karvo-cli" "$CLI code --from 932 --to 65001 $small -"
    "iconv" "iconv -f CP932 -t UTF-8 $small"
  )
  [[ -n $BEFORE ]] && commands+=("before" "$BEFORE code --from 932 --to 65001 $small -")
  # Without a shell between: 200 calls of each, in rounds of 200 / RUNS, output into /dev/null.
  HYPERFINE_OPTIONS="-N" PER_ROUND=$(((200 + RUNS - 1) / RUNS)) rounds "${commands[@]}"
  {
    table "small: one call on $(stat -c %s "$small") bytes of Shift-JIS to UTF-8, standard output into /dev/null" \
      "$(stat -c %s "$small")"
    python3 - "$json" <<'EOF'
import json, sys
for r in json.load(open(sys.argv[1]))["results"]:
    print(f"- {r['command']}: {r['median'] * 1e3:.3f} ms a call (median of {len(r['times'])})")
EOF
    python3 bench/summarize.py ratio "$ROWS" "small file" "× iconv" "$json" "<=" 0.8 "karvo-cli" "iconv"
  } | tee -a "$REPORT"
}

part_cpu() {
  local p from to
  for p in $CPU_PAIRS; do
    from=${p%:*} to=${p#*:}
    local in=$text.${extension[$from]} how="--from $from --to $to"
    local -a commands=(
      "all cores" "$CLI code $how $in - > /dev/null"
      "one core" "taskset -c 0 $CLI code $how $in - > /dev/null"
    )
    [[ -n $BEFORE ]] && commands+=("before, all cores" "$BEFORE code $how $in - > /dev/null")
    rounds "${commands[@]}"
    {
      table "CPU: $from → $to into /dev/null, all $(nproc) cores and one" "$(stat -c %s "$in")"
      python3 bench/summarize.py ratio "$ROWS" "$from → $to, /dev/null" "CPU all ÷ one core" "$json" "<=" 1.25 \
        --cpu "all cores" "one core"
    } | tee -a "$REPORT"
  done
}

part_two() {
  local p from to
  local pin="taskset -c 0,1"
  for p in $PAIRS; do
    from=${p%:*} to=${p#*:}
    local in=$text.${extension[$from]} how="--from $from --to $to"
    local -a commands=(
      "karvo-cli" "$pin $CLI code $how $in - > /dev/null"
      "iconv" "$pin iconv -f ${iconv_name[$from]} -t ${iconv_name[$to]} $in > /dev/null"
      "uconv" "$pin uconv -f ${uconv_name[$from]} -t ${uconv_name[$to]} $in > /dev/null"
      "nkf" "$pin nkf -x --ic=${nkf_name[$from]} --oc=${nkf_name[$to]} $in > /dev/null"
      "cat" "$pin cat $in > /dev/null"
    )
    [[ -n $BEFORE ]] && commands+=("before" "$pin $BEFORE code $how $in - > /dev/null")
    rounds "${commands[@]}"
    {
      table "two cores: $from → $to to standard output (/dev/null)" "$(stat -c %s "$in")"
      python3 bench/summarize.py ratio "$ROWS" "$from → $to, two cores" "× fastest peer" "$json" "<=" 0.33 \
        "karvo-cli" iconv uconv nkf
      python3 bench/summarize.py ratio "$ROWS" "$from → $to, two cores" "× cat" "$json" "<=" 3 "karvo-cli" cat
    } | tee -a "$REPORT"
  done
}

for part in $PARTS; do
  case $part in
    batch | small | cpu | two) "part_$part" ;;
    *) echo "PARTS holds batch, small, cpu and two" >&2 && exit 2 ;;
  esac
done
python3 bench/summarize.py summary "$ROWS" "Targets: karvo-cli code as users meet it" | tee -a "$REPORT"
echo "Report: $REPORT" >&2
