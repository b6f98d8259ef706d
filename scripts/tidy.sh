#!/usr/bin/env bash
# Runs clang-tidy with the committed .clang-tidy over the tracked sources of the default build,
# whose compile_commands.json it reads (scripts/test.sh default makes it). Any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/default
if [ ! -f "$build/compile_commands.json" ]; then
    echo "no $build/compile_commands.json: configure the default preset first" >&2
    exit 1
fi
# The fuzz targets are compiled only by the fuzz preset.
git ls-files -z '*.cpp' ':!fuzz/' | xargs -0 -n 1 -P "$(nproc)" clang-tidy -p "$build" --quiet
