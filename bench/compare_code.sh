#!/usr/bin/env bash
# Times `karvo-cli code` side by side, in one hyperfine run per code-page pair, with iconv (glibc),
# uconv (ICU, Debian icu-devtools) and nkf (with CP932 and CP50220), with `cat IN > OUT` and with
# dd writing karvo-cli's output bytes with conv=fsync, on two texts: Japanese prose and a mostly
# ASCII text (English-like and code-like lines, one line in twenty Japanese), both from
# bench/gen_prose.py. karvo-cli runs twice: writing its own output file as it always does (a
# temporary file, flushed to disk with fsync, renamed over the target) and writing standard output
# into /dev/null, as the peers and cat do, which measures the conversion's own speed.
#
# Every command starts after `sync`, so that no run pays for the writes of the one before. The
# runs go in rounds, each command once a round, in turn, so that a slow spell of the shared
# machine's disk or cores falls on all of them alike and not on one command's runs. Times are the
# medians over the rounds; CPU time (user + sys) stands beside them; peak memory comes from a run
# of its own under /usr/bin/time -v. For each pair and text it prints, as measured / target:
#   file × durable        karvo-cli writing its file ÷ dd writing the same bytes, conv=fsync   ≤ 1.2
#                         (no safe save can finish before its bytes are on the disk)
#   stdout × fastest peer karvo-cli to standard output ÷ the fastest of iconv, uconv, nkf    ≤ 0.33
#   stdout × cat          the same karvo-cli run ÷ cat IN > OUT                               ≤ 3
#   peak                  karvo-cli's peak memory, the larger of its two runs                 < 64 MiB
# and all of them in one table at the end. It checks that karvo-cli wrote the same text as iconv
# (byte-order mark aside). The report goes to bench/data/compare_code.md.
#
#   bash bench/compare_code.sh               # karvo-cli from build/bin; KARVO_CLI=path to use another
#   MB=5 RUNS=2 bash bench/compare_code.sh   # a smaller text (MB of Shift-JIS, default 200), fewer runs (5);
#                                            # to try the script: at a few MB start-up outweighs the work
#   TEXTS=prose PAIRS="1200:932 932:1200" bash bench/compare_code.sh   # some texts, some pairs
#   STDOUT_TO=file bash bench/compare_code.sh  # standard output into a file in bench/data instead
#                                              # (karvo-cli, peers and cat), left in the page cache
#
# Every pair runs on both texts by default: at 200 MB, with 5 runs, about 80 s a pair and text.
# JIS is code page 50220 for karvo-cli and nkf, ISO-2022-JP for iconv and uconv: the texts hold only
# ASCII and JIS X 0208, where they are the same. Data goes to bench/data/ (not committed). The tools
# are installed first where missing (scripts/setup.sh, which needs root for that).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh hyperfine time nkf icu-devtools >&2

CLI=$(realpath "${KARVO_CLI:-build/bin/karvo-cli}")
RUNS=${RUNS:-5}
MB=${MB:-200}
TEXTS=${TEXTS:-prose mostly-ascii}
PAIRS=${PAIRS:-1200:932 1200:50220 50220:932 50220:1200 932:50220 932:1200 1200:65001 \
50220:65001 932:65001 65001:932 65001:1200 65001:50220}
STDOUT_TO=${STDOUT_TO:-null}
DATA=bench/data
REPORT=$DATA/compare_code.md
ROWS=$DATA/compare_code.rows
mkdir -p "$DATA"
: >"$ROWS"

case $STDOUT_TO in
  file) sink_text="a file in $DATA (left in the page cache; the next command's sync writes it out, untimed)" ;;
  null) sink_text="/dev/null" ;;
  *) echo "STDOUT_TO is file or null" >&2 && exit 2 ;;
esac

declare -A extension=([1200]=utf16le [932]=sjis [50220]=jis [65001]=utf8)
declare -A label=([1200]=UTF-16LE [932]=Shift-JIS [50220]=JIS [65001]=UTF-8)
declare -A iconv_name=([1200]=UTF-16LE [932]=CP932 [50220]=ISO-2022-JP [65001]=UTF-8)
declare -A uconv_name=([1200]=UTF-16LE [932]=windows-31j [50220]=ISO-2022-JP [65001]=UTF-8)
declare -A nkf_name=([1200]=UTF-16LE [932]=CP932 [50220]=CP50220 [65001]=UTF-8)
declare -A mark_bytes=([1200]=2 [932]=0 [50220]=0 [65001]=3)
# The window's six conversions run as the window asks for them; the others by code page.
declare -A item=([1200:932]=0 [1200:50220]=1 [50220:932]=2 [50220:1200]=3 [932:50220]=4 [932:1200]=5)

