#!/usr/bin/env bash
# `vorize run` end to end on the benchmark workload (bench/workload), timed
# against bench/workload/cut_fields.awk (which only cuts the same fields out
# of the same file) and against `wc -l`, the three interleaved over several
# runs. Prints the median wall-clock times, the ratios and the peak resident
# memory of vorize on 1M and on 10M raw records. Asserts nothing.
#
# Usage: bench/end_to_end.sh [BUILD_DIR] [RUNS] [RECORDS] [LARGE_RECORDS]
#   BUILD_DIR      a Release build tree holding tools/vorize (default: build/release)
#   RUNS           timed runs of each command (default: 5)
#   RECORDS        raw records of the timed printout (default: 1000000)
#   LARGE_RECORDS  raw records for the second memory figure (default: 10000000;
#                  0 skips it)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build/release}
runs=${2:-5}
records=${3:-1000000}
large=${4:-10000000}
vorize=$root/$build/tools/vorize
awk_script=$root/bench/workload/cut_fields.awk
if [[ ! -x $vorize ]]; then
  echo "end_to_end.sh: no vorize binary at $vorize; build the target vorize_tool first" >&2
  exit 1
fi
if [[ ! -x /usr/bin/time ]]; then
  echo "end_to_end.sh: /usr/bin/time is needed (Debian package 'time')" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export VORIZE_TODAY=20250110

prepare() {  # DIR RECORDS
  mkdir -p "$1"
  cp bench/workload/layout.ini "$1/"
  python3 bench/workload/generate.py --records "$2" --printout "$1/printout.txt" \
    --table "$1/table.csv"
  "$vorize" table build "$1/table.csv" -o "$1/TRUVCNVT.INT" > /dev/null
}

# Runs one command with its output discarded; prints "SECONDS PEAK_KB".
timed() {
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f '%M' -o "$work/rss" "$@" > /dev/null 2> "$work/stderr" || {
    cat "$work/stderr" >&2
    return 1
  }
  end=$(date +%s.%N)
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f", b - a}') $(tail -1 "$work/rss")"
}

run_vorize() {  # DIR
  timed "$vorize" run --ini "$1/layout.ini" --run-dir "$1" "$1/printout.txt"
}

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

dir=$work/main
prepare "$dir" "$records"
size=$(stat -c %s "$dir/printout.txt")
echo "workload: $records raw records, $((size / 1000000)) MB; $runs runs of each, interleaved"
run_vorize "$dir" > /dev/null  # warms the page cache and fills the stores
: > "$work/wc" ; : > "$work/awk" ; : > "$work/vorize"
rss=0
for ((i = 0; i < runs; i++)); do
  timed wc -l "$dir/printout.txt" | awk '{print $1}' >> "$work/wc"
  timed awk -f "$awk_script" "$dir/printout.txt" | awk '{print $1}' >> "$work/awk"
  read -r t kb < <(run_vorize "$dir")
  echo "$t" >> "$work/vorize"
  ((kb > rss)) && rss=$kb
done
wc_s=$(median < "$work/wc")
awk_s=$(median < "$work/awk")
vz_s=$(median < "$work/vorize")
printf '  wc -l         %8.3f s (median)\n' "$wc_s"
printf '  awk (%s)  %8.3f s\n' "$(basename "$(readlink -f "$(command -v awk)")")" "$awk_s"
printf '  vorize run    %8.3f s   peak RSS %d kB\n' "$vz_s" "$rss"
awk -v v="$vz_s" -v a="$awk_s" -v w="$wc_s" 'BEGIN {
  printf "  awk / vorize run  %6.2f   (goal: at least 5)\n", a / v
  printf "  vorize run / wc   %6.2f   (goal: at most 5)\n", v / w
}'

if ((large > 0)); then
  rm -rf "$dir"
  dir=$work/large
  prepare "$dir" "$large"
  read -r t kb < <(run_vorize "$dir")
  printf '  %d raw records: vorize run %.1f s, peak RSS %d kB\n' "$large" "$t" "$kb"
fi
