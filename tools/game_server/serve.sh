#!/usr/bin/env bash
# Starts and stops the development game server on a free loopback port, for tests, benchmarks
# and `make run`.
#   serve.sh start DIR PROGRAM [ARGS...]   start PROGRAM --port 0 ARGS...; once it listens,
#                                          DIR/port holds its port, DIR/pid its process id
#   serve.sh stop DIR                      stop the one started for DIR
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
program=$3
shift 3
# Stdio away from the caller's pipes, or a ctest run would wait for the server to end.
setsid "$program" --port 0 "$@" </dev/null >"$dir/out" 2>&1 &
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
echo "serve.sh: the server did not start:" >&2
cat "$dir/out" >&2
stop
exit 1
