#!/usr/bin/env bash
# Starts and stops the development game server for the end-to-end tests.
#   game_server.sh start DIR PROGRAM   start it on a free loopback port; DIR/port gets the port
#   game_server.sh stop DIR            stop the one started for DIR
# The accounts and the name are the ones the tests log in with and expect to see.
set -euo pipefail
cmd=$1 dir=$2
mkdir -p "$dir"
stop() {
  if [ -s "$dir/pid" ]; then kill "$(cat "$dir/pid")" 2>/dev/null || true; fi
  rm -f "$dir/pid" "$dir/port"
}
if [ "$cmd" = stop ]; then
  stop
  exit 0
fi
stop
# Stdio away from ctest's pipes, or ctest would wait for the server to end.
setsid "$3" --port 0 --account "Đức:mật khẩu 1" --name "Máy chủ thử" --online 7 \
  </dev/null >"$dir/out" 2>&1 &
echo $! >"$dir/pid"
for _ in $(seq 1 100); do
  port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$dir/out")
  if [ -n "$port" ]; then
    echo "$port" >"$dir/port"
    exit 0
  fi
  kill -0 "$(cat "$dir/pid")" 2>/dev/null || break
  sleep 0.1
done
echo "game_server.sh: the server did not start:" >&2
cat "$dir/out" >&2
stop
exit 1
