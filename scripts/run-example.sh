#!/usr/bin/env bash
# Installs what is missing, builds, and runs the vorize command on a bundled
# example printout, printing its calls as CSV.
# Usage: scripts/run-example.sh [EXAMPLE]   (a folder of examples/: stages,
# start-time, end-time, direction-codes, page-header, comma-separated)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
example=${1:-stages}

scripts/setup.sh
cmake -S "$root" -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$(nproc)" --target vorize_tool vorize >/dev/null

dir=examples/$example
run_dir=$(mktemp -d)
trap 'rm -rf "$run_dir"' EXIT
if [[ -f $dir/conversion.csv ]]; then
  build/release/tools/vorize table build "$dir/conversion.csv" -o "$run_dir/TRUVCNVT.INT" >/dev/null
fi
# Year-less printouts take their year from today's date; pin it to a day
# after the example's calls, so that it always prints the same calls. Run
# from the example's directory, so that refusals name printout.txt as its
# README does; the stores go to the temporary run directory.
cd "$dir"
VORIZE_TODAY=${VORIZE_TODAY:-20250105} \
  "$root/build/release/tools/vorize" run --ini layout.ini --run-dir "$run_dir" \
  printout.txt
