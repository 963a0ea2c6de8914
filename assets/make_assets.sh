#!/usr/bin/env bash
# Draws the window's banner (a 468 x 62 baseline JPEG: light lettering on
# orange) and the program icon at the sizes desktops ask for, in the layout of
# the hicolor icon theme (icons/hicolor/NxN/apps/varnolt.png); the window uses
# the 64 x 64 one. Run from anywhere; writes next to this script.
# Needs ImageMagick and the DejaVu and PT fonts from Debian.
set -euo pipefail
cd "$(dirname "$0")"
convert=/usr/bin/convert
bold=/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf
plain=/usr/share/fonts/truetype/paratype/PTF55F.ttf
italic=/usr/share/fonts/truetype/paratype/PTF56F.ttf

"$convert" -size 468x62 gradient:'#f2a33a-#d86f08' \
  -fill '#fff6e0' -font "$bold" -pointsize 30 -annotate +12+34 'Varnolt' \
  -fill '#ffe9c0' -font "$italic" -pointsize 16 -annotate +150+33 'freeware' \
  -fill '#fffaf0' -font "$plain" -pointsize 15 \
  -annotate +12+55 'программа для сравнения текстов глазами поисковиков' \
  -strip -interlace none -sampling-factor 2x2 -quality 90 banner.jpg

# The icon is drawn afresh at each size, not scaled down from a large one, so
# that the letter stays sharp at 16 x 16. Its figures are those of the 64 x 64
# design, scaled.
draw_icon() {
  local size=$1
  local folder=icons/hicolor/${size}x${size}/apps
  scaled() { echo $(( ($1 * size + 32) / 64 )); }
  mkdir -p "$folder"
  "$convert" -size "${size}x${size}" xc:none -fill '#f3a624' \
    -draw "roundrectangle $(scaled 2),$(scaled 2) $(( size - 1 - $(scaled 2) )),$(( size - 1 - $(scaled 2) )) $(scaled 12),$(scaled 12)" \
    -fill '#fff6e0' -font "$bold" -pointsize "$(scaled 44)" -gravity center -annotate "+0+$(scaled 2)" 'V' \
    -depth 8 -strip "$folder/varnolt.png"
}
for size in 16 22 24 32 48 64 128 256; do
  draw_icon "$size"
done
