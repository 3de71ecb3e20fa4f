#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, headless: one Xvfb and one Wine prefix per build
# folder, made on first use under a lock, so tests can start in parallel.
#   run.sh DIR PROGRAM ARGS...   run a program
#   run.sh DIR --prepare         only make the prefix and the X server
#   run.sh DIR --prepare --window-manager
#                                the same, and from then on DIR's X server has a window manager
#                                (openbox), as a player's desktop has: without one, Wine waits
#                                2 s for a window state that never comes each time a window of
#                                the program is hidden, and the program answers nothing meanwhile
#   run.sh DIR --stop            stop the X server, its window manager and the Wine server of DIR
set -euo pipefail
dir=$1
shift
mkdir -p "$dir/home"
dir=$(cd "$dir" && pwd)
export WINEPREFIX="$dir/prefix" HOME="$dir/home" WINEDEBUG=-all WINEARCH=win64
# No Mono or Gecko installer dialogs: the programs under test need neither. No debugger either:
# a program that crashes ends with an error code instead of waiting in it.
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"

xvfb_alive() { [ -s "$dir/xvfb.pid" ] && kill -0 "$(cat "$dir/xvfb.pid")" 2>/dev/null; }
wm_alive() { [ -s "$dir/wm.pid" ] && kill -0 "$(cat "$dir/wm.pid")" 2>/dev/null; }

if [ "${1:-}" = "--stop" ]; then
  # Wait until it is gone: a next run must not reach a server that is still ending.
  wineserver -k 2>/dev/null || true
  timeout 30 wineserver -w 2>/dev/null || true
  if wm_alive; then kill "$(cat "$dir/wm.pid")" 2>/dev/null || true; fi
  if xvfb_alive; then kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true; fi
  rm -f "$dir/xvfb.pid" "$dir/display" "$dir/wm.pid"
  exit 0
fi
[ "${1:-}" = "--prepare" ] && [ "${2:-}" = "--window-manager" ] && touch "$dir/window-manager"

exec 9>"$dir/lock"
flock 9
if ! xvfb_alive; then
  rm -f "$dir/display"
  # Stdio to /dev/null: a server that kept the test's pipes open would make ctest wait for it.
  setsid Xvfb -displayfd 8 -screen 0 1280x1024x24 -nolisten tcp 8>"$dir/display" </dev/null >/dev/null 2>&1 &
  echo $! >"$dir/xvfb.pid"
  for _ in $(seq 1 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
  [ -s "$dir/display" ] || { echo "run.sh: Xvfb did not start" >&2; exit 1; }
fi
export DISPLAY=":$(tr -d '[:space:]' <"$dir/display")"
if [ -f "$dir/window-manager" ] && ! wm_alive; then
  # openbox names itself on the root window before it has finished starting; its startup command
  # runs once it has.
  rm -f "$dir/wm-ready"
  setsid openbox --sm-disable --startup "touch '$dir/wm-ready'" </dev/null >/dev/null 2>&1 &
  echo $! >"$dir/wm.pid"
  for _ in $(seq 1 300); do [ -f "$dir/wm-ready" ] && break; sleep 0.1; done
  [ -f "$dir/wm-ready" ] || { echo "run.sh: openbox did not start" >&2; exit 1; }
fi
if [ ! -f "$WINEPREFIX/.prepared" ]; then
  # Parallel first starts of a fresh prefix race; make it once and wait for it to settle.
  wineboot -i </dev/null >/dev/null 2>&1 || true
  wineserver -w
  touch "$WINEPREFIX/.prepared"
fi
# Keep one Wine server up until --stop: a server that exits when idle between two tests can race
# with the next program's start, which then fails (CreateProcess error 1359).
wineserver -p </dev/null >/dev/null 2>&1 || true

flock -u 9
exec 9>&-

[ "${1:-}" = "--prepare" ] && exit 0

# The program's output goes through a file: Wine's background services, started by whichever
# program needs them first, inherit its output handles and outlive it, and a test runner that
# waits for its pipe to close would wait for them.
out=$(mktemp "$dir/output.XXXXXX")
trap 'rm -f "$out"' EXIT
set +e
wine "$@" </dev/null >"$out" 2>&1
rc=$?
set -e
cat "$out"
exit $rc
