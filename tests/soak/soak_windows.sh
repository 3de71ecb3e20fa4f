#!/usr/bin/env bash
# The Windows launcher's soak: the development game server in chaos mode, soak_windows.exe under
# Wine driving Quellmar.exe, and beside it a sampler of the Wine process that runs the launcher
# (PSS, descriptors, threads: what Linux sees of it) into proc.csv. Then soak_report, when given.
#   soak_windows.sh WINE_DIR DRIVER LAUNCHER LOADER PLAYER RUNTIME_DIR SERVER_PROGRAM OUT MINUTES
#                   SEED [SAMPLE_MS [REPORT]]
# WINE_DIR is the soak's own folder for tools/wine/run.sh: its prefix gets the stand-in runtime
# of RUNTIME_DIR (a version folder) registered, and its X server a window manager, as a player's
# desktop has (without one, each box the launcher closes holds its window ~2 s in Wine). The
# runtime's DLL also notes the addresses the page opens.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
wine_dir=$1 driver=$2 launcher=$3 loader=$4 player=$5 runtime_dir=${6%/} server_program=$7 out=$8
minutes=$9 seed=${10}
sample_ms=${11:-5000}
report=${12:-}
password='mật-khẩu-soak-7'

rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)
server_dir=$out/server

sampler_pid=
cleanup() {
  [ -n "$sampler_pid" ] && kill "$sampler_pid" 2>/dev/null || true
  "$root/tools/game_server/serve.sh" stop "$server_dir" || true
  "$root/tools/wine/run.sh" "$wine_dir" --stop || true
}
trap cleanup EXIT

"$root/tools/wine/run.sh" "$wine_dir" --prepare --window-manager
"$root/tests/windows/register_runtime.sh" "$wine_dir" "$runtime_dir" >/dev/null

"$root/tools/game_server/serve.sh" start "$server_dir" "$server_program" \
  --account "soak:$password" --name "Máy chủ soak" --online 12 --chaos "$seed"
port=$(cat "$server_dir/port")
started_ms=$(date +%s%3N)

# The launcher's Wine process: the one whose command line names Quellmar.exe in the soak's own
# folder, without --game-window (its helpers). A new process id is a new life.
"$here/wine_sampler.sh" "$out/app" "$sample_ms" >"$out/proc.csv" &
sampler_pid=$!

set +e
"$root/tools/wine/run.sh" "$wine_dir" "$driver" --launcher "$launcher" --loader "$loader" \
  --player "$player" --recorder "$runtime_dir/EBWebView/x64/EmbeddedBrowserWebView.dll" \
  --out "$out" --server "127.0.0.1:$port" --minutes "$minutes" --seed "$seed" --sample-ms "$sample_ms"
rc=$?
set -e

# The server's periods into the events, at the times it took them (one every 8 s).
sed -n 's/^chaos \([0-9]*\) \(.*\)$/\1 \2/p' "$server_dir/out" | while read -r n name; do
  echo "$((started_ms + n * 8000)) server $n $name"
done >>"$out/events.log"

if [ -n "$report" ]; then
  "$report" "$out" || rc=1
fi
exit $rc
