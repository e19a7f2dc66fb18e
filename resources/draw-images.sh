#!/bin/sh
# Redraws the application icon and the 105 x 44 logo with ImageMagick.
# The pictures are committed; run this only to change them.
set -eu
cd "$(dirname "$0")"

# Woven threads (weft over warp on alternating crossings) under a check mark.
weft="" warp="" over=""
for i in 0 1 2 3; do
  at=$((56 + i * 40))
  weft="$weft rectangle 40,$at 216,$((at + 24))"
  warp="$warp rectangle $at,40 $((at + 24)),216"
  for j in 0 1 2 3; do
    if [ $(((i + j) % 2)) -eq 0 ]; then
      y=$((56 + i * 40)) x=$((56 + j * 40))
      over="$over rectangle $((x - 2)),$((y + 1)) $((x + 26)),$((y + 23))"
    fi
  done
done

convert -size 256x256 xc:none \
  -fill '#1d5c66' -stroke '#123c43' -strokewidth 4 -draw 'roundrectangle 6,6 249,249 40,40' \
  -strokewidth 2 \
  -draw "fill #f2e2b0 stroke #8a6d2a $weft" \
  -draw "fill #9fd8cf stroke #2f6b63 $warp" \
  -draw "fill #f2e2b0 stroke none $over" \
  -fill none -stroke '#123c43' -strokewidth 34 -draw 'polyline 78,132 116,172 190,84' \
  -stroke white -strokewidth 22 -draw 'polyline 78,132 116,172 190,84' \
  -depth 8 veriloom.png

# The logo: the icon small, then the name, in 256 colours on the window's grey.
convert -size 105x44 xc:'#efefef' \
  \( veriloom.png -resize 40x40 \) -geometry +2+2 -composite \
  -font DejaVu-Sans-Condensed-Bold -pointsize 13 -fill '#1d5c66' -annotate +45+27 'Veriloom' \
  -colors 256 PNG8:logo.png
