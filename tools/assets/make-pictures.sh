#!/usr/bin/env bash
# Makes the launcher page's seven pictures (assets/pictures/) and the ten icon images
# (assets/icons/) with ImageMagick and the DejaVu fonts. Run by hand; the results are committed.
# Drawings go inline to -draw: Debian's ImageMagick policy refuses @file arguments.
# Same input, same pictures: every random step is seeded and PNG time stamps are left out.
set -euo pipefail
cd "$(dirname "$0")/../.."
here=tools/assets
pics=assets/pictures
icons=assets/icons

need=()
command -v convert-im6.q16 >/dev/null || need+=(imagemagick)
[ -f /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf ] || need+=(fonts-dejavu-core)
[ -f /usr/share/fonts/truetype/dejavu/DejaVuSerifCondensed-Bold.ttf ] || need+=(fonts-dejavu-extra)
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi

# Debian's ImageMagick 6 by its own name, whatever else is called "convert" on the PATH.
im() { convert-im6.q16 "$@"; }
sans_bold=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
serif_bold=/usr/share/fonts/truetype/dejavu/DejaVuSerifCondensed-Bold.ttf

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$pics" "$icons"

png_opts=(-strip -define png:exclude-chunks=date,time -depth 8)
jpeg_opts=(-strip -colorspace sRGB -type TrueColor -interlace none -sampling-factor 2x2 -depth 8)

ridge() { awk -v seed="$1" -v w=1400 -v h=867 -v base="$2" -v amp="$3" -v step=8 -f "$here/ridge.awk"; }

# --- BG 1400 x 867: a night valley under a crescent moon, a castle on the near ridge. The page
# shows it from x 360 on, shaded towards the panel, so the right third stays quiet and dark.
W=1400 H=867
im -size ${W}x${H} gradient:'#050c2c'-'#263f8a' "$tmp/sky.png"
# Moon glow, then stars that thin out towards the horizon and the right.
im -size 900x900 radial-gradient:'rgba(140,175,255,0.50)'-'rgba(140,175,255,0)' "$tmp/glow.png"
im -size ${W}x${H} xc:black -seed 11 +noise Random -channel R -separate +channel \
  -threshold 99.55% "$tmp/stars-a.png"
im -size ${W}x${H} xc:black -seed 12 +noise Random -channel R -separate +channel \
  -threshold 99.93% -morphology Dilate Disk:1 -blur 0x0.7 "$tmp/stars-b.png"
im -size ${H}x${W} gradient:white-black -rotate -90 "$tmp/fade-right.png"
im -size ${W}x${H} gradient:white-'#202020' "$tmp/fade-down.png"
im "$tmp/stars-a.png" "$tmp/stars-b.png" -compose Lighten -composite \
  "$tmp/fade-down.png" -compose Multiply -composite \
  \( "$tmp/fade-right.png" -level 0%,60% \) -compose Multiply -composite \
  -fill '#fff4d8' -tint 100 "$tmp/stars.png"
# Crescent: a disc with a shifted disc cut out of it.
im -size ${W}x${H} xc:none -fill '#fbf2d2' -draw 'circle 700,300 700,234' \
  \( -size ${W}x${H} xc:none -fill black -draw 'circle 728,284 728,226' \) \
  -compose DstOut -composite "$tmp/moon.png"
im "$tmp/moon.png" -channel A -blur 0x14 -level 0%,70% +channel -fill '#ffe9a8' -colorize 100 \
  "$tmp/moonglow.png"
# Three ridges, far to near, with mist between them.
ridge 3 470 60 > "$tmp/r1.mvg"
ridge 5 560 70 > "$tmp/r2.mvg"
ridge 9 680 55 > "$tmp/r3.mvg"
im -size ${W}x${H} xc:none -fill '#1d2f6c' -draw "$(cat "$tmp/r1.mvg")" "$tmp/m1.png"
im -size ${W}x${H} xc:none -fill '#13204f' -draw "$(cat "$tmp/r2.mvg")" "$tmp/m2.png"
im -size ${W}x${H} xc:none -fill '#0a1233' -draw "$(cat "$tmp/r3.mvg")" "$tmp/m3.png"
im -size ${W}x${H} xc:none -fill 'rgba(150,175,235,0.22)' -draw 'ellipse 600,560 700,36 0,360' \
  -fill 'rgba(150,175,235,0.16)' -draw 'ellipse 450,660 650,30 0,360' -blur 0x22 "$tmp/mist.png"
