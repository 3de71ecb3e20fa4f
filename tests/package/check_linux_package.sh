#!/usr/bin/env bash
# check_linux_package.sh LAUNCHER PLAYER SOURCE WORK CHECKER
# scripts/dist-linux.sh, run in a copy of the tree under WORK with the build step stubbed out and
# LAUNCHER and CHECKER (quellmar-check) in the build's place, packs what operators ship for Linux, with and without
# RUFFLE_LINUX (PLAYER stands in for the real player):
# - Quellmar-Linux.tar.gz: one folder Quellmar/ with exactly the expected entries, modes, owner
#   0/0 and one fixed date; the launcher and the checker stripped; the desktop entry valid, with the keys the
#   desktop matches the launcher's window and icon by.
# - quellmar_<version>_<arch>.deb: the version CMakeLists.txt gives, exactly the expected files,
#   modes and links, Depends computed from the launcher's libraries, server.txt a conffile,
#   nothing lintian counts as an error or a warning.
# - The packed launcher and checker have every hardening feature that dpkg-buildflags enables here, as
#   hardening-check finds them; its report is printed on every run.
# - Both packages are the same bytes when built again from sources with other dates, under
#   another umask.
set -uo pipefail
launcher=$1 player=$2 src=$3 work=$4 checker=$5
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A copy of what dist-linux.sh reads, with a cmake that builds nothing.
rm -rf "$work"
mkdir -p "$work/tree/scripts" "$work/tree/src/linux" "$work/tree/build/linux/src/linux" \
  "$work/tree/build/linux/src/check" "$work/bin"
cp "$src/scripts/dist-linux.sh" "$work/tree/scripts/"
(cd "$src" && cp -r --parents assets/package/linux assets/package/debian assets/icons "$work/tree/")
# A version of the copy's own: the package must take it from the project, not from elsewhere.
echo 'project(Quellmar VERSION 7.8.9 LANGUAGES C CXX)' >"$work/tree/CMakeLists.txt"
: >"$work/tree/src/linux/CMakeLists.txt"
cp "$launcher" "$work/tree/build/linux/src/linux/quellmar"
cp "$checker" "$work/tree/build/linux/src/check/quellmar-check"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
chmod +x "$work/bin/cmake"

# dist RUFFLE_LINUX: runs dist-linux.sh; leaves its stderr in $work/stderr.
dist() {
  (cd "$work/tree" && env -u RUFFLE_LINUX PATH="$work/bin:$PATH" ${1:+RUFFLE_LINUX="$1"} \
    scripts/dist-linux.sh >/dev/null 2>"$work/stderr")
}
arch=$(dpkg --print-architecture)
tgz=$work/tree/dist/Quellmar-Linux.tar.gz
deb=$work/tree/dist/quellmar_7.8.9_$arch.deb
out=$work/out
sizes="16 24 32 48 64 96 128 256" # the hicolor theme's sizes among assets/icons

# What each package must hold: "mode owner name[ -> target]", one a line, in C order.
tar_expected() { # with_player
  {
    echo "drwxr-xr-x 0/0 Quellmar/"
    echo "-rw-r--r-- 0/0 Quellmar/HUONG-DAN.txt"
    echo "-rwxr-xr-x 0/0 Quellmar/quellmar"
    echo "-rwxr-xr-x 0/0 Quellmar/quellmar-check"
    echo "-rw-r--r-- 0/0 Quellmar/quellmar.desktop"
    echo "-rw-r--r-- 0/0 Quellmar/server.txt"
    [ "$1" = 0 ] || echo "-rwxr-xr-x 0/0 Quellmar/ruffle"
    echo "drwxr-xr-x 0/0 Quellmar/icons/"
    echo "drwxr-xr-x 0/0 Quellmar/icons/hicolor/"
    for n in $sizes; do
      echo "drwxr-xr-x 0/0 Quellmar/icons/hicolor/${n}x$n/"
      echo "drwxr-xr-x 0/0 Quellmar/icons/hicolor/${n}x$n/apps/"
      echo "-rw-r--r-- 0/0 Quellmar/icons/hicolor/${n}x$n/apps/quellmar.png"
    done
  } | LC_ALL=C sort
}
deb_expected() { # with_player
  {
    for d in etc etc/quellmar usr usr/bin usr/lib usr/lib/quellmar usr/share usr/share/applications \
      usr/share/doc usr/share/doc/quellmar usr/share/icons usr/share/icons/hicolor usr/share/man \
      usr/share/man/man1; do
      echo "drwxr-xr-x root/root ./$d/"
    done
    echo "drwxr-xr-x root/root ./"
    echo "-rw-r--r-- root/root ./etc/quellmar/server.txt"
    echo "lrwxrwxrwx root/root ./usr/bin/quellmar -> ../lib/quellmar/quellmar"
    echo "lrwxrwxrwx root/root ./usr/bin/quellmar-check -> ../lib/quellmar/quellmar-check"
    echo "-rwxr-xr-x root/root ./usr/lib/quellmar/quellmar"
    echo "-rwxr-xr-x root/root ./usr/lib/quellmar/quellmar-check"
    echo "lrwxrwxrwx root/root ./usr/lib/quellmar/server.txt -> /etc/quellmar/server.txt"
    [ "$1" = 0 ] || echo "-rwxr-xr-x root/root ./usr/lib/quellmar/ruffle"
    echo "-rw-r--r-- root/root ./usr/share/applications/quellmar.desktop"
    echo "-rw-r--r-- root/root ./usr/share/doc/quellmar/changelog.gz"
    echo "-rw-r--r-- root/root ./usr/share/doc/quellmar/copyright"
    echo "-rw-r--r-- root/root ./usr/share/man/man1/quellmar.1.gz"
    echo "-rw-r--r-- root/root ./usr/share/man/man1/quellmar-check.1.gz"
    for n in $sizes; do
      echo "drwxr-xr-x root/root ./usr/share/icons/hicolor/${n}x$n/"
      echo "drwxr-xr-x root/root ./usr/share/icons/hicolor/${n}x$n/apps/"
      echo "-rw-r--r-- root/root ./usr/share/icons/hicolor/${n}x$n/apps/quellmar.png"
    done
  } | LC_ALL=C sort
}
# A listing from `tar -tv` or `dpkg-deb -c` in the same form; the dates are checked apart.
listing() { awk '{ $3 = $4 = $5 = ""; print }' | sed 's/   */ /' | LC_ALL=C sort; }
one_date() { # what listing
  local dates
  dates=$(awk '{ print $4, $5 }' | sort -u)
  [ "$dates" = "2026-01-01 00:00" ] || fail "$1 entries carry other dates: $dates"
}
same() { cmp -s "$1" "$2" || fail "$1 differs from $2"; }

# hardening-check requires control-flow protection too, which Debian 12's dpkg-buildflags does
# not enable; it is required only where dpkg-buildflags enables it (its feature "branch").
hardening_skip=(--nocfprotection)
if DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --query-features hardening |
  awk '/^Feature:/ { f = $2 } /^Enabled: yes/ && f == "branch" { found = 1 } END { exit !found }'; then
  hardening_skip=()
fi
hardened() { # what binary
  local report
  if report=$(hardening-check "${hardening_skip[@]}" "$2" 2>&1); then
    echo "$1: $report"
  else
    fail "$1 lacks hardening:"$'\n'"$report"
  fi
}

