#!/usr/bin/env bash
# Fuzzes every reader of outside data with libFuzzer under AddressSanitizer and UBSan.
#   tools/fuzz.sh [--seconds N] [--jobs J] [target...]
# Each target runs J processes of N seconds each (default 60 s, 2 jobs), from a corpus seeded
# by fuzz/seeds.txt and tests/fixtures/fuzz/<target>; the corpus grows in build/fuzz-corpus.
# Prints executions and covered edges per target; any crash, hang or leak fails the run and is
# left in build/fuzz-runs/<target>/ to be copied into tests/fixtures/fuzz/<target>/.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds=60
jobs=2
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
        --seconds) seconds="$2"; shift 2 ;;
        --jobs) jobs="$2"; shift 2 ;;
        -h|--help) sed -n '2,7p' "$0"; exit 0 ;;
        -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
        *) targets+=("$1"); shift ;;
    esac
done
for n in "$seconds" "$jobs"; do
    [[ "$n" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz.sh: '$n' is not a positive whole number" >&2; exit 2; }
done
if [ ${#targets[@]} -eq 0 ]; then
    mapfile -t targets < <(grep -v '^#' "$here/fuzz/seeds.txt" | awk 'NF {print $1}')
fi

# The fuzzer's own packages; the test suite does not need them.
packages=(clang-14 libfuzzer-14-dev libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "fuzz.sh: installing ${missing[*]}" >&2
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
        --no-install-recommends "${missing[@]}"
fi

(cd "$here" && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz -j "$jobs")

export ALSOFT_DRIVERS=null
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
failed=0
total=0
printf '%-10s %12s %8s %8s  %s\n' target executions edges features result
for t in "${targets[@]}"; do
    exe="$here/build/fuzz/fuzz/fuzz_$t"
    [ -x "$exe" ] || { echo "fuzz.sh: no target '$t'" >&2; exit 2; }
    corpus="$here/build/fuzz-corpus/$t"
    runs="$here/build/fuzz-runs/$t"
    mkdir -p "$corpus"
    rm -rf "$runs" && mkdir -p "$runs"
    # Seeds: files as they are, folders' files flat (names made unique by their path).
    read -r -a seeds <<<"$(grep "^$t " "$here/fuzz/seeds.txt" | cut -d' ' -f2-)"
    seeds+=("tests/fixtures/fuzz/$t")
    for s in "${seeds[@]}"; do
        [[ "$s" = /* ]] || s="$here/$s"
        [ -e "$s" ] || continue
        find "$s" -type f -print0 | while IFS= read -r -d '' f; do
            cp "$f" "$corpus/seed-$(echo "$f" | md5sum | cut -c1-12)"
        done
    done
    (cd "$runs" && "$exe" "$corpus" -jobs="$jobs" -workers="$jobs" -max_total_time="$seconds" \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$runs/" \
        >/dev/null 2>&1) || true
    execs=0 edges=0 features=0
    for log in "$runs"/fuzz-*.log; do
        [ -f "$log" ] || continue
        e=$({ grep -a 'stat::number_of_executed_units' "$log" || true; } | tail -1 | awk '{print $2}')
        execs=$((execs + ${e:-0}))
        c=$({ grep -aoE 'cov: [0-9]+ ft: [0-9]+' "$log" || true; } | tail -1)
        ce=$(echo "$c" | awk '{print $2}'); cf=$(echo "$c" | awk '{print $4}')
        [ "${ce:-0}" -gt "$edges" ] && edges=$ce
        [ "${cf:-0}" -gt "$features" ] && features=$cf
    done
    total=$((total + execs))
    found=$(find "$runs" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'leak-*' -o -name 'oom-*' \) | wc -l)
    reports=$({ grep -laE 'ERROR: (AddressSanitizer|libFuzzer|LeakSanitizer)|runtime error:' \
        "$runs"/fuzz-*.log 2>/dev/null || true; } | wc -l)
    result=clean
    if [ "$found" -gt 0 ] || [ "$reports" -gt 0 ]; then
        result="FOUND $found input(s), $reports report(s): see $runs"
        failed=1
    fi
    printf '%-10s %12d %8d %8d  %s\n' "$t" "$execs" "$edges" "$features" "$result"
done
printf '%-10s %12d\n' total "$total"
exit $failed