for text in $TEXTS; do
  case $text in
    prose) options=() ;;
    mostly-ascii) options=(--mostly-ascii) ;;
    *) echo "TEXTS holds prose and mostly-ascii" >&2 && exit 2 ;;
  esac
  prefix=$DATA/$text-$MB
  [[ -s $prefix.sjis ]] || {
    echo "Generating $prefix.*" >&2
    python3 bench/gen_prose.py "${options[@]}" --mb "$MB" "$prefix"
  }
done

{
  echo "# karvo-cli code against its peers"
  echo
  echo "$(date -u +%Y-%m-%dT%H:%MZ), $(nproc) cores, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1)"
  echo
  echo "karvo-cli: $CLI. $RUNS rounds after one warm-up, each command once a round, each started after"
  echo "sync; times are medians and ratios are ratios of medians. Input and output in $DATA (input in the page cache)."
  echo "Standard output of karvo-cli, iconv, uconv, nkf and cat goes to $sink_text."
} >"$REPORT"

# sink FILE: where a command's standard output goes.
sink() { if [[ $STDOUT_TO == null ]]; then echo /dev/null; else echo "$1"; fi; }

# pair TEXT SOURCE TARGET: one hyperfine run of karvo-cli, its peers and the two floors.
pair() {
  local text=$1 from=$2 to=$3
  local in=$DATA/$text-$MB.${extension[$from]} out=$DATA/out
  local how="--from $from --to $to" title="${label[$from]} -> ${label[$to]}"
  if [[ -v item[$from:$to] ]]; then
    how="--item ${item[$from:$to]}"
    title="item ${item[$from:$to]}: $title"
  fi
  local group="$text, $from → $to"
  local file="karvo-cli code, its own file" stdout="karvo-cli code, stdout" cat="cat IN > OUT"
  local dd="dd OUT's bytes, conv=fsync"
  local -a names=("$file" "$stdout" iconv uconv nkf "$cat" "$dd")
  local -a commands=(
    "$CLI code $how $in $out.karvo"
    "$CLI code $how $in - > $(sink "$out.stdout")"
    "iconv -f ${iconv_name[$from]} -t ${iconv_name[$to]} $in > $(sink "$out.iconv")"
    "uconv -f ${uconv_name[$from]} -t ${uconv_name[$to]} $in > $(sink "$out.uconv")"
    "nkf -x --ic=${nkf_name[$from]} --oc=${nkf_name[$to]} $in > $(sink "$out.nkf")"
    "cat $in > $(sink "$out.cat")"
    "dd if=$out.bytes of=$out.dd bs=4M conv=fsync status=none"
  )
  local args=() memory=$DATA/memory.tsv json=$DATA/hyperfine.json
  # What dd copies, and what karvo-cli's text is checked against.
  # shellcheck disable=SC2086 # $how is options
  "$CLI" code $how "$in" "$out.bytes"
  iconv -f "${iconv_name[$from]}" -t "${iconv_name[$to]}" "$in" >"$out.check"
  : >"$memory"
  for i in "${!names[@]}"; do
    args+=(-n "${names[$i]}" "${commands[$i]}")
    local kib
    sync
    kib=$(/usr/bin/time -v sh -c "${commands[$i]}" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p')
    printf '%s\t%s\n' "${names[$i]}" "$kib" >>"$memory"
  done
  local rounds=()
  for ((round = 0; round < RUNS; round++)); do
    hyperfine --style none --prepare sync --warmup $((round == 0)) --runs 1 --export-json "$json.$round" \
      "${args[@]}" >&2
    rounds+=("$json.$round")
  done
  python3 bench/summarize.py merge "$json" "${rounds[@]}"
  rm -f "${rounds[@]}"
  {
    python3 bench/summarize.py table "$text, $title" "$(stat -c %s "$in")" "$json" "$memory"
    python3 bench/summarize.py ratio "$ROWS" "$group" "file × durable" "$json" "<=" 1.2 "$file" "$dd"
    python3 bench/summarize.py ratio "$ROWS" "$group" "stdout × fastest peer" "$json" "<=" 0.33 "$stdout" \
      iconv uconv nkf
    python3 bench/summarize.py ratio "$ROWS" "$group" "stdout × cat" "$json" "<=" 3 "$stdout" "$cat"
    python3 bench/summarize.py peak "$ROWS" "$group" "peak MiB" "$memory" "<" 64 "$file" "$stdout"
    if tail -c +$((${mark_bytes[$to]} + 1)) "$out.karvo" | cmp -s - "$out.check"; then
      echo "- karvo-cli wrote the same text as iconv."
    else
      echo "- karvo-cli and iconv wrote different text."
    fi
  } | tee -a "$REPORT"
  rm -f "$out".*
}

for text in $TEXTS; do
  for p in $PAIRS; do
    pair "$text" "${p%:*}" "${p#*:}"
  done
done
python3 bench/summarize.py summary "$ROWS" "Targets: karvo-cli code, per pair and text" | tee -a "$REPORT"
echo "Report: $REPORT" >&2
