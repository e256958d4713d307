#!/usr/bin/env bash
# Installs what the build and the tests need, only what is missing.
# Usage: scripts/setup.sh [--windows]
set -euo pipefail

packages=(cmake ninja-build g++ clang libclang-rt-14-dev llvm libgtest-dev
          libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev
          libpcre2-dev pkg-config dpkg-dev python3)
windows=0
if [[ "${1:-}" == "--windows" ]]; then
  windows=1
  packages+=(g++-mingw-w64-i686 wine wine32)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done
# wine32 is an i386 package: its name carries the architecture.
if [[ $windows == 1 ]] && ! dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q "ok installed"; then
  missing+=(wine32:i386)
fi

if [[ ${#missing[@]} -gt 0 ]]; then
  echo "setup: installing ${missing[*]}" >&2
  sudo=""
  [[ $(id -u) == 0 ]] || sudo=sudo
  if [[ $windows == 1 ]] && ! dpkg --print-foreign-architectures | grep -q i386; then
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi
