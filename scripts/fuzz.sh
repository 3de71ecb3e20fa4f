#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs each for a bounded time.
#   scripts/fuzz.sh [seconds]    seconds per target, 60 when not given
# The corpus grows in build/fuzz/corpus across runs; a crash leaves its input in
# build/fuzz/artifacts and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
build=${QLM_FUZZ_BUILD:-build/fuzz}
targets=(server_address_fuzz server_file_fuzz status_document_fuzz login_reply_fuzz reply_script_fuzz
  player_log_fuzz)

cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build"

mkdir -p "$build/artifacts"
status=0
for t in "${targets[@]}"; do
  name=${t%_fuzz}
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  dict=()
  [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
  echo "== $t: ${seconds}s"
  if ! "$build/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$name-" "${dict[@]}" "$corpus" "fuzz/seeds/$name" \
      2>"$build/$t.log"; then
    status=1
    tail -n 60 "$build/$t.log"
    echo "== $t FAILED (log: $build/$t.log)"
  else
    grep -E '^stat::number_of_executed_units|^stat::new_units_added' "$build/$t.log" | sed "s/^/$t /"
  fi
done
exit $status
