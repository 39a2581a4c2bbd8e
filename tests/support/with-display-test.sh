#!/usr/bin/env bash
# The virtual display helper: the command sees a display of its own, its exit status comes
# back, and the server is gone afterwards, also when the helper itself is killed.
#   with-display-test.sh HELPER SCRATCH_FOLDER
set -euo pipefail
helper="$1"
scratch="$(mktemp -d "$2/with-display.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

fail() { echo "with-display-test: $*" >&2; exit 1; }

# Waits (generously, polling) until a process is gone; never a fixed sleep.
gone() {
    for _ in $(seq 600); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.1; done
    return 1
}

report='echo "$DISPLAY" > "$0/display"; echo "$ZORVI_DISPLAY_SERVER_PID" > "$0/server"'

set +e
"$helper" sh -c "$report; exit 7" "$scratch"
status=$?
set -e
[ "$status" -eq 7 ] || fail "exit status $status, not the command's 7"
grep -q '^:[0-9]*$' "$scratch/display" || fail "no display given: $(cat "$scratch/display")"
server="$(cat "$scratch/server")"
[ -n "$server" ] || fail "no server pid given"
gone "$server" || fail "server $server still runs after the command ended"

rm -f "$scratch/server"
"$helper" sh -c "$report; exec sleep 600" "$scratch" &
helper_pid=$!
for _ in $(seq 600); do [ -s "$scratch/server" ] && break; sleep 0.1; done
[ -s "$scratch/server" ] || fail "the command never started"
server="$(cat "$scratch/server")"
kill -KILL "$helper_pid"
wait "$helper_pid" 2>/dev/null || true
gone "$server" || fail "server $server outlived a killed helper"
echo "with-display-test: ok"
