#!/usr/bin/env bash
# `make run`: the Linux launcher on this desktop ($DISPLAY) against the development game server.
# Builds the linux preset, starts the server on a free port of 127.0.0.1 with the account
# Test / test, and runs a copy of quellmar from build/run/ with server.txt beside it (a copy, not
# a link: the launcher reads server.txt beside its real path) and the stand-in player as ruffle,
# or the program RUFFLE_LINUX names. Settings and the player's log go to build/run/config/.
# The server stops when the launcher exits.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ]; then
  echo "make run: no DISPLAY; the launcher needs an X display (or XWayland)" >&2
  exit 1
fi

cmake --preset linux >/dev/null
cmake --build build/linux --target quellmar standin_player_x11 quellmar-game-server

run=build/run
mkdir -p "$run/config"
cp -f build/linux/src/linux/quellmar "$run/quellmar"
if [ -n "${RUFFLE_LINUX:-}" ]; then
  cp -f "$RUFFLE_LINUX" "$run/ruffle"
else
  cp -f build/linux/tools/standin_player_x11/standin_player_x11 "$run/ruffle"
  # The stand-in's part: a game window a second after the start, retitled as Ruffle does, and
  # open until it is closed (or 10 minutes have passed).
  export QLM_STANDIN_SCRIPT="out stand-in player started;sleep 1000;window 1400 800;title Ruffle - Client.swf"
  export QLM_STANDIN_MAX_MS=600000
fi
chmod +x "$run/ruffle"

tools/game_server/serve.sh start "$run/server" build/linux/tools/game_server/quellmar-game-server \
  --account "Test:test"
trap 'tools/game_server/serve.sh stop "$run/server"' EXIT
address=127.0.0.1:$(cat "$run/server/port")
printf '# written by make run\n%s\n' "$address" >"$run/server.txt"

echo "game server on $address; account Test, password test; log in $run/config/Quellmar/ruffle.log"
XDG_CONFIG_HOME="$PWD/$run/config" "$run/quellmar"
