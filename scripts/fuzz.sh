#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded number of inputs,
# starting from its seed corpus. Usage: scripts/fuzz.sh BUILD_DIR [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
runs=${2:-${VORIZE_FUZZ_RUNS:-3000}}
# A bound in time as well, so that a slow machine still finishes promptly.
seconds=${VORIZE_FUZZ_SECONDS:-120}
found=0
for target in "$dir"/fuzz/*_fuzz; do
  [[ -x "$target" ]] || continue
  found=1
  name=$(basename "$target")
  corpus=fuzz/corpus/${name%_fuzz}
  [[ -d "$corpus" ]] || corpus=fuzz/corpus
  work=$(mktemp -d)
  [[ -d "$corpus" ]] && cp -r "$corpus"/. "$work"/
  echo "fuzzing $name for $runs runs"
  "$target" -runs="$runs" -max_total_time="$seconds" -max_len=4096 \
    -timeout=10 "$work" 2>&1 | tail -n 3
  rm -rf "$work"
done
[[ $found == 1 ]] || { echo "no fuzz target built in $dir" >&2; exit 1; }
