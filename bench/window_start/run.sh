#!/usr/bin/env bash
# Start-up benchmark under Wine (not a test): from process start to the page handed to the
# browser, Quellmar.exe against minimal_host.exe (the least a WebView2 host does to show the same
# page with the same binding script), both through Microsoft's loader beside them and the
# stand-in WebView2 runtime registered in a Wine prefix of the benchmark's own. Twice: with the
# stand-in's environment at once, and 300 ms after the creation call, as a real runtime's comes
# once its browser process is up. A bare Win32 window is the floor. Then the medians of each step
# of the start as the stand-in stamped it.
#   bench/window_start/run.sh [WINDOWS_BUILD_DIR] [ROUNDS] [PAGE_DOCUMENT] [PASSES]
# WINDOWS_BUILD_DIR: the `windows` preset's build (Quellmar and webview2_standin built);
# PAGE_DOCUMENT: page_document of the `bench` preset, which writes the launcher's page and script.
# Each of the PASSES (5) runs ROUNDS (7) rounds in folders of its own: under Wine one copy of a
# program stays a few percent faster or slower than another copy of the same program for a whole
# pass, so one pass cannot tell 5% apart; the verdict is the median over the passes.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$top/build/windows}" && pwd)
rounds=${2:-7}
page_document=${3:-$top/build/bench/bench/window_start/page_document}
passes=${4:-5}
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
mkdir -p "$work/programs"
$cxx -mwindows -o "$work/programs/bare.exe" "$here/bare.cpp"
$cxx -o "$work/driver.exe" "$here/driver.cpp"
# As Microsoft's samples build a host: linked to the loader DLL, which sits beside it.
$cxx -mwindows -s -isystem "$sdk/include" -isystem "$top/src/windows/mingw" -I "$top/src/windows" \
  -o "$work/programs/minimal_host.exe" "$here/minimal_host.cpp" "$loader" -lole32 -luuid
"$page_document" "$work/programs"

winpath() { echo "Z:$(echo "$1" | tr / '\\')"; }
wine_run() { "$top/tools/wine/run.sh" "$wine_dir" "$@"; }
wine_run --prepare
"$top/tests/windows/register_runtime.sh" "$wine_dir" "${runtime%/}" >/dev/null

# lay_out <folder>: the programs in fresh folders under it, with settings and browser folders of
# their own. The launcher as the packages lay it out, with the sample server file.
lay_out() {
  mkdir -p "$1/quellmar" "$1/minimal" "$1/bare" "$1/appdata" "$1/local"
  cp "$build/src/windows/Quellmar.exe" "$loader" "$top/assets/package/server.txt" "$1/quellmar/"
  cp "$work/programs/minimal_host.exe" "$work/programs/page.html" "$work/programs/binding.js" \
    "$loader" "$1/minimal/"
  cp "$work/programs/bare.exe" "$1/bare/"
}

# measure <folder> <script line>: one alternating pass over the programs with that stand-in script.
measure() {
  local programs=("quellmar=$(winpath "$1/quellmar/Quellmar.exe")"
    "minimal=$(winpath "$1/minimal/minimal_host.exe")")
  [ -z "$2" ] && programs+=("bare=$(winpath "$1/bare/bare.exe")")
  printf '%s\n' "$2" >"$1/quellmar/standin-script.txt"
  printf '%s\n' "$2" >"$1/minimal/standin-script.txt"
  APPDATA=$(winpath "$1/appdata") LOCALAPPDATA=$(winpath "$1/local") \
    wine_run "$(winpath "$work/driver.exe")" "$rounds" "${programs[@]}" | tr -d '\r'
}

instant="" delayed=""
for pass in $(seq "$passes"); do
  folder=$work/pass-$pass
  lay_out "$folder"
  out=$(measure "$folder" "")
  # Both programs must have handed over the same page with the same start script.
  cmp -s "$folder/quellmar/standin-document.html" "$folder/minimal/standin-document.html" ||
    { echo "run.sh: the two programs handed over different pages" >&2; exit 1; }
  [ "$(grep '^script ' "$folder/quellmar/standin-log.txt")" = \
    "$(grep '^script ' "$folder/minimal/standin-log.txt")" ] ||
    { echo "run.sh: the two programs added different start scripts" >&2; exit 1; }
  instant+=$(sed "s/^/$pass /" <<<"$out")$'\n'
  delayed+=$(measure "$folder" "environment-delay $delay_ms" | sed "s/^/$pass /")$'\n'
done

# Each line below is the driver's, after the number of its pass.
# median_of [FORMAT]: the median of the numbers on standard input, printed with FORMAT (%.1f).
median_of() {
  sort -g | awk -v f="${1:-%.1f}" '{ v[NR] = $1 }
    END { if (NR) printf f, NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# median <output> <label>: that program's median start over every pass.
median() { awk -v l="$2" '$2 == l && $3 == "start" { print $5 }' <<<"$1" | median_of; }
# step <output> <label> <step>: "AT SINCE", each the median over the passes, or "- -".
step() {
  local rows
  rows=$(awk -v l="$2" -v s="$3" '$2 == l && $3 == "step" && $4 == s { print $5, $6 }' <<<"$1")
  [ -n "$rows" ] || { echo "- -"; return; }
  echo "$(cut -d' ' -f1 <<<"$rows" | median_of) $(cut -d' ' -f2 <<<"$rows" | median_of)"
}
# pass_ratios <output>: per pass, the median of the ratios Quellmar / minimal of its rounds (the
# two starts of a round run back to back, so their ratio is less swayed by the machine's load).
pass_ratios() {
  awk '$3 == "start" { ms[$1, $2, $4] = $5; p[$1] = 1; if ($4 + 1 > n) n = $4 + 1 }
    END { for (k in p) { line = k; for (i = 0; i < n; i++) line = line " " ms[k, "quellmar", i] / ms[k, "minimal", i]; print line } }' <<<"$1" |
    sort -n | while read -r pass ratios; do
      tr ' ' '\n' <<<"$ratios" | median_of %.3f
      echo
    done
}
ratio() { pass_ratios "$1" | median_of %.3f | awk '{ printf "%.2f", $1 }'; }

echo "Start to the page handed to the browser under Wine, medians of $passes passes of $rounds starts (ms):"
printf '  %-22s %12s %18s\n' "" "instant" "environment +${delay_ms}"
printf '  %-22s %12s %18s\n' "bare Win32 window" "$(median "$instant" bare)" ""
printf '  %-22s %12s %18s\n' "minimal WebView2 host" "$(median "$instant" minimal)" \
  "$(median "$delayed" minimal)"
printf '  %-22s %12s %18s\n' "Quellmar.exe" "$(median "$instant" quellmar)" \
  "$(median "$delayed" quellmar)"
printf '  %-22s %12s %18s\n' "Quellmar / minimal" "$(ratio "$instant")" "$(ratio "$delayed")"
printf '  %-22s %12s %18s\n' "  each pass" "$(pass_ratios "$instant" | awk '{ printf "%.2f ", $1 }')" \
  "$(pass_ratios "$delayed" | awk '{ printf "%.2f ", $1 }')"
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
  awk -v r="$(ratio "${!mode}")" -v mode="$mode" 'BEGIN {
    printf "Windows launcher start, %s environment: median over passes of the median ratio of rounds %.2f (required <= 1.05): %s\n",
      mode == "instant" ? "instant" : "late", r, (r <= 1.05 ? "PASS" : "FAIL") }'
done
