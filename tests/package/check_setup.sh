#!/usr/bin/env bash
# check_setup.sh SOURCE BUILD PLAYER RUNTIME WORK
# The players' setup that scripts/dist-windows.sh builds (packaging/windows/setup.nsi), built in a
# copy of the tree under WORK from the Windows build in BUILD, with PLAYER as ruffle.exe, and run
# under Wine in one prefix (WORK/wine) with the stand-in WebView2 runtime RUNTIME registered:
# 1. Two builds give the same bytes; the shortcut's identity is the taskbar identity of product.h;
#    an unsigned build is unsigned.
# 2. SIGN_CERT and SIGN_KEY (a throw-away certificate made here) sign the launcher in the zip and
#    the setup, each checked with osslsigncode verify; a signed build is reproducible too. Under
#    Wine, the signed setup installs a signed launcher and uninstaller.
# 3. A silent install goes to the user's programs folder: the files, the Start menu shortcut (no
#    desktop one), the uninstall entry; the installed launcher starts and reaches its page.
# 4. An upgrade or an uninstall while that launcher runs stops and changes nothing; once it is
#    closed, the upgrade replaces the files in place and keeps the player's own file and settings.
# 5. The shortcut's System.AppUserModel.ID is set and committed. Wine's shell link property store
#    only traces those calls (Wine 8, dlls/shell32/shelllink.c: propertystore_SetValue and
#    propertystore_Commit are FIXME stubs that answer S_OK), so the trace is what is checked here;
#    reading the identity back from the .lnk needs a real Windows.
# 6. A silent uninstall removes what was installed and keeps the settings and the player's file;
#    with /REMOVESETTINGS the settings go too. /D= installs elsewhere.
set -uo pipefail
src=$1 build=$2 player=$3 runtime=$4 work=$5
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
product_h=$build/generated/include/product.h
define() { sed -n "s/^#define $1 \"\(.*\)\"$/\1/p" "$2"; }
product=$(define QLM_PRODUCT_NAME "$product_h")
version=$(define QLM_VERSION "$product_h")
identity=$(define QLM_TASKBAR_ID "$product_h")

# A copy of what dist-windows.sh reads, with the build's outputs in place and a cmake that builds
# nothing. The product.h is a copy so that an older version can be built from it.
rm -rf "$work/tree" "$work/bin"
mkdir -p "$work/tree/scripts" "$work/tree/build/windows/generated/include" "$work/bin"
cp "$src/scripts/dist-windows.sh" "$src/scripts/sign-windows.sh" "$work/tree/scripts/"
cp -r "$src/assets" "$src/packaging" "$work/tree/"
ln -s "$build/src" "$work/tree/build/windows/src"
cp "$product_h" "$work/tree/build/windows/generated/include/"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
chmod +x "$work/bin/cmake"
setup=$work/tree/dist/Quellmar-Setup.exe
# dist [VAR=VALUE...]: runs dist-windows.sh with the player and the given variables.
dist() {
  (cd "$work/tree" && env -u SIGN_CERT -u SIGN_KEY PATH="$work/bin:$PATH" RUFFLE_EXE="$player" "$@" \
    scripts/dist-windows.sh >"$work/dist.log" 2>&1) || fail "dist-windows.sh failed: $(cat "$work/dist.log")"
}

# 2. A throw-away code signing certificate; the signed setup is kept for a run under Wine.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Quellmar test signer" \
  -addext "extendedKeyUsage=codeSigning" -keyout "$work/sign-key.pem" -out "$work/sign-cert.pem" \
  >/dev/null 2>&1 || fail "openssl could not make a test certificate"
