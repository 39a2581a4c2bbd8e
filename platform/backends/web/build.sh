#!/usr/bin/env bash
# Builds the browser version into build/web/site: the game (js, wasm, packed data), the page, its
# manifest, icons and the service worker stamped with this build's version.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
out="$root/build/web"
page="$root/platform/backends/web/page"
export NODE_PATH=/usr/share/nodejs

emcmake cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
# At most six jobs: the machine is shared.
cmake --build "$out" --target zorvi -j "$(( $(nproc) < 6 ? $(nproc) : 6 ))"

site="$out/site"
cp "$page/index.html" "$page/manifest.webmanifest" "$site/"
mkdir -p "$site/icons"
cp "$page"/icons/*.png "$site/icons/"
# A new build is a new service worker, so returning players pick it up on their next start.
version="$(cd "$site" && cat zorvi.js zorvi.wasm zorvi.data index.html manifest.webmanifest \
    icons/*.png | sha256sum | cut -c1-16)"
sed "s/@VERSION@/$version/" "$page/sw.js" >"$site/sw.js"

total=0
for f in zorvi.wasm zorvi.js zorvi.data; do
    n="$(gzip -9 -c "$site/$f" | wc -c)"
    total=$((total + n))
    printf 'web build: %-10s %8d bytes gzip -9\n' "$f" "$n"
done
printf 'web build: payload    %8d bytes gzip -9 (budget 1572864)\n' "$total"
