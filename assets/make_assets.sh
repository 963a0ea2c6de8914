#!/usr/bin/env bash
# Draws the window's banner (a 468 x 62 baseline JPEG: light lettering on
# orange) and the program icon. Run from anywhere; writes next to this script.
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

"$convert" -size 64x64 xc:none -fill '#f3a624' -draw 'roundrectangle 2,2 61,61 12,12' \
  -fill '#fff6e0' -font "$bold" -pointsize 44 -gravity center -annotate +0+2 'V' \
  -depth 8 -strip icon.png
