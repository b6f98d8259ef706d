#!/usr/bin/env bash
# Renders the PNG sizes from quorvin.svg; run after changing the SVG and commit the results.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
# The sizes and the application id are defined once, in the top-level CMakeLists.txt.
cmake_value() { sed -n "s/^set($1 \(.*\))$/\1/p" ../../CMakeLists.txt; }
app_id=$(cmake_value QUORVIN_APP_ID)
sizes=$(cmake_value QUORVIN_ICON_SIZES)
[ -n "$app_id" ] && [ -n "$sizes" ] || { echo "no QUORVIN_APP_ID or QUORVIN_ICON_SIZES" >&2; exit 1; }
for size in $sizes; do
    mkdir -p "hicolor/${size}x${size}/apps"
    rsvg-convert -w "$size" -h "$size" quorvin.svg -o "hicolor/${size}x${size}/apps/$app_id.png"
done
