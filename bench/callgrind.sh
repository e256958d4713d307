#!/usr/bin/env bash
# Instructions per raw record of DrvProcessLine, counted by callgrind, on the
# benchmark workload (bench/workload): two-line records with incoming stages,
# overflow segments, ORIG_EXT and a 500-entry conversion table, an event
# sink registered. Two cases:
#   full stores   orphans keep PROC.SV and PROC.OF at 100 entries each
#   empty stores  the same records, the orphans sharing one key, so the
#                 stores hold one or two entries
# Each case runs the benchmark twice, with N and 2N raw records, and divides
# the difference of the counts by N: the start-up and the first records (the
# stores filling up) cancel out. Prints the figures; asserts nothing.
#
# Usage: bench/callgrind.sh [BUILD_DIR] [N]
#   BUILD_DIR  a build tree configured with -DVORIZE_BUILD_BENCH=ON
#              -DCMAKE_BUILD_TYPE=Release (default: build/release)
#   N          raw records per measurement (default: 20000)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build/release}
n=${2:-20000}
bench=$root/$build/bench/process_line_bench
vorize=$root/$build/tools/vorize
for exe in "$bench" "$vorize"; do
  if [[ ! -x $exe ]]; then
    echo "callgrind.sh: $exe is missing; build the targets process_line_bench and vorize_tool" >&2
    exit 1
  fi
done
command -v valgrind > /dev/null || { echo "callgrind.sh: valgrind is needed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Instructions collected inside DrvProcessLine over `$2` raw records.
collect() {
  VORIZE_TODAY=20250110 VORIZE_BENCH_WORKLOAD=$1 VORIZE_BENCH_ITERATIONS=$2 \
    valgrind --tool=callgrind --callgrind-out-file=/dev/null \
    --toggle-collect='DrvProcessLine' "$bench" 2>&1 >/dev/null |
    awk '/Collected :/ {print $NF}'
}

measure() {
  local name=$1 keys=$2 dir=$work/$1
  mkdir -p "$dir"
  cp bench/workload/layout.ini "$dir/"
  python3 bench/workload/generate.py --records $((2 * n + 1000)) \
    --printout "$dir/printout.txt" --table "$dir/table.csv" --orphan-keys "$keys"
  "$vorize" table build "$dir/table.csv" -o "$dir/TRUVCNVT.INT" > /dev/null
  local one two
  one=$(collect "$dir" "$n")
  two=$(collect "$dir" $((2 * n)))
  printf '%-13s %7d instructions per raw record\n' "$name" $(((two - one) / n))
}

echo "DrvProcessLine, callgrind, $n raw records per measurement:"
measure "full stores" 900
measure "empty stores" 1
