#!/usr/bin/env bash
# Builds the Linux packages from the launcher of the `linux` preset:
#   dist/Quellmar-Linux.tar.gz   one folder Quellmar/: quellmar, quellmar-check (the operators'
#                                check of a game server), ruffle (from RUFFLE_LINUX=<path>
#                                when given), the players' read-me, a sample server.txt that holds
#                                only comments, the desktop entry and the icons (hicolor layout)
#   dist/quellmar_<version>_<arch>.deb
#                                the programs and ruffle in /usr/lib/quellmar, /usr/bin/quellmar
#                                and /usr/bin/quellmar-check links to them, server.txt a conffile in /etc/quellmar reached through
#                                /usr/lib/quellmar/server.txt, desktop entry, icons, man pages
# The version is the CMake project's. Both packages are reproducible: fixed dates, sorted entries,
# owner root.
set -euo pipefail
cd "$(dirname "$0")/.."

die() { echo "make-dist: $*" >&2; exit 1; }

if [ ! -f src/linux/CMakeLists.txt ]; then
  echo "WARNING: this tree has no Linux launcher (src/linux): no Linux packages built." >&2
  exit 0
fi

version=$(sed -n 's/^project(Quellmar VERSION \([0-9][0-9.]*\)[ )].*/\1/p' CMakeLists.txt)
[ -n "$version" ] || die "no project(Quellmar VERSION x.y.z ...) in CMakeLists.txt"
arch=$(dpkg --print-architecture)
maintainer="Quellmar team <launcher@quellmar.example>"
# 2026-01-01 00:00:00 UTC, the date the Windows package carries too.
epoch=1767225600
export SOURCE_DATE_EPOCH=$epoch

if [ -n "${RUFFLE_LINUX:-}" ]; then
  [ -f "$RUFFLE_LINUX" ] || die "RUFFLE_LINUX=$RUFFLE_LINUX is not a file"
fi

cmake --preset linux >/dev/null
cmake --build --preset linux --target quellmar quellmar-check
exe=build/linux/src/linux/quellmar
checker=build/linux/src/check/quellmar-check

out=build/dist/linux
stage=$out/Quellmar
deb=dist/quellmar_${version}_${arch}.deb
rm -rf "$out" dist/Quellmar-Linux.tar.gz dist/quellmar_*.deb
mkdir -p "$stage" dist

# As dh_strip does for programs: no symbols, no compiler notes.
install -m 755 "$exe" "$stage/quellmar"
install -m 755 "$checker" "$stage/quellmar-check"
strip --remove-section=.comment --remove-section=.note "$stage/quellmar" "$stage/quellmar-check"
# The player is the operator's build and goes in as given.
if [ -n "${RUFFLE_LINUX:-}" ]; then
  install -m 755 "$RUFFLE_LINUX" "$stage/ruffle"
else
  echo "WARNING: RUFFLE_LINUX not given: the Linux packages have no ruffle, so the game cannot start." >&2
  echo "         Build them again with: make dist RUFFLE_LINUX=/path/to/ruffle" >&2
fi
install -m 644 assets/package/linux/HUONG-DAN.txt assets/package/linux/server.txt \
  assets/package/linux/quellmar.desktop "$stage/"

# Icons at the sizes the hicolor theme lists (its index.theme); a lookup never reaches other
# sizes' folders, so 20 and 40 stay out.
icons=()
for png in assets/icons/icon-*.png; do
  n=${png##*/icon-}
  n=${n%.png}
  case " 16 22 24 32 36 48 64 72 96 128 192 256 512 " in
    *" $n "*) icons+=("$n") ;;
  esac
