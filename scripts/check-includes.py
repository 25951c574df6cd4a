#!/usr/bin/env python3
"""Checks the tree's include rules: a lower layer never includes a higher one,
no two units (a header with its source file) reach each other through
their includes, in any folder, and the front doors never reach past the
session into its workers. Prints every breach and exits 1 when any."""

import os
import re
import sys

SOURCE_FOLDERS = ("text", "http", "download", "app", "skin_engine", "demo")
# Lower numbers sit lower; a unit may include only its own layer or lower ones.
LAYERS = (
    ("text/", 0),
    ("skin_engine/", 0),
    ("http/", 1),
    ("download/", 2),
    ("app/core/", 3),
    ("app/collection/", 4),
    ("app/settings/", 4),
    ("app/startup/", 4),
    ("app/cli/", 5),
    ("app/window/", 5),
    ("demo/", 6),
)
# The front doors drive the session; the workers behind it are its own.
SEALED = (("app/core/workers/", ("app/cli/", "app/window/")),)
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(unit):
    for prefix, layer in LAYERS:
        if unit.startswith(prefix):
            return layer
    return None


def read_units(root):
    """Maps each unit ("app/cli/run_output") to the units it includes."""
    units = {}
    for folder in SOURCE_FOLDERS:
        for path, _, names in os.walk(os.path.join(root, folder)):
            for name in names:
                if not name.endswith((".h", ".cpp")):
                    continue
                file = os.path.join(path, name)
                unit = os.path.splitext(os.path.relpath(file, root))[0]
                targets = units.setdefault(unit, set())
                with open(file, encoding="utf-8", errors="replace") as source:
                    for line in source:
                        match = INCLUDE.match(line)
                        if match:
                            target = os.path.splitext(match.group(1))[0]
                            if target != unit:
                                targets.add(target)
    return units


def circles(units):
    """The strongly connected groups of more than one unit (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(unit):
        # An explicit stack: the tree is deep enough to matter for recursion.
        work = [(unit, iter(sorted(units.get(unit, ()))))]
        index[unit] = low[unit] = counter[0]
        counter[0] += 1
        stack.append(unit)
        on_stack.add(unit)
        while work:
            current, targets = work[-1]
            advanced = False
            for target in targets:
                if target not in units:
                    continue
                if target not in index:
                    index[target] = low[target] = counter[0]
                    counter[0] += 1
                    stack.append(target)
                    on_stack.add(target)
                    work.append((target, iter(sorted(units[target]))))
                    advanced = True
                    break
                if target in on_stack:
                    low[current] = min(low[current], index[target])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[current])
            if low[current] == index[current]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == current:
                        break
                if len(group) > 1:
                    found.append(sorted(group))

    for unit in sorted(units):
        if unit not in index:
            visit(unit)
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else "."
    units = read_units(root)
    breaches = []
    for group in circles(units):
        breaches.append("circle: " + " <-> ".join(group))
    for unit, targets in sorted(units.items()):
        for target in sorted(targets):
            own, theirs = layer_of(unit), layer_of(target)
            if target in units and own is not None and theirs is not None and theirs > own:
                breaches.append(f"upward: {unit} includes {target}")
            for sealed, outsiders in SEALED:
                if target.startswith(sealed) and unit.startswith(outsiders):
                    breaches.append(f"sealed: {unit} includes {target}")
    for breach in breaches:
        print(breach)
    print(f"{len(units)} units read, {len(breaches)} breaches")
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main())