# The castle: keep, towers with pointed roofs, a few lit windows, standing on a rock.
cat > "$tmp/castle.mvg" <<'MVG'
fill '#070d28'
polygon 470,780 505,700 540,640 566,590 600,552 640,528 700,518 760,526 800,550 836,572 868,630 900,700 940,780
rectangle 600,430 640,560
polygon 594,432 620,372 646,432
rectangle 650,400 720,560
polygon 642,402 685,318 728,402
rectangle 730,440 770,560
polygon 724,442 750,388 776,442
rectangle 580,480 800,560
rectangle 680,298 688,322
polygon 688,300 708,306 688,312
rectangle 575,470 585,480
rectangle 595,470 605,480
rectangle 775,470 785,480
rectangle 795,470 805,480
MVG
cat > "$tmp/windows.mvg" <<'MVG'
fill '#ffcf6b'
rectangle 616,450 624,462
rectangle 681,420 689,434
rectangle 681,456 689,468
rectangle 746,458 753,470
rectangle 628,500 634,510
rectangle 706,498 712,508
rectangle 772,504 778,514
MVG
im -size ${W}x${H} xc:none -draw "$(cat "$tmp/castle.mvg")" "$tmp/castle.png"
im -size ${W}x${H} xc:none -draw "$(cat "$tmp/windows.mvg")" "$tmp/windows.png"
im "$tmp/windows.png" -channel A -blur 0x6 -level 0%,55% +channel "$tmp/windowglow.png"
im "$tmp/sky.png" \
  "$tmp/glow.png" -geometry +250-150 -compose Screen -composite \
  "$tmp/stars.png" -compose Screen -composite \
  "$tmp/moonglow.png" -compose Over -composite \
  "$tmp/moon.png" -compose Over -composite \
  "$tmp/m1.png" -compose Over -composite \
  "$tmp/mist.png" -compose Over -composite \
  "$tmp/m2.png" -compose Over -composite \
  "$tmp/castle.png" -compose Over -composite \
  "$tmp/windowglow.png" -compose Screen -composite \
  "$tmp/windows.png" -compose Over -composite \
  "$tmp/m3.png" -compose Over -composite \
  \( "$tmp/fade-right.png" -level 0%,40% +level 30%,100% \) -compose Multiply -composite \
  -seed 21 -attenuate 0.25 +noise Gaussian \
  "${jpeg_opts[@]}" -quality 84 "$pics/bg.jpg"

# --- LOGO 290 x 160: gold "QUELLMAR" between two ornamented rules, on near-black navy (the
# page blends it with "lighten", so the ground disappears into the background).
LW=290 LH=160
im -size ${LW}x${LH} xc:none -font "$serif_bold" -pointsize 36 -kerning 1 -fill white \
  -gravity center -annotate +0+6 'QUELLMAR' \
  -stroke white -strokewidth 2 -draw 'line 56,48 128,48 line 162,48 234,48 line 70,112 220,112' \
  -strokewidth 0 -draw 'polygon 145,37 156,48 145,59 134,48' \
  -draw 'circle 52,48 55,48 circle 238,48 241,48 circle 130,48 132,48 circle 160,48 162,48' \
  "$tmp/logo-mask.png"
im -size ${LW}x${LH} gradient:'#fff7c8'-'#b27514' \
  \( -size ${LW}x30 gradient:'rgba(255,255,255,0)'-'rgba(255,255,255,0.5)' -geometry +0+62 \) \
  -compose Over -composite "$tmp/logo-gold.png"
im "$tmp/logo-gold.png" \( "$tmp/logo-mask.png" -alpha extract \) -alpha off \
  -compose CopyOpacity -composite "$tmp/logo-text.png"
im "$tmp/logo-mask.png" -alpha extract -morphology Dilate Disk:2 \
  -background '#3c2206' -alpha shape "$tmp/logo-edge.png"
im "$tmp/logo-mask.png" -alpha extract -morphology Dilate Disk:4 -blur 0x8 \
  -background '#ffb938' -alpha shape -channel A -evaluate multiply 0.55 +channel "$tmp/logo-glow.png"
im -size ${LW}x${LH} radial-gradient:'#101c4c'-'#040b27' \
  "$tmp/logo-glow.png" -compose Screen -composite \
  "$tmp/logo-edge.png" -compose Over -composite \
  "$tmp/logo-text.png" -compose Over -composite \
  "${jpeg_opts[@]}" -quality 92 "$pics/logo.jpg"

# --- PLAY 286 x 125: a flame pattern, hot at the bottom, with a glossy top and rounded corners.
PW=286 PH=125
im -size ${PW}x${PH} xc:gray50 -seed 31 +noise Random -channel R -separate +channel \
  -virtual-pixel tile -blur 0x3 -motion-blur 0x18+270 -auto-level \
  \( -size ${PW}x${PH} gradient:'#404040'-'#ffffff' \) -compose Multiply -composite \
  \( -size ${PW}x${PH} gradient:'#303030'-'#b0b0b0' \) -compose Screen -composite \
  -auto-level "$tmp/flame-gray.png"