signed() { dist SIGN_CERT="$work/sign-cert.pem" SIGN_KEY="$work/sign-key.pem"; }
verify() {
  osslsigncode verify -CAfile "$work/sign-cert.pem" -in "$1" >"$work/verify.log" 2>&1 ||
    fail "$2 is not signed by the test certificate: $(tail -3 "$work/verify.log")"
}
signed
verify "$setup" "the signed setup"
verify "$work/tree/dist/Quellmar.exe" "the launcher of the signed build"
unzip -p "$work/tree/dist/Quellmar-Windows.zip" Quellmar/Quellmar.exe >"$work/zipped.exe"
verify "$work/zipped.exe" "the launcher in the zip of the signed build"
cp "$setup" "$work/signed-setup.exe"
signed
cmp -s "$setup" "$work/signed-setup.exe" || fail "a second signed build gave other bytes"

# 1. The older build first: another version and another server.txt, for the upgrade.
sed -i "s/^#define QLM_VERSION .*/#define QLM_VERSION \"0.9.1\"/" \
  "$work/tree/build/windows/generated/include/product.h"
echo "# older" >>"$work/tree/assets/package/server.txt"
dist
cp "$setup" "$work/older-setup.exe"
cp "$product_h" "$work/tree/build/windows/generated/include/product.h"
cp "$src/assets/package/server.txt" "$work/tree/assets/package/server.txt"
dist
cp "$setup" "$work/first-setup.exe"
grep -qF "System.AppUserModel.ID: $identity" "$work/dist.log" ||
  fail "makensis did not report the identity $identity for the shortcut: $(cat "$work/dist.log")"
# The script hands that identity, under that key, to the shortcut's property store.
grep -q 'PROPERTYKEY}(${PKEY_AppUserModel_ID})' "$src/packaging/windows/taskbar_shortcut.nsh" &&
  grep -q '"${TASKBAR_ID}"' "$src/packaging/windows/taskbar_shortcut.nsh" ||
  fail "taskbar_shortcut.nsh does not set PKEY_AppUserModel_ID to TASKBAR_ID"
dist
cmp -s "$setup" "$work/first-setup.exe" || fail "a second build gave other bytes"
echo "Quellmar-Setup.exe: $(wc -c <"$setup") bytes"
osslsigncode verify -in "$setup" >/dev/null 2>&1 && fail "the setup is signed without SIGN_CERT"

# Wine: one prefix for every step below, made by tools/wine/run.sh. The setup's trace is needed,
# so the programs run with the prefix's settings but their own WINEDEBUG.
wine_dir=$work/wine
rm -rf "$wine_dir"
"$src/tools/wine/run.sh" "$wine_dir" --prepare || { fail "no Wine prefix"; exit 1; }
"$src/tests/windows/register_runtime.sh" "$wine_dir" "$runtime" >/dev/null ||
  fail "the stand-in runtime could not be registered"
export WINEPREFIX=$wine_dir/prefix HOME=$wine_dir/home WINEARCH=win64
export DISPLAY=":$(tr -d '[:space:]' <"$wine_dir/display")"
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree,mshtml="
export WINEDEBUG=-all
# win PROGRAM ARGS: runs a program, its output in $work/out; a program that hangs fails.
win() { timeout 120 wine "$@" </dev/null >"$work/out" 2>&1; }
unix() { winepath -u "$1" 2>/dev/null; }
profile=$(unix "$(wine cmd /c echo %USERPROFILE% 2>/dev/null | tr -d '\r')")
appdata=$profile/AppData/Roaming
programs=$profile/AppData/Local/Programs
menu_lnk="$appdata/Microsoft/Windows/Start Menu/Programs/$product.lnk"
desktop_lnk=$profile/Desktop/$product.lnk
key="HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$product"
value() { wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"; }
# uninstall DIR ARGS: the uninstaller runs from a copy of itself in the temporary folder, which
# nothing waits for; wait for its last steps: the uninstall entry, and with the box the settings.
uninstall() {
  local dir=$1
  shift
  win "$(winepath -w "$dir/Uninstall.exe")" /S "$@"
  for _ in $(seq 1 100); do
    if [ ! -e "$dir/Uninstall.exe" ] && ! wine reg query "$key" >/dev/null 2>&1; then
      case " $* " in
        *" /REMOVESETTINGS "*) [ -e "$appdata/$product" ] || break ;;
        *) break ;;
      esac
    fi
    sleep 0.2
  done
}
files="HUONG-DAN.txt Quellmar.exe Uninstall.exe WebView2Loader-LICENSE.txt WebView2Loader.dll ruffle.exe server.txt quellmar-check.exe"
same() { cmp -s "$1/$2" "$work/tree/build/dist/Quellmar/$2" || fail "$2 in $1 differs from the package's"; }

