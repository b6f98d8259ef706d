#!/usr/bin/env bash
# Renders the PNG sizes from quorvin.svg; run after changing the SVG and commit the results.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
    mkdir -p "hicolor/${size}x${size}/apps"
    rsvg-convert -w "$size" -h "$size" quorvin.svg -o "hicolor/${size}x${size}/apps/org.quorvin.Quorvin.png"
done
