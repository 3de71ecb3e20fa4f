#!/usr/bin/env bash
# Builds every package operators ship, each by its own script:
#   dist/Quellmar-Windows.zip    scripts/dist-windows.sh (RUFFLE_EXE=<path> adds the player)
set -euo pipefail
cd "$(dirname "$0")/.."

rm -rf build/dist dist
scripts/dist-windows.sh
ls -l dist/
