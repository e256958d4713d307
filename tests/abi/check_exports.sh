#!/bin/sh
# The shared library exports the nine Drv* entry points and nothing else.
set -eu
lib=$1
got=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TtWwDdBbRrVvi]$/ {print $3}' | sort)
want=$(printf '%s\n' DrvGetHandle DrvInitDriver DrvLastError DrvProcessClose \
       DrvProcessEnd DrvProcessLine DrvProcessStart DrvProcessVer DrvSetEventSink | sort)
if [ "$got" != "$want" ]; then
  echo "exported symbols differ from the nine entry points:"
  echo "$got"
  exit 1
fi
echo "9 exports, as expected"
