#!/usr/bin/env python3
"""Holds the keys of section [pbx] to one list: the key table.

src/config/config_keys.cc is the one place that lists the keys the driver
reads; documentation, the command and the tests take them from it (the key
reference docs/keys.txt is the command's printout of it). This check fails
when another file of the repository names more than LIMIT of the keys: a
second list, which would go stale when the table changes. Files that only
use some keys (an INI file of a layout, a test of a few keys) stay below
the limit.

Usage: check_key_lists.py <source root>
"""

import pathlib
import re
import subprocess
import sys

TABLE = "src/config/config_keys.cc"
# Files that may name every key, each for a reason of its own.
EXEMPT = {
    # The key reference: the command's printout of the table, compared with
    # it by a test of the command.
    "docs/keys.txt",
    # Its fixture gives every key a value of its own, and the test fails
    # when a field is left unset: a key missing there cannot go unnoticed.
    "tests/config/driver_config_test.cc",
}
# An INI file of a layout names at most about two thirds of the keys.
LIMIT = 50


def table_keys(root):
    text = (root / TABLE).read_text(encoding="utf-8")
    keys = set(re.findall(r'\{"([A-Z][A-Z0-9_]+)",\s*Kind::', text))
    keys |= set(re.findall(r'ServiceCode<\d+>\("([A-Z][A-Z0-9_]+)"', text))
    size = re.search(r"std::size\(kKeys\) == (\d+)", text)
    if size is None or int(size.group(1)) != len(keys):
        sys.exit(f"{TABLE}: found {len(keys)} keys, the table says "
                 f"{size.group(1) if size else '?'}; update this check")
    return keys


def repository_files(root):
    listed = subprocess.run(["git", "-C", str(root), "ls-files", "-co",
                             "--exclude-standard"],
                            capture_output=True, text=True, check=True)
    return [name for name in listed.stdout.splitlines()
            if (root / name).is_file()]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = pathlib.Path(sys.argv[1])
    keys = table_keys(root)
    word = re.compile(r"(?<![A-Z0-9_])(" + "|".join(sorted(keys)) +
                      r")(?![A-Z0-9_])")
    problems = []
    for name in repository_files(root):
        if name == TABLE or name in EXEMPT:
            continue
        text = (root / name).read_text(encoding="utf-8", errors="replace")
        named = set(word.findall(text))
        if len(named) > LIMIT:
            problems.append(f"{name}: names {len(named)} of the {len(keys)} "
                            f"keys; take them from {TABLE}")
    for line in problems:
        print(line)
    if problems:
        sys.exit(1)


if __name__ == "__main__":
    main()
