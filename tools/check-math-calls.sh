#!/usr/bin/env bash
# Fails, naming file and line, where the engine or the game calls the C library's (or GLM's)
# trigonometry, pow, exp or log: those differ in the last bit between glibc and musl, and so
# between the desktop and the WebAssembly builds. platform/math has the deterministic ones.
# Tests, benchmarks and the drawing code (platform/render, platform/backends/gles, whose maths
# never reaches a dump) may use them.
#   tools/check-math-calls.sh [ROOT]
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root"

folders=()
for d in platform app game input player camera enemies combat audio screens demo presentation; do
    [ -d "$d" ] && folders+=("$d")
done
[ ${#folders[@]} -eq 0 ] && exit 0

elementary='sin|cos|tan|asin|acos|atan|atan2|sinh|cosh|tanh|asinh|acosh|atanh|pow|exp|exp2|expm1|log|log2|log10|log1p|cbrt|hypot'
# Qualified calls of any of them, float and long forms included.
qualified="(std::|glm::|[^A-Za-z0-9_:]::|^::)($elementary)[fl]?[[:space:]]*\\("
# Unqualified ones, but not a bare log(...): that is how the code names its log callbacks.
bare="(^|[^A-Za-z0-9_.:>])(${elementary//log|/}|log[fl]|(${elementary})[fl])[[:space:]]*\\("
# GLM's rotation helpers, which call the library's trigonometry inside.
rotations='glm::(angleAxis|slerp|eulerAngles|eulerAngle[XYZ]+|yawPitchRoll|rotate|angle|axis|pitch|yaw|roll|orientedAngle)[[:space:]]*\('

found=$(find "${folders[@]}" \( -path platform/render -o -path platform/backends/gles \
        -o -name tests -o -name bench \) -prune -o \( -name '*.cpp' -o -name '*.h' \) -print |
    sort | while read -r file; do
        # Comments go first: they may name what they avoid.
        sed -e 's|//.*$||' "$file" | grep -nE "$qualified|$bare|$rotations" |
            sed -e "s|^|$file:|" || true
    done)
if [ -n "$found" ]; then
    echo "$found"
    echo "math calls: use platform/math (math::Sin, math::Atan2, math::Exp2, ...) instead of the" \
        "library's functions above; they differ between the native and the web builds" >&2
    exit 1
fi
