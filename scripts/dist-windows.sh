#!/usr/bin/env bash
# Builds dist/Quellmar-Windows.zip: Quellmar.exe, Microsoft's WebView2Loader.dll with its licence,
# ruffle.exe (from RUFFLE_EXE=<path> when given), the players' read-me and a sample server.txt
# that holds only comments.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset windows >/dev/null
cmake --build --preset windows --target Quellmar

stage=build/dist/Quellmar
rm -rf "$stage" dist/Quellmar-Windows.zip dist/Quellmar.exe
mkdir -p "$stage" dist
built=build/windows/src/windows
cp "$built/Quellmar.exe" "$built/WebView2Loader.dll" "$built/WebView2Loader-LICENSE.txt" "$stage/"
cp assets/package/HUONG-DAN.txt assets/package/server.txt "$stage/"
if [ -n "${RUFFLE_EXE:-}" ]; then
  [ -f "$RUFFLE_EXE" ] || { echo "make-dist: RUFFLE_EXE=$RUFFLE_EXE is not a file" >&2; exit 1; }
  cp "$RUFFLE_EXE" "$stage/ruffle.exe"
else
  echo "WARNING: RUFFLE_EXE not given: the package has no ruffle.exe, so the game cannot start." >&2
  echo "         Build it again with: make dist RUFFLE_EXE=/path/to/ruffle.exe" >&2
fi
# Fixed dates and order, so the same inputs give the same package.
find "$stage" -exec touch -d '2026-01-01 00:00:00' {} +
(cd build/dist && find Quellmar -type f | LC_ALL=C sort | zip -X -q -D "../../dist/Quellmar-Windows.zip" -@)
cp "$stage/Quellmar.exe" dist/Quellmar.exe
