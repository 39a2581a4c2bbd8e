#!/usr/bin/env bash
# A game folder includes headers only from the game folders its library links (and from game/,
# which every one shares): the links have no cycle (the configure step checks that), and so the
# includes have none either. Any spelling counts: angle brackets, spaces after '#', a relative
# path. Fails with the file and line of each include that reaches past the folder's links.
#   tools/check-game-layers.sh BUILD_FOLDER [ROOT]
set -euo pipefail
build="$1"
root="${2:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
tools="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
PYTHONPATH="$tools" PYTHONDONTWRITEBYTECODE=1 python3 - "$build/game-layers.txt" "$root" <<'PY'
import os, sys

from game_sources import INCLUDE as include, source_lines, target_of

layers_file, root = sys.argv[1], os.path.realpath(sys.argv[2])
allowed = {}
with open(layers_file) as f:
    for line in f:
        line = line.split("#", 1)[0].strip()
        if line:
            folder, _, links = line.partition(":")
            allowed[folder.strip()] = set(links.split())
if not allowed:
    sys.exit(f"check-game-layers: {layers_file} lists no game folder")

faults = []
for folder in sorted(allowed):
    for dirpath, where, number, text in source_lines(root, folder):
        m = include.match(text)
        if not m:
            continue
        target = target_of(root, dirpath, m.group(1))
        top = target.split("/", 1)[0]
        if "/" not in target or top in (folder, "game", "platform"):
            continue
        if top in allowed:
            if top in allowed[folder]:
                continue
            faults.append(f"{where}:{number}: includes {m.group(1)}, but {folder}/ does not "
                          f"link {top}/ (it links: "
                          f"{' '.join(sorted(allowed[folder])) or 'no game folder'})")
        elif os.path.isdir(os.path.join(root, top)):
            # The hosts, tools and tests link the game, never the other way.
            faults.append(f"{where}:{number}: includes {m.group(1)}, but game code includes "
                          f"nothing from {top}/")
if faults:
    print("check-game-layers: game folders include only what they link:", file=sys.stderr)
    print("\n".join(faults), file=sys.stderr)
    sys.exit(1)
print(f"check-game-layers: {len(allowed)} game folders include only what they link")
PY
