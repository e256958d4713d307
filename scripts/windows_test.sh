#!/usr/bin/env bash
# The Windows leg of the tests: cross-builds Vorize.dll and the Windows test
# host with MinGW-w64, checks the DLL's export and import tables, runs every
# end-to-end scenario through the DLL under Wine and compares each transcript
# byte for byte with the one the Linux library gives.
#
#   scripts/windows_test.sh [LINUX_BUILD_DIR]
#
# LINUX_BUILD_DIR (default: build) is the Linux build whose scenario runner
# gives the reference transcripts; it is configured if it does not exist.
# The cross build goes to build-win32 (VORIZE_WIN32_BUILD overrides). Missing
# tools (MinGW-w64, Wine) are installed with apt-get. Exits non-zero on any
# failure or difference.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
linux_build=${1:-$root/build}
win_build=${VORIZE_WIN32_BUILD:-$root/build-win32}
case $linux_build in /*) ;; *) linux_build=$PWD/$linux_build ;; esac
case $win_build in /*) ;; *) win_build=$PWD/$win_build ;; esac

# VORIZE_WIN_UNIT_TESTS=0 leaves out the unit tests built for Windows.
unit_tests=${VORIZE_WIN_UNIT_TESTS:-1}
# Unit tests whose expectations are POSIX behaviour, not the driver's: the
# errno of a missing directory, and a rename over a file the writer holds
# locked (Windows renames over no open file, so the write goes in place).
win_skipped_tests='PendingStoreTest.SaveIntoMissingDirectoryReportsError'
win_skipped_tests+=':AtomicFileTest.LockIsTakenFirst:AtomicFileTest.LockRefusals'

say() { printf 'windows_test: %s\n' "$*" >&2; }
die() { say "FAILED: $*"; exit 1; }

# --- tools --------------------------------------------------------------------
have_tools() {
  command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1 &&
    command -v wine >/dev/null 2>&1 &&
    dpkg -s wine32:i386 >/dev/null 2>&1
}
if ! have_tools; then
  say "installing MinGW-w64 and Wine"
  sudo=
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; fi
  $sudo dpkg --add-architecture i386
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q \
    g++-mingw-w64-i686 wine wine32 >/dev/null
  have_tools || die "MinGW-w64 or Wine still missing after apt-get"
fi
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja) || generator=()

# --- Wine prefix, prepared while the builds run ---------------------------------
work=$(mktemp -d /tmp/vorize-windows-test.XXXXXX)
export WINEPREFIX=$work/wineprefix WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko prompts
wineboot_pid=
cleanup() {
  if [ -n "$wineboot_pid" ]; then kill "$wineboot_pid" 2>/dev/null || true; fi
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
# wineboot is slow on a cold machine; give it time, and carry on if it only
# timed out: the first program started finishes the prefix itself.
(timeout 300 wineboot --init >"$work/wineboot.log" 2>&1 || true) &
wineboot_pid=$!

# --- builds ---------------------------------------------------------------------
win_targets=(vorize vorize_win_host)
[ "$unit_tests" = 1 ] && win_targets+=(vorize_win_unit_tests)
generator_args=()
[ -f "$win_build/CMakeCache.txt" ] || generator_args=("${generator[@]}")
# The toolchain file leaves the tools and tests out; the tests of this leg
# (the host, the unit tests) are asked for here.
cmake -S "$root" -B "$win_build" "${generator_args[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DVORIZE_BUILD_TESTS=ON \
  -DVORIZE_WIN_UNIT_TESTS=$([ "$unit_tests" = 1 ] && echo ON || echo OFF) \
  >"$work/cmake-win32.log" ||
  { cat "$work/cmake-win32.log"; die "configuring the cross build"; }
cmake --build "$win_build" --target "${win_targets[@]}" || die "cross build"
if [ ! -f "$linux_build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$linux_build" "${generator[@]}" >"$work/cmake-linux.log" ||
    { cat "$work/cmake-linux.log"; die "configuring the Linux build"; }
fi
cmake --build "$linux_build" --target vorize_scenario_runner_bin ||
  die "Linux scenario runner build"

dll=$win_build/Vorize.dll
host=$win_build/vorize_win_host.exe
runner=$linux_build/tests/scenarios/vorize_scenarios
[ -f "$dll" ] && [ -f "$host" ] && [ -x "$runner" ] || die "build outputs missing"

# --- the DLL's tables -------------------------------------------------------------
pe=$(i686-w64-mingw32-objdump -p "$dll")
grep -q 'file format pei-i386' <<<"$(i686-w64-mingw32-objdump -f "$dll")" ||
  die "Vorize.dll is not a PE32 i386 file"
grep -Eq '^Name[[:space:]]+[0-9a-f]+ Vorize\.dll$' <<<"$pe" ||
  die "module name is not Vorize.dll"
grep -Eq '^Ordinal Base[[:space:]]+1$' <<<"$pe" || die "ordinal base is not 1"
# "[index] Name" rows of the name table; ordinal = index + base.
exports=$(awk '/^\[Ordinal\/Name Pointer\] Table/ {on = 1; next}
               on && /^\t\[/ {gsub(/[][]/, " "); print $1 + 1, $2; next}
               on {exit}' <<<"$pe" | sort -n)
export_list=$root/src/driver/exports.list
want=$(awk '!/^[[:space:]]*(#|$)/ {print $2, $1}' "$export_list" | sort -n)
if [ "$exports" != "$want" ]; then
  printf 'exports:\n%s\n' "$exports" >&2
  die "the export table differs from $export_list"
fi
imports=$(awk '/DLL Name:/ {print $3}' <<<"$pe" | sort -u)
while read -r name; do
  case ${name,,} in
    kernel32.dll | msvcrt.dll | advapi32.dll | user32.dll | ntdll.dll | \
      ucrtbase.dll | api-ms-win-*.dll) ;;
    *) die "Vorize.dll imports $name, which is not a system DLL" ;;
  esac
done <<<"$imports"
say "Vorize.dll: PE32, exports 1..$(wc -l <<<"$want") by name, imports $(echo $imports)"

# --- the scenarios ----------------------------------------------------------------
scenarios=()
for script in "$root"/tests/scenarios/*/scenario.txt; do
  [ -f "$script" ] && scenarios+=("$(dirname "$script")")
