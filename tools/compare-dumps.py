#!/usr/bin/env python3
"""Compares the reference state dumps of a commit with those in the worktree, leaving out the
fields a change meant to alter, and says whether anything else differs.
  tools/compare-dumps.py [--base REV] [--drop KEY]... [--same OLD=NEW]...
--drop KEY leaves out every field named KEY; --same OLD=NEW counts the string OLD in the old dumps
as NEW (a renamed clip, say). Exits 1 when anything else differs."""

import argparse
import json
import subprocess
import sys
from pathlib import Path


def strip(value, drop, same):
    if isinstance(value, dict):
        return {k: strip(v, drop, same) for k, v in value.items() if k not in drop}
    if isinstance(value, list):
        return [strip(v, drop, same) for v in value]
    if isinstance(value, str):
        return same.get(value, value)
    return value


def first_difference(a, b, path="$"):
    if type(a) is not type(b):
        return path
    if isinstance(a, dict):
        for k in sorted(set(a) | set(b)):
            if k not in a or k not in b:
                return f"{path}.{k}"
            d = first_difference(a[k], b[k], f"{path}.{k}")
            if d:
                return d
        return None
    if isinstance(a, list):
        if len(a) != len(b):
            return f"{path} (length {len(a)} against {len(b)})"
        for i, (x, y) in enumerate(zip(a, b)):
            d = first_difference(x, y, f"{path}[{i}]")
            if d:
                return d
        return None
    return None if a == b else path


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--base", default="HEAD")
    parser.add_argument("--drop", action="append", default=[])
    parser.add_argument("--same", action="append", default=[])
    args = parser.parse_args()
    root = Path(__file__).resolve().parent.parent
    same = dict(s.split("=", 1) for s in args.same)
    drop = set(args.drop)
    bad = 0
    for path in sorted((root / "tests/fixtures/dumps").iterdir()):
        rel = path.relative_to(root).as_posix()
        old = subprocess.run(["git", "-C", str(root), "show", f"{args.base}:{rel}"],
                             capture_output=True, text=True)
        if old.returncode != 0:
            print(f"{rel}: new")
            bad += 1
            continue
        if path.suffix == ".json":
            a = strip(json.loads(old.stdout), drop, {k: v for k, v in same.items()})
            b = strip(json.loads(path.read_text()), drop, {})
            d = first_difference(a, b)
        else:
            d = None if old.stdout == path.read_text() else "the text"
        print(f"{rel}: " + ("same" if d is None else f"differs at {d}"))
        bad += d is not None
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
