#!/usr/bin/env bash
# The browser tests: builds the web version, installs playwright-core from the lock file when it
# is missing or stale, and runs every *.test.mjs here against Debian's Chromium.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
"$here/../../platform/backends/web/build.sh"
cd "$here"
pinned="$(node -p 'require("./package.json").devDependencies["playwright-core"]')"
installed="$(node -p 'require("./node_modules/playwright-core/package.json").version' 2>/dev/null || true)"
if [ "$pinned" != "$installed" ]; then
    npm ci --no-audit --no-fund --loglevel=error
fi
# Two browsers at a time: each renders in software.
node --test --test-concurrency=2
