#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test:
#   1. the normal build, all CTest tests;
#   2. the package: installed into a staging prefix and as a .deb, with a
#      consumer built against each (scripts/package_test.sh);
#   3. the same tests under AddressSanitizer and UndefinedBehaviorSanitizer;
#   4. the kill test: a host killed inside DrvProcessEnd a few hundred times;
#   5. every fuzz target for a bounded time (clang, libFuzzer);
#   6. the Windows leg: Vorize.dll cross-built and run under Wine, its
#      scenario output compared byte for byte with the Linux build's.
# Set VORIZE_SKIP_WINDOWS=1 to leave out step 6 on a machine without i386.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

if [[ "${VORIZE_SKIP_WINDOWS:-0}" == 1 ]]; then
  scripts/setup.sh
else
  scripts/setup.sh --windows
fi

build() {  # dir, cmake options...
  local dir=$1
  shift
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

echo "== normal build =="
build build/release
ctest --test-dir build/release --output-on-failure -j "$jobs"

echo "== package (staging prefix, .deb) =="
scripts/package_test.sh build/release

echo "== sanitizer build (ASan + UBSan) =="
build build/asan -DVORIZE_SANITIZE=ON -DVORIZE_BUILD_TOOLS=ON \
  -DVORIZE_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build/asan --output-on-failure -j "$jobs"

echo "== kill test =="
scripts/kill_test.sh build/release

if [[ -f fuzz/CMakeLists.txt ]]; then
  echo "== fuzzing (bounded) =="
  CC=clang CXX=clang++ build build/fuzz -DVORIZE_BUILD_FUZZ=ON \
    -DVORIZE_BUILD_TESTS=OFF -DVORIZE_BUILD_TOOLS=OFF
  CC=clang CXX=clang++ build build/fuzz-cov -DVORIZE_BUILD_FUZZ=ON \
    -DVORIZE_FUZZ_COVERAGE=ON -DVORIZE_BUILD_TESTS=OFF -DVORIZE_BUILD_TOOLS=OFF
  scripts/fuzz.sh build/fuzz build/fuzz-cov
fi

if [[ "${VORIZE_SKIP_WINDOWS:-0}" != 1 && -x scripts/windows_test.sh ]]; then
  echo "== Windows build under Wine =="
  scripts/windows_test.sh build/release
fi

echo "all test stages passed"
