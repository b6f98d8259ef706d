#!/usr/bin/env bash
# Sets up, builds and starts Quorvin on this desktop.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
cmake --preset default
cmake --build --preset default --target quorvin
exec build/default/app/quorvin "$@"
