#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, each from its
# seeds (fuzz/corpus/<target>) and the inputs earlier runs kept
# (BUILD_DIR/fuzz-corpus/<target>), then prints the coverage of the whole
# corpus from a coverage build when one is given.
#
#   scripts/fuzz.sh BUILD_DIR [COVERAGE_BUILD_DIR]
#
# BUILD_DIR is configured with -DVORIZE_BUILD_FUZZ=ON (sanitizers, every
# report fatal); COVERAGE_BUILD_DIR with -DVORIZE_BUILD_FUZZ=ON
# -DVORIZE_FUZZ_COVERAGE=ON. Any crash, leak, timeout, sanitizer report or
# failed check fails the script: the reproducer is kept under
# BUILD_DIR/fuzz-artifacts/<target>/ and the report with its stack is shown.
# For every target the script prints the executions, the coverage counters
# and the corpus size.
#
# Time per target: VORIZE_FUZZ_SECONDS (all targets), else the test
# command's bounds below (about three minutes in all); VORIZE_FUZZ_TARGETS
# (names, space-separated) runs only those. A long run, for hours, keeping
# its corpus for the next one:
#   VORIZE_FUZZ_SECONDS=14400 scripts/fuzz.sh build/fuzz build/fuzz-cov
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
# Absolute paths: the driver target works inside a scratch directory of its
# own, so libFuzzer must not read or write the corpus by a relative path.
dir=$(realpath "$1")
coverage_dir=${2:+$(realpath "$2")}

# name, seconds in the test command, largest input (both full stores fit in
# a driver input; a full PROC.OF image plus its selector byte in a store one;
# a raw record of a few long lines in a pattern layout one)
targets=(
  "driver_fuzz 80 65536"
  "profile_fuzz 20 8192"
  "store_image_fuzz 20 25000"
  "table_image_fuzz 20 14000"
  "pattern_layout_fuzz 20 4096"
)

failed=0
if [[ -n "${VORIZE_FUZZ_TARGETS:-}" ]]; then
  chosen=()
  for spec in "${targets[@]}"; do
    [[ " $VORIZE_FUZZ_TARGETS " == *" ${spec%% *} "* ]] && chosen+=("$spec")
  done
  targets=("${chosen[@]}")
fi

for spec in "${targets[@]}"; do
  read -r name seconds max_len <<<"$spec"
  target=$dir/fuzz/$name
  [[ -x "$target" ]] || { echo "no fuzz target $target" >&2; exit 1; }
  seconds=${VORIZE_FUZZ_SECONDS:-$seconds}
  corpus=$dir/fuzz-corpus/$name
  artifacts=$dir/fuzz-artifacts/$name
  log=$dir/fuzz-logs/$name.log
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  cp -rn fuzz/corpus/"${name%_fuzz}"/. "$corpus"/

  echo "fuzzing $name for ${seconds}s"
  status=0
  "$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
    -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix="$artifacts/" \
    "$corpus" >"$log" 2>&1 || status=$?
  if [[ $status != 0 ]]; then
    failed=1
    echo "FAILED: $name exited with $status; the report:"
    # From the first line of the report (sanitizer, failed check, libFuzzer's
    # own deadly signal, leak or timeout) on, stack included.
    grep -n -m1 -E '==[0-9]+==ERROR|runtime error|check failed|ERROR: libFuzzer|ALARM|deadly signal|LeakSanitizer' "$log" |
      cut -d: -f1 | { read -r first || first=1; tail -n +"$first" "$log" | head -n 120; }
    echo "reproducer(s), run again with: $target FILE"
    ls -l "$artifacts"/ | tail -n +2
    echo "full log: $log"
    continue
  fi
  { grep -E '^#[0-9]+[[:space:]].*cov: ' "$log" || true; } | tail -n 1
  grep -E '^Done |stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' "$log" || true
done

if [[ -n "$coverage_dir" && $failed == 0 ]]; then
  echo "== coverage of the fuzz corpus (source-based, $coverage_dir) =="
  profiles=$coverage_dir/fuzz-profiles
  rm -rf "$profiles"
  mkdir -p "$profiles"
  objects=()
  for spec in "${targets[@]}"; do
    read -r name _ max_len <<<"$spec"
    binary=$coverage_dir/fuzz/$name
    [[ -x "$binary" ]] || { echo "no coverage build of $name" >&2; exit 1; }
    LLVM_PROFILE_FILE=$profiles/$name.profraw "$binary" -runs=0 \
      -max_len="$max_len" "$dir/fuzz-corpus/$name" >/dev/null 2>&1
    objects+=(-object "$binary")
  done
  llvm-profdata merge -sparse "$profiles"/*.profraw -o "$profiles/all.profdata"
  cov() { llvm-cov "$1" -instr-profile="$profiles/all.profdata" "${objects[@]:1}" "${@:2}"; }
  cov report "$root/src" 2>/dev/null | sed "s|$root/||"
  # The command's code that pattern_layout_fuzz reaches.
  cov report "$root/tools/vorize/pattern.cc" "$root/tools/vorize/notation.cc" \
    "$root/tools/vorize/pattern_layout.cc" \
    "$root/tools/vorize/canonical_line.cc" 2>/dev/null | sed "s|$root/||"
  # The lines that reach a full store, a damaged file and a failed save,
  # with the number of times the corpus ran each and, for a condition, how
  # often it held (0 would mean: not reached).
  cov show -show-branches=count "$root/src/store/pending_store.cc" \
    "$root/src/store/atomic_file.cc" "$root/src/store/conversion_table.cc" \
    >"$profiles/store_lines.txt" 2>/dev/null
  echo "-- execution counts of the store lines the fuzzing must reach --"
  awk -v pattern='the oldest goes|std::fill\\(table_|count < 0\\) count = 0|count > slots\\(\\) - 1|cannot (write|flush|close|replace|create)|WriteInPlace\\(path, data, n\\);|key\\[0\\] > table_record::kKeyCap' '
    /^\/.*:$/ { file = $0; sub(".*/", "", file); sub(":$", "", file) }
    $0 ~ pattern && /^ *[0-9]+\|/ {
      line = $0; sub(/^ +/, "", line); split(line, f, "|"); want = f[1]
      print file ":" line; next
    }
    want != "" && index($0, "Branch (" want ":") { sub(/^[ |]+/, "    "); print }
  ' "$profiles/store_lines.txt"
fi

exit $failed
