#!/usr/bin/env python3
"""Writes the benchmark workload: a printout in bench/workload/layout.ini and
the 500-entry conversion table's source.

The printout repeats a cycle of 16 two-line raw records: outgoing calls (some
to numbers the table converts, some billed to the ORIG_EXT extension),
incoming calls printed stage by stage (offered, answered, ended), a call
longer than an hour printed in two segments, and orphans: offered stages and
first segments that never go on, as accumulate at a site that has run for a
while. Each orphan takes a key (trunk group and trunk) that no entry in the
store holds, so once the first few hundred records are through both stores
stay full at 100 entries and every orphan evicts the oldest one.

With --orphan-keys 1 every orphan reuses one key and replaces the one before
it: the same records, but the stores hold only one or two entries.

Usage:
  bench/workload/generate.py --records N --printout FILE [--table CSV]
                             [--orphan-keys K]
"""

import argparse
import sys

CYCLE = 16
TABLE_ENTRIES = 500


def table_prefixes():
    """500 distinct prefixes of 4 to 7 digits, and their extensions."""
    out = []
    for i in range(TABLE_ENTRIES):
        prefix = "0%d" % (1000 + i * 7)  # 01000, 01007, ...
        prefix = prefix[: 4 + i % 4]
        if prefix in (p for p, _ in out):
            prefix = "0%d" % (5000 + i)
        out.append((prefix, "CC%d" % i))
    return out


def clock(seconds):
    seconds %= 86400
    return "%02d:%02d:%02d" % (seconds // 3600, seconds // 60 % 60, seconds % 60)


def line1(direction, status, out_status, more, day, start, duration, service):
    return "%s %s %s %s 2025-01-%02d %s %s %-4s" % (
        direction, status, out_status, more, day, clock(start),
        clock(duration), service)


def line2(org, ter, orig_ext, group, trunk, pulses):
    return "  %-16s %-16s  %-6s %02d %03d %4d" % (
        org, ter, orig_ext, group, trunk, pulses)


def generate(records, out, orphan_keys, prefixes):
    write = out.write
    t = 8 * 3600  # start of the day's first call
    day = 6
    n = 0
    cycle = 0
    orphan = 0
    while n < records:
        seq = cycle % 100  # trunk of this cycle's staged and segmented calls
        ext = 200 + cycle % 90
        converted = prefixes[(cycle * 37) % len(prefixes)][0]
        stage_start = t + 5
        seg_start = t + 9
        rows = []

        def orphan_trunk():
            nonlocal orphan
            orphan += 1
            return 100 + orphan % orphan_keys if orphan_keys > 1 else 100

        # 0: outgoing, converted by the table
        rows.append((line1("O", "-", 0, 0, day, t, 95, "TEL"),
                     line2(ext, converted + "%05d" % (cycle % 100000), "",
                           1, seq, 2)))
        # 1: incoming, offered
        rows.append((line1("I", 1, "-", 0, day, stage_start, 0, "TEL"),
                     line2("0301%06d" % cycle, ext, "", 2, seq, 0)))
        # 2: outgoing, no prefix of the table
        rows.append((line1("O", "-", 0, 0, day, t + 20, 61, "TEL"),
                     line2(ext + 1, "09%08d" % cycle, "", 1, seq, 1)))
        # 3: orphan stage
        rows.append((line1("I", 1, "-", 0, day, t + 22, 0, "TEL"),
                     line2("0402%06d" % cycle, ext + 2, "", 5,
                           orphan_trunk(), 0)))
        # 4: outgoing, billed to the ORIG_EXT extension
        rows.append((line1("O", "-", 1, 0, day, t + 25, 312, "TEL"),
                     line2("ATT", "0611%06d" % cycle, ext + 3, 1, seq, 6)))
        # 5: incoming, answered
        rows.append((line1("I", 2, "-", 0, day, stage_start, 12, "TEL"),
                     line2("0301%06d" % cycle, ext, "", 2, seq, 0)))
        # 6: first segment of a call longer than an hour
        rows.append((line1("O", "-", 0, 1, day, seg_start, 3600, "TEL"),
                     line2(ext + 4, "0049891%06d" % cycle, "", 3, seq, 60)))
        # 7: orphan segment
        rows.append((line1("O", "-", 0, 1, day, t + 31, 3600, "FAX"),
                     line2(ext + 5, "0221%06d" % cycle, "", 6,
                           orphan_trunk(), 60)))
        # 8: incoming, ended
        rows.append((line1("I", 6, "-", 0, day, stage_start, 185, "TEL"),
                     line2("0301%06d" % cycle, ext, "", 2, seq, 0)))
        # 9: last segment
        rows.append((line1("O", "-", 0, 0, day, seg_start + 3600, 321, "TEL"),
                     line2(ext + 4, "0049891%06d" % cycle, "", 3, seq, 4)))
        # 10: outgoing, converted
        rows.append((line1("O", "-", 0, 0, day, t + 40, 1234, "DATA"),
                     line2(ext + 6, converted + "9", "", 1, seq, 20)))
        # 11: orphan stage
        rows.append((line1("I", 1, "-", 0, day, t + 42, 0, "TEL"),
                     line2("0403%06d" % cycle, ext + 7, "", 5,
                           orphan_trunk(), 0)))
        # 12: orphan segment
        rows.append((line1("O", "-", 0, 1, day, t + 44, 3600, "TEL"),
                     line2(ext + 8, "0222%06d" % cycle, "", 6,
                           orphan_trunk(), 60)))
        # 13: incoming, no stages (status 0)
        rows.append((line1("I", 0, "-", 0, day, t + 46, 77, "TEL"),
                     line2("0304%06d" % cycle, ext + 9, "", 4, seq, 0)))
        # 14: outgoing, no prefix
        rows.append((line1("O", "-", 0, 0, day, t + 48, 5, "TEL"),
                     line2(ext + 10, "0800%06d" % cycle, "", 1, seq, 1)))
        # 15: outgoing, billed to ORIG_EXT
        rows.append((line1("O", "-", 1, 0, day, t + 50, 44, "FAX"),
                     line2("ATT", "0612%06d" % cycle, ext + 11, 1, seq, 1)))

        for first, second in rows[: records - n]:
            write(first)
            write("\n")
            write(second)
            write("\n")
        n += min(len(rows), records - n)
        cycle += 1
        t += 60
        if t >= 86400 - 2 * 3600:  # keep segments within the day
            t = 8 * 3600
            day = day % 28 + 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--records", type=int, required=True)
    parser.add_argument("--printout", required=True)
    parser.add_argument("--table", help="write the conversion table's CSV here")
    parser.add_argument("--orphan-keys", type=int, default=900,
                        help="distinct keys of orphans (default 900; 1 keeps "
                             "the stores nearly empty)")
    args = parser.parse_args()
    if args.orphan_keys < 1 or args.orphan_keys > 900:
        sys.exit("generate.py: --orphan-keys must be 1 to 900")
    prefixes = table_prefixes()
    if args.table:
        with open(args.table, "w") as f:
            f.write("prefix,extension\n")
            for prefix, ext in prefixes:
                f.write("%s,%s\n" % (prefix, ext))
    with open(args.printout, "w", buffering=1 << 20) as f:
        generate(args.records, f, args.orphan_keys, prefixes)


if __name__ == "__main__":
    main()
