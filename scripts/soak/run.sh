#!/usr/bin/env bash
# `make soak`: both launchers for a long time under chaos, each with its report in build/soak/.
#   run.sh [--minutes M] [--sanitizer-minutes M] [--seed S] [--only linux|linux-asan|windows]
#
# linux       the Linux launcher as the packages ship it (the linux preset's, stripped as
#             scripts/dist-linux.sh strips it) under Xvfb and openbox, driven with xdotool
#             (tests/soak/soak_linux.cpp)
# linux-asan  the same launcher built with AddressSanitizer and UndefinedBehaviorSanitizer
#             (build/linux-asan), its reports collected in build/soak/linux-asan/asan/
# windows     Quellmar.exe under Wine with the stand-in WebView2 runtime, its page played from a
#             long random script (tests/soak/soak_windows.cpp), in a Wine prefix of its own
#             (build/soak/wine)
# Each against the development game server in chaos mode, the stand-in player in chaos mode as
# its player. Each folder gets samples.csv, events.log, checks.txt, summary.txt and soak.png;
# build/soak/summary.txt gathers the summaries. The same seed makes the same choices (the timing
# of the programs still varies from run to run). Exit code 1 when any verdict fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

minutes=30 sanitizer_minutes= seed=$(date +%s) only=
while [ $# -gt 0 ]; do
  case $1 in
    --minutes) minutes=$2 ;;
    --sanitizer-minutes) sanitizer_minutes=$2 ;;
    --seed) seed=$2 ;;
    --only) only=$2 ;;
    *) echo "usage: $0 [--minutes M] [--sanitizer-minutes M] [--seed S] [--only KIND]" >&2; exit 2 ;;
  esac
  shift 2
done
sanitizer_minutes=${sanitizer_minutes:-$minutes}
want() { [ -z "$only" ] || [ "$only" = "$1" ]; }

out=build/soak
mkdir -p "$out"
failed=0
echo "soak: $minutes min per launcher, seed $seed" | tee "$out/summary.txt"

# The native programs: the Linux launcher, the stand-in player, the game server, the driver and
# the report.
cmake --preset linux >/dev/null
cmake --build --preset linux --target quellmar standin_player_x11 quellmar-game-server \
  quellmar-soak soak_report
server=build/linux/tools/game_server/quellmar-game-server
report=build/linux/tests/soak/soak_report

linux_soak() {  # NAME LAUNCHER MINUTES [--sanitizers]
  local name=$1 launcher=$2 mins=$3
  shift 3
  echo "soak: $name for $mins min into $out/$name"
  build/linux/tests/soak/quellmar-soak --launcher "$launcher" \
    --player build/linux/tools/standin_player_x11/standin_player_x11 --server "$server" \
    --out "$out/$name" --minutes "$mins" --seed "$seed" "$@" || true
  "$report" "$out/$name" >/dev/null || failed=1
  cat "$out/$name/summary.txt" >>"$out/summary.txt"
}

if want linux; then
  # As packed: the same build and the same stripping as the tar.gz and the .deb.
  mkdir -p "$out/pack"
  install -m 755 build/linux/src/linux/quellmar "$out/pack/quellmar"
  strip --remove-section=.comment --remove-section=.note "$out/pack/quellmar"
  linux_soak linux "$out/pack/quellmar" "$minutes"
fi

if want linux-asan; then
  # Without UBSan's vptr check: JavaScriptCore's shared_ptr objects, whose type information it
  # keeps to itself, are released through the launcher's own copy of libstdc++'s
  # _Sp_counted_base::_M_release_last_use_cold (the executable's copy interposes the library's),
  # and the check reports every such release as an object of the wrong type.
  cmake -S . -B build/linux-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQLM_LINUX_LAUNCHER=ON "-DQLM_SANITIZE=address,undefined;-fno-sanitize=vptr" -DBUILD_TESTING=OFF \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
  cmake --build build/linux-asan --target quellmar
  linux_soak linux-asan build/linux-asan/src/linux/quellmar "$sanitizer_minutes" --sanitizers
fi

if want windows; then
  cmake --preset windows >/dev/null
  cmake --build --preset windows --target Quellmar webview2_standin standin_player soak_windows
  wb=build/windows
  runtime=$(ls -d "$wb"/webview2-runtime/*/ | head -n 1)
  echo "soak: windows for $minutes min into $out/windows"
  tests/soak/soak_windows.sh "$out/wine" "$wb/tests/soak/soak_windows.exe" \
    "$wb/src/windows/Quellmar.exe" "$wb/src/windows/WebView2Loader.dll" \
    "$wb/tools/standin_player/standin_player.exe" "$root/${runtime%/}" \
    "$server" "$out/windows" "$minutes" "$seed" 5000 "$report" >/dev/null || failed=1
  cat "$out/windows/summary.txt" >>"$out/summary.txt"
fi

echo
cat "$out/summary.txt"
exit $failed
