# The baseline that `vorize run` is measured against: cuts the fields of the
# benchmark layout (bench/workload/layout.ini) out of a printout of two-line
# raw records and prints them comma-separated, one row per raw record. It
# checks, joins and converts nothing.
#
# Usage: awk -f bench/workload/cut_fields.awk PRINTOUT > /dev/null
NR % 2 == 1 { first = $0; next }
{
  print substr(first, 1, 1) "," substr(first, 3, 1) "," substr(first, 5, 1) \
    "," substr(first, 7, 1) "," substr(first, 11, 2) "," substr(first, 14, 2) \
    "," substr(first, 17, 2) "," substr(first, 20, 2) "," substr(first, 23, 2) \
    "," substr(first, 26, 2) "," substr(first, 29, 2) "," substr(first, 32, 2) \
    "," substr(first, 35, 2) "," substr(first, 38, 4) "," substr($0, 3, 16) \
    "," substr($0, 20, 16) "," substr($0, 38, 6) "," substr($0, 45, 2) \
    "," substr($0, 48, 3) "," substr($0, 52, 4)
}
