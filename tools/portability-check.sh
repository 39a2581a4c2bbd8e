#!/usr/bin/env bash
# Builds the headless game with em++ as well, runs one fixture script natively and under node,
# and requires the two state dumps to be byte-identical.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
native="$root/build/release/app/zorvi"
web_build="$root/build/wasm-node"
export NODE_PATH=/usr/share/nodejs

emcmake cmake -S "$root" -B "$web_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DZORVI_NODE_BUILD=ON >/dev/null
cmake --build "$web_build" --target zorvi -j "$(nproc)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
run() {  # run NAME COMMAND...: in its own folder so the script's relative dumps land there
    mkdir -p "$work/$1"
    local name="$1"
    shift
    (cd "$work/$name" && "$@" --headless --assets "$root/tests/fixtures/assets" --scene Fixture \
        --seed 3 --ticks 80 --input "$root/tests/fixtures/scripts/fixture.txt" --dump final.json \
        2>/dev/null)
}
run native "$native"
run node node "$web_build/app/zorvi.js"
for f in final.json fixture-mid.json; do
    if ! cmp -s "$work/native/$f" "$work/node/$f"; then
        echo "portability check: $f differs between the native and the node builds" >&2
        diff <(head -c 4000 "$work/native/$f") <(head -c 4000 "$work/node/$f") >&2 || true
        exit 1
    fi
done
echo "portability check: native and node dumps are identical"
