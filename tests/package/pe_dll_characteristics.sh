#!/usr/bin/env bash
# pe_dll_characteristics.sh OBJDUMP FILE
# The DllCharacteristics flags in a PE file's optional header, one name a line, as the PE format
# names them without their IMAGE_DLLCHARACTERISTICS_ prefix; read from the value that OBJDUMP -p
# prints, so that no objdump's own spelling of the flags matters.
set -euo pipefail
hex=$("$1" -p "$2" | awk '$1 == "DllCharacteristics" && !n++ { print $2 }')
if [[ ! "$hex" =~ ^[0-9a-fA-F]+$ ]]; then
  echo "pe_dll_characteristics: no DllCharacteristics read from $2" >&2
  exit 1
fi
value=$((16#$hex))
names=([5]=HIGH_ENTROPY_VA [6]=DYNAMIC_BASE [7]=FORCE_INTEGRITY [8]=NX_COMPAT [9]=NO_ISOLATION
  [10]=NO_SEH [11]=NO_BIND [12]=APPCONTAINER [13]=WDM_DRIVER [14]=GUARD_CF
  [15]=TERMINAL_SERVER_AWARE)
for bit in "${!names[@]}"; do
  if ((value >> bit & 1)); then echo "${names[$bit]}"; fi
done
