#!/usr/bin/env bash
# Game code reaches the engine one way, through platform/GameApi.h: a game folder includes from
# platform/ only that header and the component headers it names. Any spelling counts: angle
# brackets, spaces after '#', a relative path ("../platform/core/Engine.h"), an include through
# a macro. Fails with the file and line of each other include of platform/.
#   tools/check-game-includes.sh [ROOT]
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
tools="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
PYTHONPATH="$tools" PYTHONDONTWRITEBYTECODE=1 python3 - "$root" <<'PY'
import os, re, sys

from game_sources import INCLUDE as include, source_lines, target_of

root = os.path.realpath(sys.argv[1])
folders = ["input", "player", "camera", "enemies", "combat", "audio", "screens", "demo", "game",
           "presentation"]
game_api = "platform/GameApi.h"

# Anything else after '#include' (a macro naming the header) cannot be checked, so it is refused.
unchecked = re.compile(r'^\s*#\s*include\s*[^\s<"]')


allowed = {game_api}
with open(os.path.join(root, game_api), errors="replace") as f:
    for text in f:
        m = include.match(text)
        if m:
            allowed.add(os.path.normpath(m.group(1)))

faults = []
for folder in folders:
    for dirpath, where, number, text in source_lines(root, folder):
        m = include.match(text)
        if not m:
            if unchecked.match(text):
                faults.append(f"{where}:{number}: {text.strip()} (an include through a macro "
                              f"cannot be checked)")
            continue
        target = target_of(root, dirpath, m.group(1))
        if target.split(os.sep, 1)[0] != "platform" or target in allowed:
            continue
        faults.append(f"{where}:{number}: includes {m.group(1)}")
if faults:
    print(f"game code includes from platform/ only {game_api} and the headers it names:",
          file=sys.stderr)
    print("\n".join(faults), file=sys.stderr)
    sys.exit(1)
PY