im \( -size 1x90 gradient:'#5a1000'-'#e05400' \) \( -size 1x90 gradient:'#e05400'-'#ffb020' \) \
  \( -size 1x76 gradient:'#ffb020'-'#fff4b8' \) -append "$tmp/flame-lut.png"
im "$tmp/flame-gray.png" "$tmp/flame-lut.png" -clut \
  \( -size ${PW}x58 gradient:'rgba(255,255,240,0.55)'-'rgba(255,255,240,0)' \) \
  -gravity north -compose Over -composite \
  \( -size ${PW}x${PH} xc:none -fill none -stroke 'rgba(90,20,0,0.65)' -strokewidth 6 \
     -draw "roundrectangle 0,0 $((PW - 1)),$((PH - 1)) 12,12" -blur 0x3 \) -compose Over -composite \
  \( -size ${PW}x${PH} xc:black -fill white -draw "roundrectangle 0,0 $((PW - 1)),$((PH - 1)) 12,12" \) \
  -alpha off -compose CopyOpacity -composite "${png_opts[@]}" "PNG32:$pics/play.png"

# --- CHOI 232 x 35: "CHƠI NGAY", dark brown letters with a light outline, transparent ground.
im -size 232x35 xc:none -font "$sans_bold" -pointsize 28 -kerning 1.5 -gravity center \
  -stroke '#fff2c4' -strokewidth 5 -fill '#fff2c4' -annotate +0+1 'CHƠI NGAY' \
  -stroke none -fill '#3b1500' -annotate +0+1 'CHƠI NGAY' \
  "${png_opts[@]}" "PNG32:$pics/choi.png"

# fx names below avoid u, v, p, r, t, x, y: those mean images, pixels and channels there.
# --- SHINE 27 x 117: a pale yellow slanted highlight, soft at every edge.
im -size 27x117 xc:'#fff7c0' -alpha set -channel A \
  -fx 'dd=(i-13.5+(j-58)*0.12)/5.5; 0.8*exp(-dd*dd)*sin(pi*(j+0.5)/h)' +channel \
  "${png_opts[@]}" "PNG32:$pics/shine.png"

# --- FLOWER 17 x 17: a pale four-petal ornament with a golden heart.
im -size 17x17 xc:'#f7e7b0' -alpha set -channel A \
  -fx 'xx=i-8; yy=j-8; rr=hypot(xx,yy); aa=atan2(yy,xx); pp=8*(0.35+0.65*abs(cos(2*aa))^1.5); min(1,max(0,pp-rr+0.5))' \
  +channel \( -size 17x17 xc:none -fill '#c98a2c' -draw 'circle 8,8 8,10.2' \) \
  -compose Over -composite "${png_opts[@]}" "PNG32:$pics/flower.png"

# --- PAPER 21 x 20: a seamless parchment grain, no alpha.
im -size 21x20 xc:'#e7dab4' -seed 41 -attenuate 0.6 +noise Gaussian \
  -virtual-pixel tile -blur 0x0.6 -motion-blur 0x2+0 -fill '#e7dab4' -colorize 35% \
  -alpha off "${png_opts[@]}" "PNG24:$pics/paper.png"

# --- Icons: the logo's motif, a gold "Q" in a ring with the diamond, on a navy rounded square.
S=1024
im -size ${S}x${S} xc:none -fill white -draw "roundrectangle 16,16 1007,1007 190,190" "$tmp/icon-shape.png"
im -size ${S}x${S} radial-gradient:'#22398a'-'#050c2c' \
  \( "$tmp/icon-shape.png" -alpha extract \) -alpha off -compose CopyOpacity -composite "$tmp/icon-ground.png"
im -size ${S}x${S} xc:none -fill none -stroke white -strokewidth 46 -draw 'circle 512,540 512,170' \
  -stroke none -fill white -font "$serif_bold" -pointsize 600 -gravity center -annotate +0+40 'Q' \
  -draw 'polygon 512,58 600,146 512,234 424,146' "$tmp/icon-mask.png"
im -size ${S}x${S} gradient:'#fff5c0'-'#b87a16' \( "$tmp/icon-mask.png" -alpha extract \) -alpha off \
  -compose CopyOpacity -composite "$tmp/icon-gold.png"
im "$tmp/icon-mask.png" -alpha extract -morphology Dilate Disk:10 \
  -background '#2e1a04' -alpha shape "$tmp/icon-edge.png"
im "$tmp/icon-ground.png" "$tmp/icon-edge.png" -compose Over -composite \
  "$tmp/icon-gold.png" -compose Over -composite "$tmp/icon-master.png"
for s in 256 128 96 64 48 40 32 24 20 16; do
  im "$tmp/icon-master.png" -filter Lanczos -resize ${s}x${s} "${png_opts[@]}" "PNG32:$icons/icon-$s.png"
done

ls -l "$pics" "$icons"
