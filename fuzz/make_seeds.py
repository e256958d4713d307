#!/usr/bin/env python3
"""Writes the generated seeds of the fuzz targets into fuzz/corpus/.

The driver seeds fill both stores past their 100 entries, start from store
files and tables that are whole, full or damaged, misuse the entry points,
vary the run directory and make the platform fail a save. The image seeds
are store and table files, whole and damaged. Run it again after a change
of the layouts; the hand-written seeds beside them stay as they are.
"""
import os
import struct

ROOT = os.path.dirname(os.path.abspath(__file__))
INI = open(os.path.join(ROOT, "..", "tests", "kill", "pbx.ini")).read()
INI = "".join(l + "\n" for l in INI.splitlines() if not l.startswith(";"))

SV, OF, TABLE = 211, 241, 26


def text(s, cap):
    b = s.encode()
    return bytes([len(b)]) + b + bytes(cap - len(b))


def record(group, trunk, minute, second=0, duration=0):
    """A 184-byte call record with its key and start."""
    r = bytearray(184)
    r[18:25] = text(group, 6)
    r[25:32] = text(trunk, 6)
    r[32:34] = struct.pack("<H", minute)
    r[34] = second
    r[35:39] = struct.pack("<i", duration)
    return bytes(r)


def sv_entry(i):
    return text("1", 1) + text("0301234567", 24) + record("01", "%03d" % i, 600)


def of_entry(i):
    return (text("0301234567", 24) + text("2101", 24) + text("150324", 6) +
            record("50", "%03d" % i, 540, 0, 30))


def image(size, count, entries, header_size=None):
    head = struct.pack("<ii", count, size if header_size is None else header_size)
    return head + bytes(size - 8) + b"".join(entries)


def table(rows, count=None):
    head = struct.pack("<h", len(rows) if count is None else count)
    out = head + bytes(TABLE - 2)
    for key, value, key_len in rows:
        out += bytes([key_len]) + key.ljust(16).encode()[:16]
        out += text(value, 8)
    return out


def sv_line(trunk="###", minute="10:00:00"):
    return "01 %s 0301234567   2101         15.03.24 %s 00:00:00      0 1 0 I" % (
        trunk, minute)


def of_line(trunk="###", start="09:00:00"):
    return "50 %s 0301234567   2101         15.03.24 %s 00:00:30      1 0 0  " % (
        trunk, start)


def write(name, data):
    path = os.path.join(ROOT, "corpus", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())


def driver_seeds():
    fill = ["%%start", "%%repeat 150", "%%records", sv_line(), "%%repeat 150",
            "%%records", of_line(), "%%end"]
    write("driver/gen_full_stores.txt", INI + "\n".join(fill + [
        # The next run loads two full stores, pushes more out, then
        # continues some of the held calls.
        "%%start", "%%repeat 60", "%%records", sv_line("2##", "10:30:00"),
        "%%records", sv_line("120", "10:00:05"), "", of_line("130", "09:00:30"),
        "%%end", "%%run dummy", of_line("140", "09:00:30"), "%%run"]) + "\n")

    full_sv = image(SV, 100, [sv_entry(i) for i in range(100)])
    full_of = image(OF, 100, [of_entry(i) for i in range(100)])
    files = [
        ("PROC.SV", full_sv), ("PROC.OF", full_of),
        ("TRUVCNVT.INT", table([("0301", "2101", 16), ("03", "77", 4)])),
    ]
    body = INI
    for name, data in files:
        body = body.encode() if isinstance(body, str) else body
        body += b"%%file " + name.encode() + b"\n" + data + b"\n"
    body += ("%%run\n" + sv_line("200") + "\n\n" + of_line("001", "09:00:30") +
             "\n").encode()
    write("driver/gen_full_files.txt", body)

    damaged = [
        ("PROC.SV", image(SV, 150, [sv_entry(i) for i in range(3)])),  # count
        ("PROC.OF", image(OF, 2, [of_entry(1), of_entry(2)], SV)),  # size field
        ("TRUVCNVT.INT", table([("0301", "2101", 20), ("03", "77", 16)], 700)),
        ("PROC.SV.tmp", full_sv[:5000]),  # a save killed part-way
        ("sub/PROC.SV", image(SV, -4, [])),  # negative count
        ("sub/PROC.OF", image(OF, 3, [of_entry(1)])[:-17]),  # cut short
    ]
    body = INI.encode()
    for name, data in damaged:
        body += b"%%file " + name.encode() + b"\n" + data + b"\n"
    body += ("%%run\n" + sv_line("001") + "\n%%dir sub/\n%%run\n" +
             of_line("001") + "\n").encode()
    write("driver/gen_damaged_files.txt", body)

    write("driver/gen_misuse.txt", INI + "\n".join([
        "%%end", "%%records", sv_line("001"), "%%use 0", "%%records",
        sv_line("002"), "%%use -1", "%%records", sv_line("003"), "%%use 11",
        "%%records", sv_line("004"), "%%use 1", "%%start", "%%start",
        "%%handle", "%%records", sv_line("005"), "%%close", "%%records",
        sv_line("006"), "%%null", "%%use 1", "%%lie 5", "%%records",
        sv_line("007"), "%%lie -3", "%%records", sv_line("008"), "%%end",
        "%%end", "%%init", "%%reenter", "%%run dummy", sv_line("009"),
        "%%start", "%%sink", "%%end"]) + "\n")

    write("driver/gen_dirs.txt", INI + "\n".join([
        "%%dir dummy", "%%run", sv_line("001"), "%%dir missing/folder/",
        "%%run", sv_line("002"), "%%dir " + "d" * 120 + "/", "%%run",
        sv_line("003"), "%%mkdir sub/", "%%dir sub/", "%%run", sv_line("004"),
        "%%dir", "%%run", sv_line("005")]) + "\n")

    runs = []
    for fault in ["write 1", "write 2 100", "sync 1", "sync 2", "close 1",
                  "rename 1", "rename 2", "inuse 3", "inuse 9", "open 1 2",
                  "open 2 32", "open 3 33"]:
        runs += ["%%fail " + fault, "%%run", sv_line("0" + str(len(runs) % 90)),
                 "", of_line("1" + str(len(runs) % 90))]
    write("driver/gen_failures.txt", INI + "\n".join(runs) + "\n")


