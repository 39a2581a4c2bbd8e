#!/usr/bin/env bash
# Game code reaches the engine one way, through platform/GameApi.h: fails with the file and line
# of any other platform/ header included from a game folder.
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root"
hits=$(grep -rnE '#include "platform/' input player camera enemies combat audio screens demo game presentation \
    --include='*.h' --include='*.cpp' 2>/dev/null | grep -v '"platform/GameApi.h"' || true)
if [ -n "$hits" ]; then
    echo "game code must include platform/GameApi.h only:" >&2
    echo "$hits" >&2
    exit 1
fi
