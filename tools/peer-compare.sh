#!/usr/bin/env bash
# Zorvi beside Godot 3.2.3, the engine a small studio would pick instead, on this machine and in
# turns, so that both see the same load (a shared machine moves wall time by two times from
# minute to minute: only figures of one run make a ratio). Never part of the suite.
#   tools/peer-compare.sh [--rounds N] [--build DIR] [--also GAME]
# Needs Debian's godot3 and godot3-server, Xvfb, and the peer projects (ZORVI_PEERS, by default
# /work/shared/peers/godot3: bullets/ and empty3d/). Prints, for each workload, the median of the
# rounds for both and the ratio:
# - a play tick with 1,000 and with 10,000 bullets (Zorvi's zorvi_play_tick_bench, median of its
#   play ticks; the peer's bullets project, its whole physics tick);
# - the windowed title, from the process's start to its first frame and out, under Xvfb with
#   OpenAL's null output (the peer's empty3d project, -q), and its peak resident memory;
# - the same headless (Zorvi --headless; the peer's server build).
# --also GAME starts another build of the game (an older commit's app/zorvi) in the same turns,
# for start-up before and after a change.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds=3
build="$here/build/test"
also=""
while [ $# -gt 0 ]; do
    case "$1" in
        --rounds) rounds="$2"; shift 2 ;;
        --build) build="$2"; shift 2 ;;
        --also) also="$2"; shift 2 ;;
        *) echo "usage: tools/peer-compare.sh [--rounds N] [--build DIR] [--also GAME]" >&2
           exit 2 ;;
    esac
done
peers="${ZORVI_PEERS:-/work/shared/peers/godot3}"
for tool in godot3 godot3-server Xvfb python3; do
    command -v "$tool" >/dev/null || { echo "peer-compare: $tool is missing" >&2; exit 2; }
done
zorvi="$build/app/zorvi"
bench="$build/tests/zorvi_play_tick_bench"
[ -x "$zorvi" ] && [ -x "$bench" ] || { echo "peer-compare: build $build first" >&2; exit 2; }

scratch="$(mktemp -d)"
display=":$((100 + RANDOM % 800))"
Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$scratch"' EXIT
for i in $(seq 100); do [ -S "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

# Seconds (to the millisecond) and peak kilobytes of one command, as "S KB"; its output in out.
timed() {
    python3 - "$scratch/out" "$@" <<'PY'
import resource, subprocess, sys, time
start = time.perf_counter()
with open(sys.argv[1], "w") as out:
    code = subprocess.call(sys.argv[2:], stdout=out, stderr=subprocess.STDOUT)
seconds = time.perf_counter() - start
if code == 0:
    print(f"{seconds:.3f} {resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss}")
PY
}
# Milliseconds of a Godot physics tick with N bullets.
godot_tick() {
    local extra=()
    [ "$1" -ge 10000 ] && extra=(--warm=5 --measure=20)  # its bullets bunch after that
    godot3-server --path "$peers/bullets" --fixed-fps 60 --disable-render-loop -- \
        --bullets="$1" "${extra[@]}" 2>&1 |
        sed -n 's/.*whole_tick_us=\([0-9.]*\).*/\1/p' | awk '{ printf "%.3f\n", $1 / 1000 }'
}
# Median milliseconds of Zorvi's play ticks with N bullets.
zorvi_tick() {
    "$bench" --benchmark_filter="PlayTick/$1/" --benchmark_format=json 2>/dev/null |
        python3 -c 'import json,sys; print("%.3f" % json.load(sys.stdin)["benchmarks"][0]["median_ms"])'
}
zorvi_window() {  # zorvi_window GAME
    rm -f "$scratch/prefs.json"
    DISPLAY="$display" ALSOFT_DRIVERS=null timed "$1" --scene StartScreen --ticks 1 \
        --prefs "$scratch/prefs.json" --note-first-frame
    grep -q "zorvi: first frame" "$scratch/out" || echo "peer-compare: no first frame" >&2
}
zorvi_headless() {  # zorvi_headless GAME
    rm -f "$scratch/prefs.json"
    timed "$1" --headless --scene StartScreen --ticks 1 --prefs "$scratch/prefs.json"
}

declare -A seen
add() { seen[$1]="${seen[$1]:-} $2"; }
for ((r = 1; r <= rounds; ++r)); do
    echo "round $r of $rounds" >&2
    for n in 1000 10000; do
        add "godot_$n" "$(godot_tick "$n")"
        add "zorvi_$n" "$(zorvi_tick "$n")"
    done
    read -r s kb < <(DISPLAY="$display" timed godot3 --path "$peers/empty3d" -q)
    add godot_window "$s"; add godot_window_mb "$((kb / 1024))"
    read -r s kb < <(zorvi_window "$zorvi")
    add zorvi_window "$s"; add zorvi_window_mb "$((kb / 1024))"
    read -r s kb < <(timed godot3-server --path "$peers/empty3d" -q)
    add godot_headless "$s"; add godot_headless_mb "$((kb / 1024))"
    read -r s kb < <(zorvi_headless "$zorvi")
    add zorvi_headless "$s"; add zorvi_headless_mb "$((kb / 1024))"
    if [ -n "$also" ]; then
        read -r s kb < <(zorvi_window "$also")
        add also_window "$s"; add also_window_mb "$((kb / 1024))"
        read -r s kb < <(zorvi_headless "$also")
        add also_headless "$s"; add also_headless_mb "$((kb / 1024))"
    fi
done

median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
row() {  # row NAME UNIT KEY [zorvi|also]
    local g z who="${4:-zorvi}"
    g="$(median "${seen[godot_$3]}")"
    z="$(median "${seen[${who}_$3]}")"
    awk -v n="$1" -v u="$2" -v g="$g" -v z="$z" -v gs="${seen[godot_$3]}" -v zs="${seen[${who}_$3]}" \
        'BEGIN { printf "%-34s Godot %8s %-2s Zorvi %8s %-2s Zorvi/Godot %.3f  (Godot:%s; Zorvi:%s)\n",
                 n, g, u, z, u, z / g, gs, zs }'
}
echo "medians of $rounds rounds, $(date -u +%Y-%m-%dT%H:%MZ), load $(cut -d' ' -f1-3 /proc/loadavg):"
row "play tick, 1,000 bullets" ms 1000
row "play tick, 10,000 bullets" ms 10000
row "windowed title to first frame" s window
row "windowed title, peak resident" MB window_mb
row "headless start-up" s headless
row "headless start-up, peak resident" MB headless_mb
if [ -n "$also" ]; then
    echo "the other build, $also:"
    row "windowed title to first frame" s window also
    row "windowed title, peak resident" MB window_mb also
    row "headless start-up" s headless also
    row "headless start-up, peak resident" MB headless_mb also
fi
