#!/usr/bin/env bash
# The Linux launcher's start and memory (a benchmark, not a test), on an Xvfb server of its own:
#   - start: process start to the page's first message (its first qlmCall), the launcher of the
#     `linux` preset (the program the packages ship) against webkit_minimal, which shows the same
#     page with the same WebKit settings and nothing else; both timed by the same preloaded probe;
#   - memory: PSS of the launcher and every process below it, once it has settled;
#   - helper CPU: "quellmar --game-window" branding a game while 60 other windows are on the
#     screen and one of them moves every 10 ms (bench/linux/helper_cpu.cpp), median of 5 runs.
# Exits with 1 when the helper's CPU is above its bound.
#   bench/linux/run.sh [RUNS] [SETTLE_MS]
# The launcher runs from a folder of its own with server.txt naming the development game server.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
runs=${1:-11}
settle=${2:-3000}
bench=$top/build/bench
launcher=$top/build/linux/src/linux/quellmar
# The requirements: the launcher's median start at most this many times the minimal program's,
# its median PSS at most this many MiB.
max_ratio=1.10
max_pss=220
# The helper's median share of one core while the windows move, in percent.
max_helper_cpu=2
helper_runs=5
helper_seconds=6.5

work=$(mktemp -d)
xvfb=""
server_started=""
cleanup() {
  [ -n "$server_started" ] && "$top/tools/game_server/serve.sh" stop "$work/server"
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own, on a number Xvfb picks.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 3>"$work/display" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "bench: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

"$top/tools/game_server/serve.sh" start "$work/server" \
  "$bench/tools/game_server/quellmar-game-server" --account "Test:test"
server_started=1
address=127.0.0.1:$(cat "$work/server/port")

# The launcher reads server.txt beside its real path: a copy, not a link.
mkdir -p "$work/app"
cp "$launcher" "$work/app/quellmar"
printf '%s\n' "$address" >"$work/app/server.txt"

TMPDIR="$work" "$bench/bench/linux/start_driver" "$bench/bench/linux/libfirst_message_probe.so" \
  "$runs" "$settle" "minimal=$bench/bench/linux/webkit_minimal" "quellmar=$work/app/quellmar" |
  tee "$work/driver.out"
out=$(cat "$work/driver.out")
# field <label> <name>: the median the driver printed after <name> for that program.
field() { sed -n "s/^median $1 .* $2 \([0-9.]*\) .*/\1/p" <<<"$out"; }
m_start=$(field minimal first-message-ms)
q_start=$(field quellmar first-message-ms)
q_alone=$(sed -n 's/^median quellmar .* alone-runs \([0-9]*\).*/\1/p' <<<"$out")
# PSS divides shared pages among every process that maps them: runs during which other WebKit
# processes were on the machine read low, so the runs without them count when there are 3.
if [ "$q_alone" -ge 3 ]; then
  q_pss=$(field quellmar alone-pss-mib)
  pss_runs="$q_alone runs without other WebKit processes on the machine"
else
  q_pss=$(field quellmar pss-mib)
  pss_runs="$runs runs, other WebKit processes on the machine: may read low"
fi
echo
awk -v m="$m_start" -v q="$q_start" -v r="$max_ratio" -v n="$runs" 'BEGIN {
  ratio = q / m
  printf "Linux launcher, start to the page'"'"'s first message: median %.0f ms against %.0f ms for a minimal WebKitGTK program, ratio %.3f (required <= %.2f; %d runs each): %s\n",
    q, m, ratio, r, n, (ratio <= r ? "PASS" : "FAIL") }'
awk -v p="$q_pss" -v max="$max_pss" -v how="$pss_runs" 'BEGIN {
  printf "Linux launcher, memory once settled (PSS of the launcher, its WebKit processes and their sandbox): median %.1f MiB (required <= %d MiB; %s): %s\n",
    p, max, how, (p <= max ? "PASS" : "FAIL") }'

"$bench/bench/linux/helper_cpu" "$launcher" "$helper_runs" "$helper_seconds" | tee "$work/helper.out"
h_cpu=$(sed -n 's/^median helper-cpu-percent \([0-9.]*\) .*/\1/p' "$work/helper.out")
echo
awk -v c="$h_cpu" -v max="$max_helper_cpu" -v n="$helper_runs" -v s="$helper_seconds" 'BEGIN {
  printf "Linux branding helper, CPU while 60 other windows are on the screen and one moves every 10 ms: median %.2f %% of one core (required <= %d %%; %d runs of %.1f s): %s\n",
    c, max, n, s, (c <= max ? "PASS" : "FAIL")
  exit (c <= max ? 0 : 1) }'
