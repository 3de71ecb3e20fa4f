#!/usr/bin/env bash
# Registers a WebView2 runtime folder in the Wine prefix of a build folder as the updater registers
# the stable channel for one user: the version folder in ClientState, its version in Clients.
#   register_runtime.sh WINE_DIR RUNTIME_VERSION_DIR
set -euo pipefail
run="$(dirname "$0")/../../tools/wine/run.sh"
channel='{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
folder="Z:$(printf '%s' "$2" | tr / '\\')"
"$run" "$1" reg add "HKCU\\Software\\Microsoft\\EdgeUpdate\\ClientState\\$channel" \
  /v EBWebView /t REG_SZ /d "$folder" /f /reg:32
"$run" "$1" reg add "HKCU\\Software\\Microsoft\\EdgeUpdate\\Clients\\$channel" \
  /v pv /t REG_SZ /d "$(basename "$2")" /f /reg:32