done
[ ${#icons[@]} -gt 0 ] || die "no icons in assets/icons"
for n in "${icons[@]}"; do
  install -D -m 644 "assets/icons/icon-$n.png" "$stage/icons/hicolor/${n}x$n/apps/quellmar.png"
done

# pack DIR ENTRY OUT: a gzip-compressed tar of DIR/ENTRY, the same bytes for the same files.
pack() {
  find "$1/$2" -type d -exec chmod 755 {} +
  find "$1/$2" -exec touch -h -d "@$epoch" {} +
  LC_ALL=C tar -C "$1" --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner --format=gnu \
    -cf - "$2" | gzip -9n >"$3"
}
pack "$out" Quellmar dist/Quellmar-Linux.tar.gz

# The Debian package's tree, in the layout dpkg-shlibdeps expects: debian/control beside it and
# DEBIAN inside it.
pkg=$out/deb
root=$pkg/debian/quellmar
lib=$root/usr/lib/quellmar
doc=$root/usr/share/doc/quellmar
install -D -m 755 "$stage/quellmar" "$lib/quellmar"
install -m 755 "$stage/quellmar-check" "$lib/quellmar-check"
[ ! -f "$stage/ruffle" ] || install -m 755 "$stage/ruffle" "$lib/ruffle"
mkdir -p "$root/usr/bin"
ln -s ../lib/quellmar/quellmar "$root/usr/bin/quellmar"
ln -s ../lib/quellmar/quellmar-check "$root/usr/bin/quellmar-check"
# The launcher reads server.txt beside its program; the operator edits it in /etc, and dpkg keeps
# those edits on upgrades.
install -D -m 644 "$stage/server.txt" "$root/etc/quellmar/server.txt"
ln -s /etc/quellmar/server.txt "$lib/server.txt"
install -D -m 644 "$stage/quellmar.desktop" "$root/usr/share/applications/quellmar.desktop"
for n in "${icons[@]}"; do
  install -D -m 644 "assets/icons/icon-$n.png" "$root/usr/share/icons/hicolor/${n}x$n/apps/quellmar.png"
done
install -D -m 644 assets/package/debian/copyright "$doc/copyright"
[ ! -f "$stage/ruffle" ] || cat assets/package/debian/copyright-ruffle >>"$doc/copyright"
mkdir -p "$root/usr/share/man/man1"
for page in quellmar quellmar-check; do
  gzip -9n <"assets/package/debian/$page.1" >"$root/usr/share/man/man1/$page.1.gz"
  chmod 644 "$root/usr/share/man/man1/$page.1.gz"
done
{
  echo "quellmar ($version) unstable; urgency=medium"
  echo
  echo "  * Launcher version $version."
  echo
  echo " -- $maintainer  $(LC_ALL=C date -u -R -d "@$epoch")"
} | gzip -9n >"$doc/changelog.gz"
chmod 644 "$doc/changelog.gz"

# Dependencies from the libraries the programs link, as dpkg-shlibdeps finds them installed here.
mkdir -p "$root/DEBIAN"
printf 'Source: quellmar\n\nPackage: quellmar\nArchitecture: any\n' >"$pkg/debian/control"
programs=(-edebian/quellmar/usr/lib/quellmar/quellmar -edebian/quellmar/usr/lib/quellmar/quellmar-check)
[ ! -f "$lib/ruffle" ] || programs+=(-edebian/quellmar/usr/lib/quellmar/ruffle)
depends=$(cd "$pkg" && dpkg-shlibdeps -O "${programs[@]}" | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || die "dpkg-shlibdeps found no dependencies"

echo /etc/quellmar/server.txt >"$root/DEBIAN/conffiles"
(cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$root/DEBIAN/md5sums"
# KiB as dpkg-gencontrol counts them: each file rounded up, 1 for each folder or link; unlike du,
# the same on every file system.
size=$(cd "$root" && find . -mindepth 1 -path ./DEBIAN -prune -o -printf '%y %s\n' |
  awk '{ n += $1 == "f" ? int(($2 + 1023) / 1024) : 1 } END { print n }')
# Section misc, not games: Debian wants a game's programs in /usr/games, and this one's is
# /usr/bin/quellmar.
cat >"$root/DEBIAN/control" <<EOF
Package: quellmar
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $size
Depends: $depends
Section: misc
Priority: optional
Description: launcher of the online game Quellmar
 Quellmar's launcher shows a small window where the player picks a game
 server, logs in and starts the game. The game runs in the Ruffle Flash
 Player emulator, which the launcher starts from /usr/lib/quellmar/ruffle;
 the game server can be set for all users in /etc/quellmar/server.txt.
 quellmar-check tells a game server's operator, step by step, whether the
 launcher can log a player in and start the game on that server.
EOF
chmod 644 "$root/DEBIAN/"*
find "$root" -type d -exec chmod 755 {} +
find "$root" -exec touch -h -d "@$epoch" {} +
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
