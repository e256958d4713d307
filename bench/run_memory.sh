#!/usr/bin/env bash
# Peak memory of `vorize run` on generated printouts of growing length: the
# run streams its input, so the figure stays flat however many raw records
# go through. Prints the figures; asserts nothing.
#
# Usage: bench/run_memory.sh [BUILD_DIR] [RECORDS]
#   BUILD_DIR  a build tree holding tools/vorize (default: build/release)
#   RECORDS    raw records in the large printout (default: 1000000)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build/release}
records=${2:-1000000}
vorize=$root/$build/tools/vorize
if [[ ! -x $vorize ]]; then
  echo "run_memory.sh: no vorize binary at $vorize; build the target vorize_tool first" >&2
  exit 1
fi
if [[ ! -x /usr/bin/time ]]; then
  echo "run_memory.sh: /usr/bin/time is needed (Debian package 'time')" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A printout in the layout of examples/start-time: one line per call.
generate() {
  awk -v n="$1" 'BEGIN {
    for (i = 0; i < n; i++) {
      m = i % 12 + 1; d = i % 28 + 1; h = i % 12 + 1; mi = i % 60
      ap = (i % 2) ? "PM" : "AM"
      dur = (i * 37) % 4000
      printf "%02d/%02d %02d:%02d%s %02d:%02d:%02d %-4d %-20s %4d %7s %02d %03d %d\n",
             m, d, h, mi, ap, int(dur / 3600), int(dur % 3600 / 60), dur % 60,
             200 + i % 90, "0" (301234567 + i % 7919), dur / 60 + 1,
             sprintf("%d,%02d", int(dur / 500), dur % 100), i % 4 + 1, i % 30 + 1, i % 11 == 0
    }
  }'
}

measure() {
  local n=$1
  generate "$n" > "$work/printout-$n.txt"
  local start end
  start=$(date +%s.%N)
  VORIZE_TODAY=20250105 /usr/bin/time -v -o "$work/time-$n.txt" \
    "$vorize" run --ini "$root/examples/start-time/layout.ini" --run-dir "$work" \
    "$work/printout-$n.txt" > /dev/null 2> "$work/stderr-$n.txt"
  end=$(date +%s.%N)
  local rss
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time-$n.txt")
  local size
  size=$(stat -c %s "$work/printout-$n.txt")
  printf '%9d raw records (%4d MB of printout): peak RSS %6d kB, %6.1f s, %s\n' \
    "$n" $((size / 1000000)) "$rss" "$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}')" \
    "$(grep -o '[0-9]* calls delivered' "$work/stderr-$n.txt")"
  rm -f "$work/printout-$n.txt"
}

echo "vorize run, peak resident memory by input length:"
measure 10000
measure "$records"
