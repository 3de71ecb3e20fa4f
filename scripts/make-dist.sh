#!/usr/bin/env bash
# Builds every package operators ship, each by its own script:
#   dist/Quellmar-Windows.zip and dist/Quellmar-Setup.exe
#                                scripts/dist-windows.sh (RUFFLE_EXE=<path> adds the player;
#                                SIGN_CERT=<path> SIGN_KEY=<path> sign the Windows programs)
#   dist/Quellmar-Linux.tar.gz and dist/quellmar_<version>_<arch>.deb
#                                scripts/dist-linux.sh (RUFFLE_LINUX=<path> adds the player)
set -euo pipefail
cd "$(dirname "$0")/.."

rm -rf build/dist dist
scripts/dist-windows.sh
scripts/dist-linux.sh
ls -l dist/
