#!/usr/bin/env bash
# Renews the reference state dumps in tests/fixtures/dumps from the code as it is now: run it
# only for a change that means to alter the simulation, look at what changed (git diff), and
# commit the renewed dumps on their own with a message that says why the game plays differently.
# A change that only alters what is drawn or heard, or how the code is laid out, never renews them.
#   tools/renew-reference-dumps.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
cmake --preset test >/dev/null
cmake --build --preset test -j "${ZORVI_JOBS:-$(nproc)}" --target zorvi_reference_dump_tests
ZORVI_RENEW_DUMPS=1 ALSOFT_DRIVERS=null build/test/tests/zorvi_reference_dump_tests
git status --short tests/fixtures/dumps
echo "renew-reference-dumps: commit these on their own, saying why the simulation changed"