# Both packages from one run, each checked against what must be in it.
check_packages() { # with_player
  local with=$1
  rm -rf "$out"
  mkdir -p "$out/tar" "$out/deb"

  local got
  got=$(TZ=UTC tar -tvzf "$tgz")
  [ "$(listing <<<"$got")" = "$(tar_expected "$with")" ] ||
    fail "tar.gz (player $with) holds:"$'\n'"$(listing <<<"$got")"
  one_date tar.gz <<<"$got"
  tar -xzf "$tgz" -C "$out/tar"
  local q=$out/tar/Quellmar
  same "$q/HUONG-DAN.txt" "$src/assets/package/linux/HUONG-DAN.txt"
  same "$q/server.txt" "$src/assets/package/linux/server.txt"
  for n in $sizes; do same "$q/icons/hicolor/${n}x$n/apps/quellmar.png" "$src/assets/icons/icon-$n.png"; done
  [ "$with" = 0 ] || same "$q/ruffle" "$player"
  # Stripped, yet the launcher's and the checker's own code.
  local program built
  for program in quellmar quellmar-check; do
    built=$launcher
    [ "$program" = quellmar ] || built=$checker
    if readelf -S "$q/$program" | grep -q '\.symtab'; then fail "tar.gz: $program keeps its symbols"; fi
    objcopy -O binary --only-section=.text "$built" "$out/text.want"
    objcopy -O binary --only-section=.text "$q/$program" "$out/text.got"
    same "$out/text.got" "$out/text.want"
  done
  # The sample server file must not point the launcher anywhere: comments and blank lines only.
  if grep -qv '^[[:space:]]*\(#.*\)\?$' "$q/server.txt"; then fail "server.txt holds a line that is not a comment"; fi

  local entry=$q/quellmar.desktop key
  desktop-file-validate "$entry" || fail "desktop-file-validate rejects quellmar.desktop"
  for key in "Type=Application" "Name=Quellmar" "Exec=quellmar" "Icon=quellmar" \
    "StartupWMClass=Quellmar" "Terminal=false"; do
    grep -qx "$key" "$entry" || fail "quellmar.desktop lacks $key"
  done
  grep -qx 'Categories=\(.*;\)\?Game;.*' "$entry" || fail "quellmar.desktop is not in Categories Game"

  got=$(TZ=UTC dpkg-deb -c "$deb")
  [ "$(listing <<<"$got")" = "$(deb_expected "$with")" ] ||
    fail ".deb (player $with) holds:"$'\n'"$(listing <<<"$got")"
  one_date .deb <<<"$got"
  [ "$(dpkg-deb -f "$deb" Package Version Architecture)" = \
    "Package: quellmar"$'\n'"Version: 7.8.9"$'\n'"Architecture: $arch" ] ||
    fail ".deb fields: $(dpkg-deb -f "$deb" Package Version Architecture)"
  local depends lib
  depends=$(dpkg-deb -f "$deb" Depends)
  for lib in libc6 libgtk-3-0 libwebkit2gtk-4.1-0; do
    tr ',|' '\n\n' <<<"$depends" | awk '{ print $1 }' | grep -qx "$lib" ||
      fail ".deb Depends lacks $lib: $depends"
  done
  dpkg-deb -e "$deb" "$out/DEBIAN"
  [ "$(cat "$out/DEBIAN/conffiles")" = /etc/quellmar/server.txt ] ||
    fail ".deb conffiles: $(cat "$out/DEBIAN/conffiles")"
  dpkg-deb -x "$deb" "$out/deb"
  same "$out/deb/usr/lib/quellmar/quellmar" "$q/quellmar"
  same "$out/deb/usr/lib/quellmar/quellmar-check" "$q/quellmar-check"
  hardened "quellmar (player $with)" "$out/deb/usr/lib/quellmar/quellmar"
  hardened "quellmar-check (player $with)" "$out/deb/usr/lib/quellmar/quellmar-check"
  same "$out/deb/usr/share/applications/quellmar.desktop" "$entry"
  same "$out/deb/etc/quellmar/server.txt" "$q/server.txt"
  [ "$with" = 0 ] || same "$out/deb/usr/lib/quellmar/ruffle" "$player"
  local ruffle_named=0
  grep -qx 'Files: usr/lib/quellmar/ruffle' "$out/deb/usr/share/doc/quellmar/copyright" && ruffle_named=1
  [ "$ruffle_named" = "$with" ] || fail ".deb copyright names ruffle: $ruffle_named, ships it: $with"

  local tags
  tags=$(lintian --fail-on error,warning "$deb" 2>&1) && ! grep -q '^[EW]:' <<<"$tags" ||
    fail "lintian (player $with):"$'\n'"$tags"
}

if dist ""; then
  grep -q "RUFFLE_LINUX" "$work/stderr" || fail "no warning that ruffle is missing"
  check_packages 0
else
  fail "dist-linux.sh without RUFFLE_LINUX failed: $(cat "$work/stderr")"
fi

if dist "$player"; then
  ! grep -q "WARNING" "$work/stderr" || fail "warned about ruffle that was given: $(cat "$work/stderr")"
  check_packages 1
  sums=$(cd "$work/tree/dist" && sha256sum ./*)
  # Again, from sources with another date and under a umask that takes every permission away from
  # group and others: the same bytes.
  find "$work/tree/assets" "$work/tree/build" -exec touch -h -d '2030-06-01 12:00' {} +
  if (umask 077 && dist "$player"); then
    [ "$(cd "$work/tree/dist" && sha256sum ./*)" = "$sums" ] ||
      fail "a second build made other packages:"$'\n'"$sums"$'\n'"$(cd "$work/tree/dist" && sha256sum ./*)"
  else
    fail "dist-linux.sh under umask 077 failed: $(cat "$work/stderr")"
  fi
else
  fail "dist-linux.sh with RUFFLE_LINUX failed: $(cat "$work/stderr")"
fi

# A RUFFLE_LINUX that is not a file stops the packages rather than shipping them without the player.
if dist "$work/no-such-ruffle"; then fail "dist-linux.sh accepted a missing RUFFLE_LINUX"; fi

[ "$failures" -eq 0 ] && echo "Linux package checks passed"
exit "$((failures > 0))"
