#!/usr/bin/env bash
# wine_check.sh SOURCE WINE_DIR CHECKER GAME_SERVER WORK
# quellmar-check.exe under Wine against the development game server (a native program): the
# password from standard input, Vietnamese in its arguments and output, its verdicts and exit
# codes for a good server, a wrong password, a closed game port and an address where nothing
# listens.
set -uo pipefail
src=$1 wine_dir=$2 checker=$3 server=$4 work=$5
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
serve=$src/tools/game_server/serve.sh
mkdir -p "$work"
trap '"$serve" stop "$work/good"; "$serve" stop "$work/closed"' EXIT
"$serve" start "$work/good" "$server" --game-sockets --account "Đức:bí-mật-9876" || exit 1
"$serve" start "$work/closed" "$server" --account "Đức:bí-mật-9876" || exit 1
good=127.0.0.1:$(cat "$work/good/port")
# The first server's port, once it has stopped, is one where nothing listens.
dead_port=$(cat "$work/closed/port")
"$serve" stop "$work/closed"
"$serve" start "$work/closed" "$server" --account "Đức:bí-mật-9876" || exit 1
closed=127.0.0.1:$(cat "$work/closed/port")

"$src/tools/wine/run.sh" "$wine_dir" --prepare || exit 1
export WINEPREFIX=$wine_dir/prefix HOME=$wine_dir/home WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree,mshtml="
export DISPLAY=":$(tr -d '[:space:]' <"$wine_dir/display")"
# Wine hands the arguments over in the locale's encoding.
export LC_ALL=C.UTF-8

# run PASSWORD EXPECTED_CODE ARGS...: the checker with the password on standard input.
run() {
  local password=$1 want=$2
  shift 2
  printf '%s\n' "$password" | timeout 120 wine "$checker" "$@" >"$work/out" 2>&1
  local rc=$?
  [ "$rc" = "$want" ] || fail "quellmar-check $* ended with $rc, not $want: $(cat "$work/out")"
}
has() { grep -qF -- "$1" "$work/out" || fail "no \"$1\" in: $(cat "$work/out")"; }

run "bí-mật-9876" 0 "$good" "Đức"
has "tài khoản “Đức”"
has "OK    Cổng chính sách: 127.0.0.1:"
has "KẾT QUẢ: người chơi đăng nhập và vào game được."
grep -q "bí-mật-9876" "$work/out" && fail "the password is in the report"

run "sai" 1 "$good" "Đức"
has "FAIL  Đăng nhập (POST /api/login): người chơi thấy “Sai tài khoản hoặc mật khẩu.” — HTTP 401"

run "bí-mật-9876" 1 "$closed" "Đức"
has "OK    Tệp game (Game/Client.swf)"
has "FAIL  Cổng game: 127.0.0.1:7210: không kết nối TCP được"

run "" 1 "127.0.0.1:$dead_port"
has "FAIL  Trạng thái (GET /web/status): người chơi thấy “Không kết nối được máy chủ 127.0.0.1:$dead_port."

run "" 3 --json "$good"
has '"exitCode": 3'

[ "$failures" -eq 0 ] && echo "quellmar-check.exe checks passed"
exit "$((failures > 0))"
