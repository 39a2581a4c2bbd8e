#!/usr/bin/env bash
# Rebuilds every model in assets/models/ from code with Debian's Blender, run headless, and
# rewrites assets/models/art.json and assets/models/record.json (see docs/art.md).
#   tools/art/make-models.sh    (as root it installs Blender when it is missing; otherwise it
#                                names the package)
# The game's build and its tests never need Blender: they read the committed files.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

if ! dpkg-query -W -f='${Status}' blender 2>/dev/null | grep -q 'install ok installed'; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "make-models: needs the Debian package: blender" >&2
        exit 1
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends blender
fi

# Factory settings: no user add-on or preference of this machine reaches the models.
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! blender -b --factory-startup --python-exit-code 1 --python "$root/tools/art/models.py" \
        -- "$root" >"$log" 2>&1; then
    cat "$log" >&2
    echo "make-models: Blender failed (its output is above)" >&2
    exit 1
fi
grep '^models: ' "$log"
