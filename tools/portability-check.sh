#!/usr/bin/env bash
# Builds the headless game with em++ as well, runs fixture scripts natively and under node, and
# requires the state dumps to be byte-identical; a faulty scene and a component that throws must
# end the same way in both builds (same status, same error).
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
    (cd "$folder" && "$@" --headless --test-types --assets "$assets" --scene "$scene" --seed 3 \
        --ticks 240 --prefs prefs.json --input "$script" --dump final.json 2>/dev/null)
}
# faulty FOLDER SCENE COMMAND...: a run that may fail; keeps its exit status and its errors.
faulty() {
    local folder="$work/$1" scene="$2"
    shift 2
    mkdir -p "$folder"
    local status=0
    (cd "$folder" && "$@" --headless --test-types --assets "$fixtures/assets" --scene "$scene" \
        --ticks 10 --prefs prefs.json --dump final.json 2>stderr.txt) || status=$?
    echo "$status" >"$folder/status"
    # The error lines without their clock stamps, and with the builds' own paths made equal.
    grep -i "error" "$folder/stderr.txt" | sed -e 's/^\[[^]]*\] *//' >"$folder/errors" || true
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
    run "fixture-$build" Fixture "$fixtures/scripts/fixture.txt" "$fixtures/assets" "${cmd[@]}" \
        --test-types
    run "gameplay-$build" GamePlay "$fixtures/scripts/gameplay.txt" "$root/assets" "${cmd[@]}"
    run "startscreen-$build" StartScreen "$fixtures/scripts/startscreen.txt" "$root/assets" \
        "${cmd[@]}"
    faulty "misspelled-$build" Misspelled "${cmd[@]}"
    faulty "breaking-$build" Breaking "${cmd[@]}"
done
compare fixture final.json fixture-mid.json
compare gameplay final.json
compare startscreen final.json
expect() {  # expect CASE STATUS: both builds ended with STATUS and logged the same errors
    local name="$1" want="$2"
    for build in native node; do
        local got
        got="$(cat "$work/$name-$build/status")"
        if [ "$got" != "$want" ]; then
            echo "portability check: $name: the $build build exited with $got, not $want" >&2
            cat "$work/$name-$build/stderr.txt" >&2
            exit 1
        fi
        if ! [ -s "$work/$name-$build/errors" ]; then
            echo "portability check: $name: the $build build logged no error" >&2
            exit 1
        fi
    done
    compare "$name" errors
}
expect misspelled 1
expect breaking 0
compare breaking final.json
# A fight kept by one build is the same bytes as the other's, and replays and verifies in the
# other build to the same dump and the same line.
for build in native node; do
    if [ "$build" = native ]; then cmd=("$native"); else cmd=(node "$web_build/app/zorvi.js"); fi
    folder="$work/fight-$build"
    mkdir -p "$folder"
    (cd "$folder" && "${cmd[@]}" --headless --scene GamePlay --seed 1 --prefs prefs.json \
        --input "$fixtures/scripts/fight.txt" 2>/dev/null)
    if ! cp "$folder/replays/fight-000001.zorvi-replay" "$folder/kept.zorvi-replay"; then
        echo "portability check: the $build build kept no replay of the fight" >&2
        exit 1
    fi
done
compare fight kept.zorvi-replay
for build in native node; do
    if [ "$build" = native ]; then
        cmd=("$native") other=node
    else
        cmd=(node "$web_build/app/zorvi.js") other=native
    fi
    kept="$work/fight-$other/kept.zorvi-replay"
    (cd "$work/fight-$build" && "${cmd[@]}" --headless --replay "$kept" --dump replayed.json \
        2>/dev/null && "${cmd[@]}" --verify "$kept" >verify.txt 2>/dev/null)
done
compare fight replayed.json verify.txt
echo "portability check: native and node dumps are identical (fixture, play and title scenes);"
echo "portability check: a fight kept by either build is the same file and replays alike in both;"
echo "portability check: a faulty scene and a failing component end alike in both builds"
