#!/usr/bin/env bash
# Builds the Windows packages from the same files: Quellmar.exe, quellmar-check.exe (the operators'
# console check of a game server), Microsoft's WebView2Loader.dll with its licence, ruffle.exe (from RUFFLE_EXE=<path> when given), the players' read-me and a
# sample server.txt that holds only comments.
#   dist/Quellmar-Windows.zip   to unpack anywhere
#   dist/Quellmar-Setup.exe     the per-user setup (packaging/windows/setup.nsi, NSIS 3)
# SIGN_CERT=<certificate> SIGN_KEY=<private key> sign the programs, the setup and its uninstaller
# (scripts/sign-windows.sh); without them nothing is signed. SOURCE_DATE_EPOCH sets the files'
# dates and the signing time; the same inputs give the same bytes.
set -euo pipefail
cd "$(dirname "$0")/.."

export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-1767225600} # 2026-01-01 00:00:00 UTC
signing=""
if [ -n "${SIGN_CERT:-}" ] || [ -n "${SIGN_KEY:-}" ]; then
  [ -f "${SIGN_CERT:-}" ] && [ -f "${SIGN_KEY:-}" ] ||
    { echo "make-dist: signing needs both SIGN_CERT and SIGN_KEY as files" >&2; exit 1; }
  export SIGN_CERT SIGN_KEY
  signing=$PWD/scripts/sign-windows.sh
fi

cmake --preset windows >/dev/null
cmake --build --preset windows --target Quellmar quellmar-check

stage=build/dist/Quellmar
rm -rf "$stage" dist/Quellmar-Windows.zip dist/Quellmar-Setup.exe dist/Quellmar.exe
mkdir -p "$stage" dist
built=build/windows/src/windows
cp "$built/Quellmar.exe" "$built/WebView2Loader.dll" "$built/WebView2Loader-LICENSE.txt" "$stage/"
cp build/windows/src/check/quellmar-check.exe "$stage/"
cp assets/package/HUONG-DAN.txt assets/package/server.txt "$stage/"
if [ -n "${RUFFLE_EXE:-}" ]; then
  [ -f "$RUFFLE_EXE" ] || { echo "make-dist: RUFFLE_EXE=$RUFFLE_EXE is not a file" >&2; exit 1; }
  cp "$RUFFLE_EXE" "$stage/ruffle.exe"
else
  echo "WARNING: RUFFLE_EXE not given: the package has no ruffle.exe, so the game cannot start." >&2
  echo "         Build it again with: make dist RUFFLE_EXE=/path/to/ruffle.exe" >&2
fi
[ -z "$signing" ] || "$signing" "$stage/Quellmar.exe"
[ -z "$signing" ] || "$signing" "$stage/quellmar-check.exe"
# Fixed dates and order, so the same inputs give the same package.
find "$stage" -exec touch -d "@$SOURCE_DATE_EPOCH" {} +
(cd build/dist && find Quellmar -type f | LC_ALL=C sort | zip -X -q -D "../../dist/Quellmar-Windows.zip" -@)
cp "$stage/Quellmar.exe" dist/Quellmar.exe

# The setup: names and version from the build's product.h, the launcher's own icon.
makensis -V2 -INPUTCHARSET UTF8 \
  -DPRODUCT_H="$PWD/build/windows/generated/include/product.h" -DSTAGE="$PWD/$stage" \
  -DICON="$PWD/$built/res/quellmar.ico" -DOUTFILE="$PWD/dist/Quellmar-Setup.exe" \
  ${signing:+-DSIGN="$signing"} packaging/windows/setup.nsi
