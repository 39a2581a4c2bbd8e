#!/usr/bin/env bash
# Builds the headless game with em++ as well, runs one fixture script natively and under node,
# and requires the two state dumps to be byte-identical.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# ./zorvi test names the native build it made; by hand the release preset's is used.
native="${ZORVI_NATIVE:-$root/build/release/app/zorvi}"
web_build="$root/build/wasm-node"
export NODE_PATH=/usr/share/nodejs

emcmake cmake -S "$root" -B "$web_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DZORVI_NODE_BUILD=ON >/dev/null
cmake --build "$web_build" --target zorvi -j "${ZORVI_JOBS:-$(nproc)}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# run FOLDER SCENE SCRIPT ASSETS COMMAND...: in its own folder, so the script's dumps land there.
run() {
    local folder="$work/$1" scene="$2" script="$3" assets="$4"
    shift 4
    mkdir -p "$folder"
    (cd "$folder" && "$@" --headless --assets "$assets" --scene "$scene" --seed 3 --ticks 240 \
        --prefs prefs.json --input "$script" --dump final.json 2>/dev/null)
}
compare() {  # compare CASE FILES...
    local name="$1"
    shift
    for f in "$@"; do
        if ! cmp -s "$work/$name-native/$f" "$work/$name-node/$f"; then
            echo "portability check: $name: $f differs between the native and the node builds" >&2
            diff <(head -c 4000 "$work/$name-native/$f") <(head -c 4000 "$work/$name-node/$f") >&2 || true
            exit 1
        fi
    done
}
fixtures="$root/tests/fixtures"
for build in native node; do
    if [ "$build" = native ]; then cmd=("$native"); else cmd=(node "$web_build/app/zorvi.js"); fi
    run "fixture-$build" Fixture "$fixtures/scripts/fixture.txt" "$fixtures/assets" "${cmd[@]}"
    run "gameplay-$build" GamePlay "$fixtures/scripts/gameplay.txt" "$root/assets" "${cmd[@]}"
done
compare fixture final.json fixture-mid.json
compare gameplay final.json
echo "portability check: native and node dumps are identical (fixture scene and play scene)"