# 3. Silent install of the older build into the default folder.
dir=$programs/$product
win "$(winepath -w "$work/older-setup.exe")" /S || fail "the older setup failed: $(cat "$work/out")"
for f in $files; do [ -f "$dir/$f" ] || fail "$f not installed in $dir"; done
[ -f "$menu_lnk" ] || fail "no Start menu shortcut $menu_lnk"
[ ! -e "$desktop_lnk" ] || fail "a desktop shortcut that was not asked for"
[ "$(value DisplayVersion)" = "0.9.1" ] || fail "DisplayVersion after the older setup: $(value DisplayVersion)"
mkdir -p "$appdata/$product"
echo '{"server":"127.0.0.1:8080"}' >"$appdata/$product/config.json"
echo "ghi chu" >"$dir/ghi-chu.txt"

# The installed launcher with the stand-in runtime: it reaches its page and stays open.
rm -f "$dir/standin-log.txt" "$dir/standin-script.txt"
wine "$(winepath -w "$dir/$product.exe")" </dev/null >"$work/launcher.out" 2>&1 &
launcher=$!
for _ in $(seq 1 150); do grep -q '^document' "$dir/standin-log.txt" 2>/dev/null && break; sleep 0.2; done
grep -q '^document' "$dir/standin-log.txt" 2>/dev/null ||
  fail "the installed launcher did not reach its page: $(cat "$dir/standin-log.txt" 2>/dev/null)"

# 4. Upgrade while it runs: a silent setup cannot ask the player to close it, so it stops.
win "$(winepath -w "$setup")" /S
rc=$?
[ "$rc" -eq 2 ] || fail "the upgrade with the launcher running ended with $rc, not 2"
kill -0 "$launcher" 2>/dev/null || fail "the upgrade ended the running launcher"
[ "$(value DisplayVersion)" = "0.9.1" ] || fail "the stopped upgrade changed the version"
grep -q '^# older' "$dir/server.txt" || fail "the stopped upgrade replaced server.txt"
# So does the uninstaller, run in place (_?=) so that it is waited for.
win "$(winepath -w "$dir/Uninstall.exe")" /S "_?=$(winepath -w "$dir")"
rc=$?
[ "$rc" -eq 2 ] || fail "the uninstall with the launcher running ended with $rc, not 2"
[ -f "$dir/$product.exe" ] && [ -f "$menu_lnk" ] || fail "the stopped uninstall removed files"
kill -0 "$launcher" 2>/dev/null || fail "the uninstall ended the running launcher"
# 5. The player closes the launcher; the upgrade then goes through, and its shortcut's identity
# is set and committed (the trace of Wine's stub).
kill "$launcher"
wait "$launcher" 2>/dev/null
WINEDEBUG=-all,fixme+shell win "$(winepath -w "$setup")" /S ||
  fail "the upgrade failed: $(cat "$work/out")"
grep -q 'fixme:shell:propertystore_SetValue' "$work/out" ||
  fail "the setup set no property on its shortcut"
grep -q 'fixme:shell:propertystore_Commit' "$work/out" ||
  fail "the setup did not commit the shortcut's properties"
for f in $files; do [ "$f" = Uninstall.exe ] || same "$dir" "$f"; done
[ -f "$menu_lnk" ] || fail "the upgrade lost the Start menu shortcut"
[ -f "$dir/ghi-chu.txt" ] || fail "the upgrade removed the player's file"
[ -f "$appdata/$product/config.json" ] || fail "the upgrade touched the settings"