def image_seeds():
    # Byte 0 of a store seed: bit 0 picks PROC.OF, bit 7 a small capacity.
    write("store_image/sv_full", b"\x00" + image(SV, 100,
                                                 [sv_entry(i) for i in range(100)]))
    write("store_image/of_full", b"\x01" + image(OF, 100,
                                                 [of_entry(i) for i in range(100)]))
    write("store_image/sv_count_high", b"\x00" + image(SV, 7, [sv_entry(1)]))
    write("store_image/of_small_capacity",
          b"\x85" + image(OF, 3, [of_entry(i) for i in range(3)]))
    write("store_image/of_wrong_size", b"\x01" + image(OF, 1, [of_entry(1)], SV))
    write("table_image/whole", table([("0301", "2101", 16), ("0044", "300", 16),
                                      ("03", "77", 4)]))
    write("table_image/damaged", table([("0301", "2101", 40), ("", "1", 0)], 600))
    write("table_image/full", table([("%04d" % i, "%d" % i, 16)
                                     for i in range(500)]))
    write("profile/pbx.ini", open(os.path.join(ROOT, "..", "tests", "kill",
                                               "pbx.ini")).read())
    write("profile/corners.ini",
          " \t[ s \t]\r\n \t k \t= \t v  x \t\r\n;c=1\r\n#h=3\r\nk=a=b\r\n"
          "[]\rk=v\r[a]b]\nq='\"x\"'\nq2=\"x'\n[s\nz\n" "[L]\nk=" + "x" * 2100 + "\n")


def pattern_seeds():
    """Raw records for the layouts of pattern_layout_fuzz.cc: byte 0 picks
    the layout (bits 0-2), a header line first (bit 7) or a notation to
    compile (bit 6, its kind in bits 4-5); lines follow, split at "\n"."""
    seeds = {
        "page_header": (0x80, ["*** DATE 15.03.2024 TG 7 PAGE 1 ***",
                               "09:12:05 EXT 201 DIAL 030-1234-567 S=161 TRK 5 UNITS 2"]),
        "page_no_header": (0, ["10:01:00 EXT 2031 DIAL 0044 1234 S=1840 TRK 12 UNITS 31"]),
        "page_unmatched": (0, ["08:00:00 EXT 206 0301234567 S=12 TRK 5"]),
        "csv_out": (1, ['2024-03-15,09:12:05,2\'41",O,201,0301234567,1,5,0.24,77']),
        "csv_in": (1, ["2024-3-7,23:59:59,125'30\",in,202,,,,,"]),
        "csv_bad_direction": (1, ["2024-03-15,09:12:05,0'01\",X,201,1,,,,"]),
        "codes_out": (2, ["2 15/03/2024 9:12a   00:02:41 05  201    0301234567"]),
        "codes_in": (2, ["1 15/03/2024 12:15P   00:00:35 03  0401555123    202"]),
        "codes_unknown": (2, ["9 15/3/2024 9:12 00:02:41 05 201 0301234567"]),
        "three_lines": (3, ["AB 1P 24-03-15 10:30:05p", "12/034 201 -> 0301 234",
                            "FAX BILL 299 100:02:41"]),
        "three_lines_short": (3, ["A  24-03-15 10", "/ 201 -> ", "7:00:00"]),
        "rec_any": (3, ["REC 201|03\n01|1:2:3|9p|24-03-15"]),
        "any_bytes": (0x84, ["H15.03.24 ACC", "2403151\x0112:30\x0161\x01201\x010301"
                             "\x013.50\x012\x01TEL"]),
        "any_start": (4, ["7h05m09", "x"]),
        "notation_date": (0x40, ["[DD.]MM.YYYY", "15.03.2024", "3.2024"]),
        "notation_time": (0x50, ["H[:MM][:SS] AP", "9 pm", "12:05:00 AM"]),
        "notation_duration": (0x60, ["HHHH\\hMM", "123456h05"]),
    }
    for name, (selector, lines) in seeds.items():
        write("pattern_layout/" + name, bytes([selector]) +
              "\n".join(lines).encode("latin-1"))


if __name__ == "__main__":
    driver_seeds()
    image_seeds()
    pattern_seeds()
