#!/usr/bin/env bash
# Builds the fuzz preset (clang, libFuzzer, ASan + UBSan) and runs each fuzz target over its
# committed corpus for a short, fixed number of runs.
#   scripts/fuzz.sh                            the short run
#   scripts/fuzz.sh --long                     ten minutes per target
#   scripts/fuzz.sh -max_total_time=3600 ...   any libFuzzer flags; a -runs or -max_total_time
#                                              given here replaces the short run's bound
# New inputs go to build/fuzz/corpus/<target>/, failing ones to build/fuzz/artifacts/; the
# committed corpus in fuzz/corpus/ is only read.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

# Executions per target: the pasted-URL reader runs about 140000 a second, so a million take
# some 7 s; the request composing is as quick. The raw text's round trip runs about 6000 a
# second on a busy machine and the message cut about 7500, so their 200000 take some 30 s each.
declare -A runs=([fuzz_answertext]=100000 [fuzz_messagecut]=200000 [fuzz_pasteurl]=1000000
    [fuzz_rawtext]=200000
    [fuzz_request]=1000000)

extra=()
long=false
bounded=false
for arg in "$@"; do
    case $arg in
        --long) long=true ;;
        # A bound of the caller's own replaces the short run's, so it is the one that ends the run.
        -runs=* | -max_total_time=*)
            bounded=true
            extra+=("$arg")
            ;;
        *) extra+=("$arg") ;;
    esac
done

werror=OFF
if [ "${CI:-}" = "true" ]; then
    werror=ON
fi

cmake --preset fuzz -DQUORVIN_WERROR="$werror"
cmake --build --preset fuzz

# fontconfig's caches outlive the run; none of it is ours.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

out=build/fuzz
mkdir -p "$out/artifacts"
for target in fuzz_answertext fuzz_messagecut fuzz_pasteurl fuzz_rawtext fuzz_request; do
    echo "=== $target ==="
    if $bounded; then
        bound=()
    elif $long; then
        bound=(-max_total_time=600)
    else
        bound=("-runs=${runs[$target]}")
    fi
    mkdir -p "$out/corpus/$target"
    "$out/fuzz/$target" "${bound[@]}" -print_final_stats=1 \
        -artifact_prefix="$out/artifacts/$target-" "${extra[@]}" \
        "$out/corpus/$target" "fuzz/corpus/$target"
done
