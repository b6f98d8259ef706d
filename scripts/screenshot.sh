#!/usr/bin/env bash
# Makes docs/screenshot.png from the real main window, rendered off-screen.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default
cmake --build --preset default --target screenshot
build/default/tests/app/screenshot docs/screenshot.png