done
[ ${#scenarios[@]} -gt 0 ] || die "no scenarios found"

"$runner" --work "$work/linux-work" --out "$work/linux" "${scenarios[@]}" ||
  die "the Linux runner failed"

wait "$wineboot_pid" || true
# Unix paths as Windows sees them: drive Z: is the root of the file system.
win_scenarios=()
for dir in "${scenarios[@]}"; do win_scenarios+=("Z:$dir"); done
status=0
timeout 600 wine "$host" --work "Z:$work/windows-work" --out "Z:$work/windows" \
  "${win_scenarios[@]}" || status=$?
[ "$status" -eq 0 ] || die "the Windows host failed (exit $status)"

if [ "$unit_tests" = 1 ]; then
  for exe in "$win_build"/unit_tests/*.exe; do
    name=$(basename "$exe" .exe)
    if ! timeout 600 wine "$exe" --gtest_brief=1 \
        "--gtest_filter=-$win_skipped_tests" >"$work/$name.log" 2>&1; then
      grep -v '^[[:space:]]*0000' "$work/$name.log" | tail -40 >&2
      die "$name failed under Wine"
    fi
    say "$name: $(grep -E '^\[  PASSED  \]' "$work/$name.log" | head -1)"
  done
fi

mismatches=0
for dir in "${scenarios[@]}"; do
  name=$(basename "$dir")
  if [ ! -f "$work/windows/$name.txt" ]; then
    say "$name: no transcript from Windows"
    mismatches=$((mismatches + 1))
  elif ! cmp -s "$work/linux/$name.txt" "$work/windows/$name.txt"; then
    say "$name: Windows differs from Linux:"
    diff -u "$work/linux/$name.txt" "$work/windows/$name.txt" \
      --label linux --label windows | head -40 >&2 || true
    mismatches=$((mismatches + 1))
  fi
done
[ "$mismatches" -eq 0 ] || die "$mismatches of ${#scenarios[@]} scenarios differ"
say "all ${#scenarios[@]} scenarios identical on Linux and on Windows (Wine)"
