#!/usr/bin/env bash
# Start-up benchmark under Wine (not a test): from process start to the page handed to the
# browser (Quellmar.exe with the stand-in WebView2 runtime beside it), against a bare Win32
# program that shows one window, both started the same way by the same driver.
#   bench/window_start/run.sh [WINDOWS_BUILD_DIR] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$top/build/windows}" && pwd)
runs=${2:-21}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cxx="x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -static -municode -DUNICODE -D_UNICODE"
mkdir -p "$work/quellmar" "$work/bare"
$cxx -mwindows -o "$work/bare/bare.exe" "$here/bare.cpp"
$cxx -o "$work/driver.exe" "$here/driver.cpp"
cp "$build/src/windows/Quellmar.exe" "$work/quellmar/"
cp "$build/tools/webview2_standin/WebView2Loader.dll" "$work/quellmar/"
: >"$work/quellmar/standin-script.txt"
# Settings and browser folders of the benchmark's own.
export APPDATA='Z:'$(echo "$work/appdata" | tr / '\\') LOCALAPPDATA='Z:'$(echo "$work/local" | tr / '\\')
mkdir -p "$work/appdata" "$work/local"

winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
wine_run() { "$top/tools/wine/run.sh" "$build/wine" "$@"; }
wine_run "$(winpath "$work/driver.exe")" "$(winpath "$work/bare/bare.exe")" 3 >/dev/null  # warm-up
bare=$(wine_run "$(winpath "$work/driver.exe")" "$(winpath "$work/bare/bare.exe")" "$runs")
quellmar=$(wine_run "$(winpath "$work/driver.exe")" "$(winpath "$work/quellmar/Quellmar.exe")" "$runs")
echo "bare Win32 window:  $bare"
echo "Quellmar to page:   $quellmar"
b=$(sed -E 's/.*median ([0-9.]+).*/\1/' <<<"$bare")
q=$(sed -E 's/.*median ([0-9.]+).*/\1/' <<<"$quellmar")
awk -v b="$b" -v q="$q" 'BEGIN { printf "ratio of medians:   %.2f\n", q / b }'
echo "Quellmar.exe size:  $(stat -c %s "$build/src/windows/Quellmar.exe") bytes"
