#!/usr/bin/env bash
# Sets up, builds and runs every test: the default build, the AddressSanitizer + UBSan build
# and the ThreadSanitizer build of the toolkits, then a short fuzz run (scripts/fuzz.sh). Pass
# preset names to run only those; "fuzz" names the fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

presets=("$@")
if [ ${#presets[@]} -eq 0 ]; then
    presets=(default asan tsan fuzz)
fi

# CI turns warnings into errors; a local build only shows them.
werror=OFF
if [ "${CI:-}" = "true" ]; then
    werror=ON
fi

for preset in "${presets[@]}"; do
    echo "=== $preset ==="
    if [ "$preset" = "fuzz" ]; then
        scripts/fuzz.sh
        continue
    fi
    cmake --preset "$preset" -DQUORVIN_WERROR="$werror"
    cmake --build --preset "$preset"
    ctest --preset "$preset" --timeout 300
done
