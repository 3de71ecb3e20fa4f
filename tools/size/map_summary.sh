#!/usr/bin/env bash
# map_summary.sh MAP [N]: the bytes of a linked program by input file, read from a GNU ld map.
# Prints the total and the N (30) largest input files, split into the output sections of a PE
# file; "other" is .data, .rsrc, .idata, .reloc and the rest. Archive members show as
# lib.a(member.o); with AR=1 members are added up per archive. A map of every executable:
#   cmake --preset windows -B build/windows-map -DCMAKE_EXE_LINKER_FLAGS=-Wl,-Map=%.map
# writes Quellmar.exe.map beside Quellmar.exe (ld puts the output's path in place of %).
set -euo pipefail
map=$1 n=${2:-30}
awk -v by_archive="${AR:-0}" '
  function hex(s,   v, i) {
    v = 0; s = tolower(substr(s, 3))
    for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
    return v
  }
  # SIZE is a hex field; the file name is field F to the end of the line ("dll stuff" has a
  # space, which becomes _ to keep the columns).
  function add(size, f,   file, i, sec) {
    if (size !~ /^0x/ || NF < f) return
    size = hex(size)
    if (size == 0 || out == ".bss") return
    file = $f
    for (i = f + 1; i <= NF; i++) file = file "_" $i
    sub(/.*\//, "", file)
    if (by_archive) sub(/\(.*/, "", file)
    sec = out ~ /^\.(text|rdata|xdata|pdata)$/ ? out : "other"
    bytes[file, sec] += size; total[file] += size
    bytes["TOTAL", sec] += size; total["TOTAL"] += size
  }
  /^Linker script and memory map/ { on = 1; next }
  !on { next }
  # An output section starts in the first column: ".text  0xADDR  0xSIZE".
  /^\.[^ ]/ { out = $1; next }
  # An input section: " .name 0xADDR 0xSIZE FILE", or a long name alone with the rest below it.
  /^ (\.[^ ]|COMMON)/ { if (NF == 1) pending = 1; else add($3, 4); next }
  pending && /^ +0x/ { pending = 0; add($2, 3); next }
  { pending = 0 }
  END {
    for (f in total)
      printf "%-48s %9d %9d %8d %8d %8d %8d\n", f, total[f], bytes[f, ".text"],
        bytes[f, ".rdata"], bytes[f, ".xdata"], bytes[f, ".pdata"], bytes[f, "other"]
  }' "$map" | sort -k2,2nr | awk -v n="$n" '
  NR == 1 { printf "%-48s %9s %9s %8s %8s %8s %8s\n", "file", "bytes", ".text", ".rdata",
              ".xdata", ".pdata", "other" }
  NR <= n + 1'
