#!/usr/bin/env bash
# Times `karvo-cli code` side by side, in one run, with iconv (glibc), uconv (ICU, Debian
# icu-devtools) and nkf (with CP932 and CP50220) on the same ~200 MB of Japanese prose, for the six
# items of the window and the UTF-8 pairs, with `cat IN > OUT` as the floor. A second floor, for
# karvo-cli writing a file, is dd writing the same bytes as that output and syncing them to disk:
# no safe save can finish before its bytes are on the disk. Reports MB/s of input,
# peak memory (/usr/bin/time -v) and each command's time as a multiple of karvo-cli's, and checks that
# karvo-cli wrote the same text as iconv (byte-order mark aside). karvo-cli runs twice: writing the
# output file as it always does (a temporary file, flushed to disk with fsync, renamed over the
# target) and writing standard output redirected to the file, which is what the peers do.
#
#   bash bench/compare_code.sh              # karvo-cli from build/bin; KARVO_CLI=path to use another
#   MB=50 RUNS=3 bash bench/compare_code.sh # a smaller text (MB of Shift-JIS), fewer runs (default 5)
#
# JIS is code page 50220 for karvo-cli and nkf, ISO-2022-JP for iconv and uconv: the prose holds only
# ASCII and JIS X 0208, where they are the same. Data goes to bench/data/ (not committed).
set -euo pipefail
cd "$(dirname "$0")/.."

CLI=$(realpath "${KARVO_CLI:-build/bin/karvo-cli}")
RUNS=${RUNS:-5}
MB=${MB:-200}
DATA=bench/data
REPORT=$DATA/compare_code.md
PROSE=$DATA/prose-$MB
mkdir -p "$DATA"

[[ -s $PROSE.sjis ]] || { echo "Generating $PROSE.*" >&2; python3 bench/gen_prose.py --mb "$MB" "$PROSE"; }

declare -A file=([1200]=$PROSE.utf16le [932]=$PROSE.sjis [50220]=$PROSE.jis [65001]=$PROSE.utf8)
declare -A iconv_name=([1200]=UTF-16LE [932]=CP932 [50220]=ISO-2022-JP [65001]=UTF-8)
declare -A uconv_name=([1200]=UTF-16LE [932]=windows-31j [50220]=ISO-2022-JP [65001]=UTF-8)
declare -A nkf_name=([1200]=UTF-16LE [932]=CP932 [50220]=CP50220 [65001]=UTF-8)
declare -A mark_bytes=([1200]=2 [932]=0 [50220]=0 [65001]=3)

{
  echo "# karvo-cli code against its peers"
  echo
  echo "$(date -u +%Y-%m-%dT%H:%MZ), $(nproc) cores, $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1)"
  echo "karvo-cli: $CLI; $RUNS runs per command after one warm-up; input and output in $DATA (page cache warm)."
} >"$REPORT"

# pair TITLE SOURCE TARGET KARVO_ARGS
pair() {
  local title=$1 from=$2 to=$3 how=$4
  local in=${file[$from]} out=$DATA/out
  local -a names=(
    "karvo-cli code $how"
    "karvo-cli code $how IN - > OUT"
    "iconv"
    "uconv"
    "nkf"
    "cat IN > OUT"
    "dd OUT's bytes, conv=fsync"
  )
  local -a commands=(
    "$CLI code $how $in $out.karvo"
    "$CLI code $how $in - > $out.stdout"
    "iconv -f ${iconv_name[$from]} -t ${iconv_name[$to]} $in > $out.iconv"
    "uconv -f ${uconv_name[$from]} -t ${uconv_name[$to]} $in > $out.uconv"
    "nkf -x --ic=${nkf_name[$from]} --oc=${nkf_name[$to]} $in > $out.nkf"
    "cat $in > $out.cat"
    "dd if=$out.bytes of=$out.dd bs=4M conv=fsync status=none"
  )
  local args=() memory=$DATA/memory.tsv json=$DATA/hyperfine.json
  "$CLI" code $how "$in" "$out.bytes"
  : >"$memory"
  for i in "${!names[@]}"; do
    args+=(-n "${names[$i]}" "${commands[$i]}")
    local kib
    kib=$(/usr/bin/time -v sh -c "${commands[$i]}" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p')
    printf '%s\t%s\n' "${names[$i]}" "$kib" >>"$memory"
  done
  hyperfine --style basic --warmup 1 --runs "$RUNS" --export-json "$json" "${args[@]}" >&2
  python3 bench/summarize.py "$title" "$(stat -c %s "$in")" "$json" "$memory" | tee -a "$REPORT"
  if tail -c +$((${mark_bytes[$to]} + 1)) "$out.karvo" | cmp -s - "$out.iconv"; then
    echo "karvo-cli wrote the same text as iconv." | tee -a "$REPORT"
  else
    echo "karvo-cli and iconv wrote different text." | tee -a "$REPORT"
  fi
  rm -f "$out".*
}

pair "item 0: UTF-16LE -> Shift-JIS" 1200 932 "--item 0"
pair "item 1: UTF-16LE -> JIS" 1200 50220 "--item 1"
pair "item 2: JIS -> Shift-JIS" 50220 932 "--item 2"
pair "item 3: JIS -> UTF-16LE" 50220 1200 "--item 3"
pair "item 4: Shift-JIS -> JIS" 932 50220 "--item 4"
pair "item 5: Shift-JIS -> UTF-16LE" 932 1200 "--item 5"
pair "JIS -> UTF-8" 50220 65001 "--from 50220 --to 65001"
pair "Shift-JIS -> UTF-8" 932 65001 "--from 932 --to 65001"
pair "UTF-8 -> Shift-JIS" 65001 932 "--from 65001 --to 932"
pair "UTF-16LE -> UTF-8" 1200 65001 "--from 1200 --to 65001"
pair "UTF-8 -> UTF-16LE" 65001 1200 "--from 65001 --to 1200"
pair "UTF-8 -> JIS" 65001 50220 "--from 65001 --to 50220"
echo "Report: $REPORT" >&2
