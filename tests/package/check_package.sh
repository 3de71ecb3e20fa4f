#!/usr/bin/env bash
# check_package.sh OBJDUMP EXE LOADER LICENSE PLAYER SOURCE WORK CHECKER
# 1. EXE, CHECKER (quellmar-check.exe) and LOADER (Microsoft's WebView2Loader.dll, shipped beside
#    it with LICENSE), import only DLLs that every Windows has; CHECKER is a console program.
# 2. scripts/dist-windows.sh, run in a copy of the tree under WORK with the build step stubbed out
#    and EXE in the build's place, packs what operators ship, with and without RUFFLE_EXE
#    (PLAYER stands in for the real player).
# 3. EXE is at most 1,200,000 bytes; its size is printed on every run. A change that pulls in a
#    large part of the C++ runtime shows here (std::filesystem in one function costs 800 KB of
#    locale and iostream code); tools/size/map_summary.sh tells where the bytes come from.
# 4. EXE's PE header asks Windows for ASLR with a high-entropy 64-bit address space and for DEP
#    (DllCharacteristics DYNAMIC_BASE, HIGH_ENTROPY_VA, NX_COMPAT). LOADER's flags, which are
#    Microsoft's to set, are printed as they are.
# 5. EXE imports neither winhttp.dll nor shell32.dll at process start: they load on first use
#    (src/windows/delay_load), as each cost milliseconds before the window.
set -uo pipefail
objdump=$1 exe=$2 loader=$3 license=$4 player=$5 src=$6 work=$7 checker=$8
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Windows' own DLLs that a static MinGW build of the launcher may import.
allowed=" advapi32.dll comctl32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll "
allowed+="shell32.dll shlwapi.dll user32.dll version.dll winhttp.dll ws2_32.dll "
for binary in "$exe" "$checker" "$loader"; do
  imports=$("$objdump" -p "$binary" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
  [ -n "$imports" ] || fail "no imports read from $binary"
  for dll in $imports; do
    case "$allowed" in
      *" $dll "*) ;;
      *) fail "$(basename "$binary") imports $dll, which Windows does not have" ;;
    esac
  done
  if [ "$binary" = "$exe" ]; then
    for dll in winhttp.dll shell32.dll; do
      case " $(echo $imports) " in
        *" $dll "*) fail "$(basename "$exe") imports $dll at start; its .def in src/windows/delay_load lacks a function" ;;
      esac
    done
  fi
done

pe_flags() { "$(dirname "$0")/pe_dll_characteristics.sh" "$objdump" "$1" | paste -sd ' ' -; }
exe_flags=$(pe_flags "$exe")
echo "$(basename "$exe"): DllCharacteristics $exe_flags"
for flag in DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT; do
  case " $exe_flags " in
    *" $flag "*) ;;
    *) fail "$(basename "$exe") lacks $flag in its PE header" ;;
  esac
done
echo "$(basename "$loader"): DllCharacteristics $(pe_flags "$loader")"
subsystem=$("$objdump" -p "$checker" | sed -n 's/^Subsystem[[:space:]]*//p')
case "$subsystem" in
  *"(Windows CUI)"*) ;;
  *) fail "$(basename "$checker") is not a console program: $subsystem" ;;
esac
echo "$(basename "$checker"): $(wc -c <"$checker") bytes"

limit=1200000
size=$(wc -c <"$exe")
echo "$(basename "$exe"): $size bytes (limit $limit)"
[ "$size" -le "$limit" ] || fail "$(basename "$exe") is $size bytes, more than $limit"

# A copy of what dist-windows.sh reads, with a cmake that builds nothing.
rm -rf "$work"
mkdir -p "$work/tree/scripts" "$work/tree/assets/package" "$work/tree/build/windows/src/windows" \
  "$work/tree/build/windows/src/check" "$work/bin"
