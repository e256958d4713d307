#!/bin/sh
# The shared library exports the eight Drv* entry points and nothing else.
set -eu
lib=$1
got=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TtWwDdBbRrVvi]$/ {print $3}' | sort)
want=$(printf '%s\n' DrvGetHandle DrvInitDriver DrvLastError DrvProcessClose \
       DrvProcessEnd DrvProcessLine DrvProcessStart DrvProcessVer | sort)
if [ "$got" != "$want" ]; then
  echo "exported symbols differ from the eight entry points:"
  echo "$got"
  exit 1
fi
echo "8 exports, as expected"
