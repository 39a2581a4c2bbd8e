#!/usr/bin/env bash
# The browser tests: builds the web version, installs playwright-core from the lock file when it
# is missing or stale, and runs every *.test.mjs here against Debian's Chromium.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/../../platform/backends/web/build.sh"
cd "$here"
if ! cmp -s package-lock.json node_modules/.package-lock.json 2>/dev/null; then
    npm ci --no-audit --no-fund --loglevel=error
fi
# Two browsers at a time: each renders in software.
node --test --test-concurrency=2 --test-reporter=spec