cp "$src/scripts/dist-windows.sh" "$src/scripts/sign-windows.sh" "$work/tree/scripts/"
cp "$src/assets/package/HUONG-DAN.txt" "$src/assets/package/server.txt" "$work/tree/assets/package/"
# The setup is built too (check_setup.sh looks at it): its script, and the icon and product.h
# from the build beside EXE.
cp -r "$src/packaging" "$work/tree/"
mkdir -p "$work/tree/build/windows/src/windows/res" "$work/tree/build/windows/generated/include"
cp "$(dirname "$exe")/res/quellmar.ico" "$work/tree/build/windows/src/windows/res/"
cp "$(dirname "$exe")/../../generated/include/product.h" "$work/tree/build/windows/generated/include/"
cp "$exe" "$work/tree/build/windows/src/windows/Quellmar.exe"
cp "$checker" "$work/tree/build/windows/src/check/quellmar-check.exe"
cp "$loader" "$work/tree/build/windows/src/windows/WebView2Loader.dll"
cp "$license" "$work/tree/build/windows/src/windows/WebView2Loader-LICENSE.txt"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
chmod +x "$work/bin/cmake"

# dist RUFFLE_EXE: runs dist-windows.sh; leaves its stderr in $work/stderr.
dist() {
  (cd "$work/tree" && env -u RUFFLE_EXE PATH="$work/bin:$PATH" ${1:+RUFFLE_EXE="$1"} \
    scripts/dist-windows.sh >/dev/null 2>"$work/stderr")
}
zip="$work/tree/dist/Quellmar-Windows.zip"
same() { unzip -p "$zip" "$1" | cmp -s - "$2" || fail "$1 in the package differs from $2"; }

if dist ""; then
  got=$(unzip -Z1 "$zip" | LC_ALL=C sort | tr '\n' ' ')
  [ "$got" = "Quellmar/HUONG-DAN.txt Quellmar/Quellmar.exe Quellmar/WebView2Loader-LICENSE.txt Quellmar/WebView2Loader.dll Quellmar/quellmar-check.exe Quellmar/server.txt " ] ||
    fail "package without the player holds: $got"
  same Quellmar/WebView2Loader.dll "$loader"
  same Quellmar/WebView2Loader-LICENSE.txt "$license"
  grep -q "RUFFLE_EXE" "$work/stderr" || fail "no warning that ruffle.exe is missing"
  same Quellmar/Quellmar.exe "$exe"
  same Quellmar/quellmar-check.exe "$checker"
  same Quellmar/HUONG-DAN.txt "$src/assets/package/HUONG-DAN.txt"
  # The sample server file must not point the launcher anywhere: comments and blank lines only.
  if unzip -p "$zip" Quellmar/server.txt | tr -d '\r' | grep -qv '^[[:space:]]*\(#.*\)\?$'; then
    fail "server.txt holds a line that is not a comment"
  fi
else
  fail "dist-windows.sh without RUFFLE_EXE failed: $(cat "$work/stderr")"
fi

if dist "$player"; then
  got=$(unzip -Z1 "$zip" | LC_ALL=C sort | tr '\n' ' ')
  [ "$got" = "Quellmar/HUONG-DAN.txt Quellmar/Quellmar.exe Quellmar/WebView2Loader-LICENSE.txt Quellmar/WebView2Loader.dll Quellmar/quellmar-check.exe Quellmar/ruffle.exe Quellmar/server.txt " ] ||
    fail "package with the player holds: $got"
  same Quellmar/ruffle.exe "$player"
  ! grep -q "WARNING" "$work/stderr" || fail "warned about ruffle.exe that was given"
else
  fail "dist-windows.sh with RUFFLE_EXE failed: $(cat "$work/stderr")"
fi

# A RUFFLE_EXE that is not a file stops the package rather than shipping one without the player.
if dist "$work/no-such-ruffle.exe"; then fail "dist-windows.sh accepted a missing RUFFLE_EXE"; fi

[ "$failures" -eq 0 ] && echo "package checks passed"
exit "$((failures > 0))"
