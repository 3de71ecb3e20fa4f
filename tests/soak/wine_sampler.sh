#!/usr/bin/env bash
# wine_sampler.sh APP_DIR SAMPLE_MS: what Linux sees of the Wine process running APP_DIR's
# Quellmar.exe (not its helpers, which run with --game-window), as CSV on standard output, one row
# every SAMPLE_MS until killed: anonymous memory and PSS in KiB, open descriptors, threads. A new
# process is a new life.
set -uo pipefail
app=$1 sample_ms=$2
# Wine shows the program as its Windows path, with the soak's folder on the Z: drive.
want=$(printf 'Z:%s\\Quellmar.exe' "$(realpath -m "$app" | tr / '\\')")
echo "unix_ms,life,launcher_anon_kib,launcher_pss_kib,fds,threads"
life=0 last=
while :; do
  now=$(date +%s%3N)
  pid=
  for d in /proc/[0-9]*; do
    cmd=$( { tr '\0' ' ' <"$d/cmdline"; } 2>/dev/null) || continue
    case $cmd in
      *--game-window*) ;;
      "$want"*) pid=${d#/proc/} && break ;;
    esac
  done
  if [ -n "$pid" ]; then
    [ "$pid" != "$last" ] && life=$((life + 1)) && last=$pid
    read -r anon pss < <(awk '/^Anonymous:/ {a = $2} /^Pss:/ {p = $2} END {print a, p}' \
      "/proc/$pid/smaps_rollup" 2>/dev/null)
    fds=$(ls "/proc/$pid/fd" 2>/dev/null | wc -l)
    threads=$(awk '/^Threads:/ {print $2}' "/proc/$pid/status" 2>/dev/null)
    echo "$now,$life,$anon,$pss,$fds,$threads"
  fi
  sleep "$(awk "BEGIN {print $sample_ms / 1000}")"
done
