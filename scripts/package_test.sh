#!/usr/bin/env bash
# The installed Vorize as a consumer sees it, from a build that is already
# built (the normal build of scripts/test.sh):
#   1. `cmake --install` into a staging prefix: the library's SONAME, the
#      staged `vorize --version`, and a tiny C host (tests/package) built
#      against the stage twice, with find_package(vorize) and with pkg-config,
#      and run;
#   2. the Debian package (cpack -G DEB), installed with `dpkg -i`: the
#      installed `vorize --version` and the same two consumer builds against
#      it; then `dpkg --purge` removes it again.
#
#   scripts/package_test.sh [BUILD_DIR]      # default: build/release
#
# Exits non-zero on any failure; the package is removed on every exit.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
case $build in /*) ;; *) build=$PWD/$build ;; esac

say() { printf 'package_test: %s\n' "$*" >&2; }
die() { say "FAILED: $*"; exit 1; }

[ -f "$build/CMakeCache.txt" ] || die "$build is not a configured build"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || die "no project version in $build/CMakeCache.txt"
identity="ZELTO 13"  # what DrvProcessVer answers
sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja) || generator=()

work=$(mktemp -d /tmp/vorize-package-test.XXXXXX)
installed=0
cleanup() {
  if [ "$installed" = 1 ]; then $sudo dpkg --purge vorize >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Runs a command quietly; shows its output when it fails.
quiet() {
  "$@" >"$work/last.log" 2>&1 || { cat "$work/last.log" >&2; return 1; }
}

check_version() {  # the vorize command to run
  local out
  out=$("$1" --version) || die "$1 --version failed"
  [ "$out" = "vorize $version, driver $identity" ] ||
    die "$1 --version printed '$out'"
}

# Builds the consumer against the Vorize that find_package and pkg-config see
# (with the given environment), and runs both builds.
consumers() {  # label, then environment assignments for the builds
  local label=$1 dir=$work/consumer-$1 out libdir
  shift
  quiet env "$@" cmake -S "$root/tests/package" -B "$dir/cmake" \
    "${generator[@]}" || die "$label: configuring the find_package consumer"
  quiet cmake --build "$dir/cmake" || die "$label: building the find_package consumer"
  out=$("$dir/cmake/vorize_consumer") || die "$label: the find_package consumer failed"
  [ "$out" = "$identity" ] || die "$label: the find_package consumer printed '$out'"

  # shellcheck disable=SC2046  # the flags are meant to split
  quiet env "$@" cc -std=c99 -Wall -Wextra -Wpedantic -Werror \
    "$root/tests/package/consumer.c" -o "$dir/pkg-config-consumer" \
    $(env "$@" pkg-config --cflags --libs vorize) ||
    die "$label: building the pkg-config consumer"
  libdir=$(env "$@" pkg-config --variable=libdir vorize)
  out=$(LD_LIBRARY_PATH=$libdir "$dir/pkg-config-consumer") ||
    die "$label: the pkg-config consumer failed"
  [ "$out" = "$identity" ] || die "$label: the pkg-config consumer printed '$out'"
  say "$label: find_package and pkg-config consumers built and ran"
}

# --- 1. a staging prefix ------------------------------------------------------------
stage=$work/stage
quiet cmake --install "$build" --prefix "$stage" || die "cmake --install"
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
soname=$(readelf -d "$stage/$libdir/libvorize.so" |
         sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = "libvorize.so.${version%%.*}" ] || die "SONAME is '$soname'"
[ -x "$stage/bin/vorize" ] || die "vorize was not installed"
check_version "$stage/bin/vorize"
consumers staged CMAKE_PREFIX_PATH="$stage" \
  PKG_CONFIG_PATH="$stage/$libdir/pkgconfig"

# --- 2. the Debian package ----------------------------------------------------------
quiet cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/deb" ||
  die "cpack -G DEB"
deb=$(ls "$work"/deb/vorize_*.deb)
if dpkg-query -W -f='${Status}' vorize 2>/dev/null | grep -q "ok installed"; then
  die "a vorize package is installed already; remove it first (dpkg --purge vorize)"
fi
quiet $sudo dpkg -i "$deb" || die "dpkg -i $(basename "$deb")"
installed=1
[ "$(command -v vorize)" = /usr/bin/vorize ] || die "vorize is not /usr/bin/vorize"
check_version vorize
consumers installed -u CMAKE_PREFIX_PATH -u PKG_CONFIG_PATH
quiet $sudo dpkg --purge vorize || die "dpkg --purge vorize"
installed=0
[ ! -e /usr/bin/vorize ] || die "dpkg --purge left /usr/bin/vorize"
say "$(basename "$deb"): installed, used and removed"