# The uninstall entry.
win_dir=$(winepath -w "$dir")
for expect in "DisplayName=$product" "DisplayVersion=$version" "Publisher=$product" \
  "DisplayIcon=$win_dir\\$product.exe,0" "InstallLocation=$win_dir" \
  "UninstallString=\"$win_dir\\Uninstall.exe\"" "QuietUninstallString=\"$win_dir\\Uninstall.exe\" /S" \
  "NoModify=0x1" "NoRepair=0x1"; do
  name=${expect%%=*}
  got=$(value "$name")
  [ "$got" = "${expect#*=}" ] || fail "uninstall entry $name is \"$got\", not \"${expect#*=}\""
done
size=$(($(value EstimatedSize)))
[ "$size" -ge $(($(du -sk "$dir" | cut -f1) / 2)) ] || fail "EstimatedSize $size KB is too small"

# The upgraded launcher starts too; the stand-in closes its window once the page is there.
rm -f "$dir/standin-log.txt"
echo close >"$dir/standin-script.txt"
timeout 60 wine "$(winepath -w "$dir/$product.exe")" </dev/null >"$work/launcher.out" 2>&1 ||
  fail "the upgraded launcher did not end by its close button"
grep -q '^document' "$dir/standin-log.txt" 2>/dev/null || fail "the upgraded launcher did not reach its page"
rm -f "$dir/standin-log.txt" "$dir/standin-script.txt"

# 6. Silent uninstall: the installed files, shortcuts and entry go; the player's file, and so the
#    folder, and the settings stay.
uninstall "$dir"
for f in $files; do [ ! -e "$dir/$f" ] || fail "$f left after the uninstall"; done
[ -f "$dir/ghi-chu.txt" ] || fail "the uninstall removed the player's file"
[ ! -e "$menu_lnk" ] || fail "the Start menu shortcut is left"
wine reg query "$key" >/dev/null 2>&1 && fail "the uninstall entry is left"
[ -f "$appdata/$product/config.json" ] || fail "the uninstall removed the settings without the box"

# /D= elsewhere, a folder name with Vietnamese letters; then removal with the settings box.
# No space in it: Wine quotes an argument that has one, and /D= must come unquoted.
dir="$profile/Trò-chơi/$product"
win "$(winepath -w "$setup")" /S "/D=$(winepath -w "$dir")" || fail "the setup with /D= failed"
[ -f "$dir/$product.exe" ] || fail "/D= not honoured: nothing in $dir"
[ ! -e "$programs/$product/$product.exe" ] || fail "/D= still installed into the default folder"
# A later setup without /D= upgrades that folder, not the default one.
rm "$dir/server.txt"
win "$(winepath -w "$setup")" /S || fail "the upgrade of the /D= folder failed"
[ -f "$dir/server.txt" ] || fail "the upgrade did not go to the folder of the earlier install"
[ ! -e "$programs/$product/$product.exe" ] || fail "the upgrade went to the default folder"
uninstall "$dir" /REMOVESETTINGS
[ ! -e "$dir" ] || fail "the install folder is left: $(ls -A "$dir")"
[ ! -e "$appdata/$product" ] || fail "the settings are left although the box was ticked"

# The signed setup installs a signed launcher and uninstaller.
dir="$profile/Signed/$product"
win "$(winepath -w "$work/signed-setup.exe")" /S "/D=$(winepath -w "$dir")" || fail "the signed setup failed"
verify "$dir/$product.exe" "the installed launcher"
verify "$dir/quellmar-check.exe" "the installed checker"
verify "$dir/Uninstall.exe" "the uninstaller"
uninstall "$dir"

"$src/tools/wine/run.sh" "$wine_dir" --stop
[ "$failures" -eq 0 ] && echo "setup checks passed"
exit "$((failures > 0))"
