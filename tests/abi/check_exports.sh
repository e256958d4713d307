#!/bin/sh
# The shared library exports the entry points of the export list and nothing
# else.
#   check_exports.sh LIBRARY EXPORT_LIST
set -eu
lib=$1
list=$2
got=$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TtWwDdBbRrVvi]$/ {print $3}' | sort)
want=$(awk '!/^[[:space:]]*(#|$)/ {print $1}' "$list" | sort)
if [ "$got" != "$want" ]; then
  echo "exported symbols differ from the entry points of $list:"
  echo "$got"
  exit 1
fi
