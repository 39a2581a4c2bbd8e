#!/usr/bin/env bash
# Test names must stay the same from run to run and machine to machine: no printed bytes,
# pointers or parameter dumps in them (give parameterised suites a name generator).
#   check-test-names.sh BUILD_FOLDER
set -euo pipefail
names="$(ctest --test-dir "$1" --show-only=json-v1 | python3 -c '
import json, sys
for t in json.load(sys.stdin)["tests"]:
    print(t["name"])')"
bad="$(grep -E '#|[0-9]+-byte object|0x[0-9a-fA-F]{4,}|[[:space:]]' <<<"$names" || true)"
if [ -n "$bad" ]; then
    echo "check-test-names: these test names are not stable (bytes, pointers or spaces):" >&2
    echo "$bad" >&2
    exit 1
fi
echo "check-test-names: all stable"
