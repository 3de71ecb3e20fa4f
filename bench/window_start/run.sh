#!/usr/bin/env bash
# Start-up benchmark under Wine (not a test): from process start to the page handed to the
# browser, Quellmar.exe against minimal_host.exe (the least a WebView2 host does to show the same
# page with the same binding script), both through Microsoft's loader beside them and the
# stand-in WebView2 runtime registered in a Wine prefix of the benchmark's own. Twice: with the
# stand-in's environment at once, and 300 ms after the creation call, as a real runtime's comes
# once its browser process is up. A bare Win32 window is the floor. Then the medians of each step
# of the start as the stand-in stamped it.
#   bench/window_start/run.sh [WINDOWS_BUILD_DIR] [RUNS] [PAGE_DOCUMENT]
# WINDOWS_BUILD_DIR: the `windows` preset's build (Quellmar and webview2_standin built);
# PAGE_DOCUMENT: page_document of the `bench` preset, which writes the launcher's page and script.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$top/build/windows}" && pwd)
runs=${2:-21}
page_document=${3:-$top/build/bench/bench/window_start/page_document}
delay_ms=300
wine_dir=$build/wine-bench
work=$(mktemp -d)
cleanup() {
  "$top/tools/wine/run.sh" "$wine_dir" --stop >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

sdk=$(ls -d "$build"/webview2-sdk/packages/microsoft.web.webview2/*/build/native | tail -n 1)
runtime=$(ls -d "$build"/webview2-runtime/*/ | tail -n 1)
loader=$build/src/windows/WebView2Loader.dll

cxx="x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -static -municode -DUNICODE -D_UNICODE"
mkdir -p "$work/quellmar" "$work/minimal" "$work/bare"
$cxx -mwindows -o "$work/bare/bare.exe" "$here/bare.cpp"
$cxx -o "$work/driver.exe" "$here/driver.cpp"
# As Microsoft's samples build a host: linked to the loader DLL, which sits beside it.
$cxx -mwindows -s -isystem "$sdk/include" -isystem "$top/src/windows/mingw" -I "$top/src/windows" \
  -o "$work/minimal/minimal_host.exe" "$here/minimal_host.cpp" "$loader" -lole32 -luuid
cp "$loader" "$work/minimal/"
"$page_document" "$work/minimal"
# The launcher as the packages lay it out, with the sample server file.
cp "$build/src/windows/Quellmar.exe" "$loader" "$top/assets/package/server.txt" "$work/quellmar/"
# Settings and browser folders of the benchmark's own.
winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
export APPDATA=$(winpath "$work/appdata") LOCALAPPDATA=$(winpath "$work/local")
mkdir -p "$work/appdata" "$work/local"

wine_run() { "$top/tools/wine/run.sh" "$wine_dir" "$@"; }
wine_run --prepare
"$top/tests/windows/register_runtime.sh" "$wine_dir" "${runtime%/}" >/dev/null

# measure <script line>: one alternating pass over the programs with that stand-in script.
measure() {
  local programs=("quellmar=$(winpath "$work/quellmar/Quellmar.exe")"
    "minimal=$(winpath "$work/minimal/minimal_host.exe")")
  [ -z "$1" ] && programs+=("bare=$(winpath "$work/bare/bare.exe")")
  printf '%s\n' "$1" >"$work/quellmar/standin-script.txt"
  printf '%s\n' "$1" >"$work/minimal/standin-script.txt"
  wine_run "$(winpath "$work/driver.exe")" "$runs" "${programs[@]}" | tr -d '\r'
}
instant=$(measure "")
# Both programs must have handed over the same page with the same start script.
cmp -s "$work/quellmar/standin-document.html" "$work/minimal/standin-document.html" ||
  { echo "run.sh: the two programs handed over different pages" >&2; exit 1; }
[ "$(grep '^script ' "$work/quellmar/standin-log.txt")" = \
  "$(grep '^script ' "$work/minimal/standin-log.txt")" ] ||
  { echo "run.sh: the two programs added different start scripts" >&2; exit 1; }
delayed=$(measure "environment-delay $delay_ms")

# median <output> <label>: that program's median start.
median() { sed -n "s/^$2 runs .* median \([0-9.]*\) .*/\1/p" <<<"$1"; }
# step <output> <label> <step>: "AT SINCE" for that step, or "- -".
step() { sed -n "s/^$2 step $3 \([0-9.]*\) \([0-9.]*\)$/\1 \2/p" <<<"$1" | grep . || echo "- -"; }

echo "Start to the page handed to the browser under Wine, medians of $runs starts (ms):"
printf '  %-22s %12s %18s\n' "" "instant" "environment +${delay_ms}"
printf '  %-22s %12s %18s\n' "bare Win32 window" "$(median "$instant" bare)" ""
printf '  %-22s %12s %18s\n' "minimal WebView2 host" "$(median "$instant" minimal)" \
  "$(median "$delayed" minimal)"
printf '  %-22s %12s %18s\n' "Quellmar.exe" "$(median "$instant" quellmar)" \
  "$(median "$delayed" quellmar)"
ratio() { awk -v q="$(median "$1" quellmar)" -v m="$(median "$1" minimal)" \
  'BEGIN { printf "%.2f", q / m }'; }
# The two programs' starts of one round ran back to back, so their ratio is less swayed by the
# machine's load than the ratio of medians taken over the whole pass.
round_ratio() {
  awk '$2 == "start" { ms[$1, $3] = $4; if ($3 + 1 > n) n = $3 + 1 }
    END { for (i = 0; i < n; i++) print ms["quellmar", i] / ms["minimal", i] }' <<<"$1" |
    sort -g | awk '{ r[NR] = $1 }
      END { printf "%.2f", NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2 }'
}
printf '  %-22s %12s %18s\n' "Quellmar / minimal" "$(ratio "$instant")" "$(ratio "$delayed")"
printf '  %-22s %12s %18s\n' "  median of rounds" "$(round_ratio "$instant")" \
  "$(round_ratio "$delayed")"
echo
echo "Steps as the stand-in stamped them: median ms since process start (since the step before)"
printf '  %-16s %-20s %-20s %-20s %-20s\n' "" "minimal, instant" "Quellmar, instant" \
  "minimal, +${delay_ms}" "Quellmar, +${delay_ms}"
names=("create:creation call" "environment:environment" "controller:controller"
  "script:script added" "script-added:script in place" "document:page handed")
for n in "${names[@]}"; do
  row=$(printf '  %-16s' "${n#*:}")
  for out in "$instant" "$delayed"; do
    for label in minimal quellmar; do
      read -r at since <<<"$(step "$out" "$label" "${n%%:*}")"
      row+=$(printf ' %-20s' "$at ($since)")
    done
  done
  echo "$row"
done
echo "Quellmar.exe size: $(stat -c %s "$build/src/windows/Quellmar.exe") bytes"
# The launcher may take at most 5% longer than the minimal host, with the runtime at once and late.
for mode in instant delayed; do
  awk -v r="$(round_ratio "${!mode}")" -v mode="$mode" 'BEGIN {
    printf "Windows launcher start, %s environment: median ratio of rounds %.2f (required <= 1.05): %s\n",
      mode == "instant" ? "instant" : "late", r, (r <= 1.05 ? "PASS" : "FAIL") }'
done
