#!/usr/bin/env python3
"""Holds the #include lines to the layers of the core.

The folders of src/ form layers that only look down:
    platform -> util -> config -> store -> parse -> driver
A file may include headers of its own folder and of folders below it, and
the public header vorize/vorize.h. tools/ (the command and the host helper)
sits on top: neither src/ nor include/ includes it; tools/ itself and the
tests, benchmarks and fuzz targets (hosts of ours) may.

The layer graph of CMakeLists.txt (the USES of each vorize_layer call) must
name exactly the folders each folder's files include: every edge and
nothing else.

The platform is injected: util, config, store and parse take a
platform::Platform& from their caller and never reach for the installed one
through platform::Current() or platform::Native(). Only the driver (which
hands it down) and the platform itself look it up.

Usage: check_includes.py <source root>
"""

import pathlib
import re
import sys

LAYERS = ["platform", "util", "config", "store", "parse", "driver"]
PUBLIC_HEADER = "vorize/vorize.h"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCE_SUFFIXES = {".h", ".cc", ".c"}
# Layers that are handed the platform and must not look it up themselves.
INJECTED_LAYERS = ["util", "config", "store", "parse"]
PLATFORM_LOOKUP = re.compile(
    r"\bplatform\s*::\s*(Current|Native)\b\s*\(|"
    r"\busing\s+(?:\w+\s*::\s*)*platform\s*::\s*(Current|Native)\b")


def includes(path):
    return INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace"))


def sources(folder):
    return sorted(p for p in folder.rglob("*")
                  if p.is_file() and p.suffix in SOURCE_SUFFIXES)


def tool_folders(root):
    return {p.name for p in (root / "tools").iterdir() if p.is_dir()}


def is_tool_include(name, tools):
    return name != PUBLIC_HEADER and name.split("/")[0] in tools


def check_src(root, problems):
    """Returns the cross-folder edges of src/, checking their direction."""
    edges = {layer: set() for layer in LAYERS}
    for path in sources(root / "src"):
        rel = path.relative_to(root)
        layer = rel.parts[1]
        if layer not in LAYERS:
            problems.append(f"{rel}: folder {layer} is no layer")
            continue
        rank = LAYERS.index(layer)
        for name in includes(path):
            if name == PUBLIC_HEADER:
                continue
            used = name.split("/")[0]
            if "/" not in name or used not in LAYERS:
                problems.append(f"{rel}: includes {name}, outside the layers")
            elif LAYERS.index(used) > rank:
                problems.append(f"{rel}: includes {name}, a layer above")
            elif used != layer:
                edges[layer].add(used)
    return edges


def code_lines(path):
    """(number, text) of each line, comments dropped: whole comment lines
    (//, /* and the * lines of a block) and the // tail of a code line."""
    text = path.read_text(encoding="utf-8", errors="replace")
    for number, line in enumerate(text.splitlines(), 1):
        stripped = line.lstrip()
        if stripped.startswith(("//", "/*", "*")):
            continue
        yield number, line.split("//", 1)[0]


def check_platform_lookups(root, problems):
    """The injected layers use the platform they are given."""
    for layer in INJECTED_LAYERS:
        for path in sources(root / "src" / layer):
            for number, line in code_lines(path):
                found = PLATFORM_LOOKUP.search(line)
                if found:
                    name = found.group(1) or found.group(2)
                    problems.append(
                        f"{path.relative_to(root)}:{number}: looks up the "
                        f"platform through platform::{name}(); src/{layer} "
                        f"takes a platform::Platform& from its caller (the "
                        f"driver hands it down)")


def declared_edges(root, problems):
    text = (root / "CMakeLists.txt").read_text(encoding="utf-8")
    declared = {}
    for call in re.finditer(r"vorize_layer\(\s*(\w+)([^)]*)\)", text):
        name, args = call.group(1), call.group(2).split()
        uses = args[args.index("USES") + 1:] if "USES" in args else []
        declared[name] = set(uses)
    if set(declared) != set(LAYERS):
        problems.append(f"CMakeLists.txt: vorize_layer calls for "
                        f"{sorted(declared)}, the layers are {LAYERS}")
    return declared


def check_tools_users(root, problems):
    tools = tool_folders(root)
    for top in ("include",):  # src/ is held to the layers above
        for path in sources(root / top):
            for name in includes(path):
                if is_tool_include(name, tools):
                    problems.append(f"{path.relative_to(root)}: includes "
                                    f"{name} of tools/")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = pathlib.Path(sys.argv[1])
    problems = []
    edges = check_src(root, problems)
    declared = declared_edges(root, problems)
    for layer in LAYERS:
        have = declared.get(layer, set())
        for used in sorted(have - edges[layer]):
            problems.append(f"CMakeLists.txt: {layer} USES {used}, "
                            f"which no file of src/{layer} includes")
        for used in sorted(edges[layer] - have):
            problems.append(f"CMakeLists.txt: {layer} does not state USES "
                            f"{used}, which src/{layer} includes")
    check_tools_users(root, problems)
    check_platform_lookups(root, problems)
    for line in problems:
        print(line)
    if problems:
        sys.exit(1)


if __name__ == "__main__":
    main()
