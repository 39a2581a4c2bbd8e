#!/usr/bin/env bash
# Builds the browser version into build/web/site: the game (js, wasm, packed data), the page, its
# manifest, icons and the service worker stamped with this build's version.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../.." && pwd)"
out="$root/build/web"
page="$root/platform/backends/web/page"
export NODE_PATH=/usr/share/nodejs

emcmake cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
# The fonts cut down to the characters the game can show (Latin-1, punctuation, arrows, shapes):
# whole, they were most of what a phone downloads. Debian's python3-fonttools does the cutting.
mkdir -p "$out/fonts"
for font in DejaVuSans DejaVuSans-Bold; do
    /usr/bin/python3 -m fontTools.subset "/usr/share/fonts/truetype/dejavu/$font.ttf" \
        --unicodes="U+0020-007E,U+00A0-00FF,U+2010-2027,U+2190-2199,U+2212,U+25A0-25FF" \
        --drop-tables+=FFTM --output-file="$out/fonts/$font.ttf"
done
# The game's data as it is packed: its JSON without the indentation (gzip leaves a part of it
# behind) and without the model tools' record of what they made from, which the game never reads.
# The data hash of replays reads JSON by its contents, so the page's and the desktop's agree. The
# stamp changes with what is packed, which is what links the page again.
/usr/bin/python3 - "$root/assets" "$out/packed" <<'PACK'
import hashlib, json, os, shutil, sys
source, packed = sys.argv[1], sys.argv[2]
assets = os.path.join(packed, "assets")
shutil.rmtree(assets, ignore_errors=True)
whole = hashlib.sha256()
for folder, dirs, files in os.walk(source):
    dirs.sort()
    for name in sorted(files):
        rel = os.path.relpath(os.path.join(folder, name), source)
        if rel == os.path.join("models", "record.json"):
            continue
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        if name.endswith(".json"):
            doc = json.loads(data)
            data = json.dumps(doc, separators=(",", ":"), ensure_ascii=False).encode()
            assert json.loads(data) == doc, rel
        os.makedirs(os.path.dirname(os.path.join(assets, rel)), exist_ok=True)
        with open(os.path.join(assets, rel), "wb") as f:
            f.write(data)
        whole.update(rel.encode() + b"\0" + hashlib.sha256(data).digest())
stamp = os.path.join(packed, "stamp")
old = open(stamp).read() if os.path.exists(stamp) else ""
if old != whole.hexdigest():
    with open(stamp, "w") as f:
        f.write(whole.hexdigest())
PACK
cmake --build "$out" --target zorvi -j "${ZORVI_JOBS:-$(nproc)}"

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
