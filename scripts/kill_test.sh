#!/usr/bin/env bash
# Kills a host of libvorize.so with SIGKILL at random moments inside
# DrvProcessEnd and checks that every store file is left whole (the file
# before the run or the one a completed save writes) and that no file but
# the stores and their fixed temporary files is left in the run directory.
#
#   scripts/kill_test.sh BUILD_DIR [KILLS] [SEED]
#
# The test command runs 300 kills (about half a minute). For a longer run:
#   scripts/kill_test.sh build/release 20000 7
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
kills=${2:-${VORIZE_KILLS:-300}}
seed=${3:-1}
"$dir"/tests/kill/vorize_kill_test --host "$dir"/tests/kill/vorize_kill_host \
  --ini tests/kill/pbx.ini --kills "$kills" --seed "$seed"
