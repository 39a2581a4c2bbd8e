#!/usr/bin/env bash
# What differs between platforms is chosen at link time (a runner, a window, a sound output, a
# storage), so only platform/backends/ may test for a platform in the preprocessor: no other
# file has an #if, #ifdef or #elif on an operating system, a compiler's target, or the back ends
# the build has. Continued lines and spaces after '#' count. Fails with the file and line of each.
#   tools/check-platform-ifs.sh [ROOT]
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
python3 - "$root" <<'PY'
import os, re, sys

root = os.path.realpath(sys.argv[1])
sources = (".h", ".hpp", ".cpp", ".cc", ".c", ".mm", ".inl")
# Folders that are not the project's sources: build output, the checks' own fixtures.
skipped = {"build", ".git", os.path.join("tests", "fixtures")}
allowed = os.path.join("platform", "backends") + os.sep

condition = re.compile(r'^\s*#\s*(if|ifdef|ifndef|elif|elifdef|elifndef)\b(.*)')
platform = re.compile(
    r'\b(__EMSCRIPTEN__|EMSCRIPTEN|__linux__|__linux|linux|__unix__|__unix|__APPLE__|__MACH__|'
    r'TARGET_OS_\w+|_WIN32|_WIN64|__CYGWIN__|__MINGW32__|__MINGW64__|__ANDROID__|__FreeBSD__|'
    r'ZORVI_HAVE_OPENAL|ZORVI_DESKTOP)\b'
    r'|__has_include\s*\(\s*[<"](emscripten|windows|TargetConditionals|android|AL/|SDL)')


def lines_of(path):
    """Logical lines, a backslash at the end joining the next, each with its first number."""
    with open(path, errors="replace") as f:
        pending, start = "", 0
        for number, text in enumerate(f, 1):
            text = text.rstrip("\n")
            if not pending:
                start = number
            if text.endswith("\\"):
                pending += text[:-1] + " "
                continue
            yield start, pending + text
            pending = ""
        if pending:
            yield start, pending


faults = []
for dirpath, dirnames, filenames in os.walk(root):
    here = os.path.relpath(dirpath, root)
    dirnames[:] = sorted(d for d in dirnames
                         if os.path.normpath(os.path.join(here, d)) not in skipped
                         and not (here == "." and d.startswith("build")))
    for name in sorted(filenames):
        if not name.endswith(sources):
            continue
        where = os.path.normpath(os.path.join(here, name))
        if where.startswith(allowed):
            continue
        for number, text in lines_of(os.path.join(dirpath, name)):
            m = condition.match(text)
            if m and platform.search(m.group(2)):
                faults.append(f"{where}:{number}: {' '.join(text.split())}")
if faults:
    print("a platform is chosen at link time; only platform/backends/ may test for one:",
          file=sys.stderr)
    print("\n".join(faults), file=sys.stderr)
    sys.exit(1)
PY
