#!/usr/bin/env bash
# Starts the real program on the current X display, finds its window by
# caption, checks the window's size, saves a screenshot and ends the program
# by its process id.
#   window_e2e.sh PROGRAM SCREENSHOT.png
# Run it inside a display, e.g. xvfb-run -a -s "-screen 0 1280x1024x24".
set -euo pipefail
program=$1
screenshot=$2
caption='Varnolt v1.1 - программа для сравнения двух текстов глазами поисковиков'

"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

# Qt also makes a hidden window for clipboard ownership; only the viewable
# window with the caption is the program's.
window=
for _ in $(seq 100); do
  for id in $(xdotool search --name 'Varnolt v1\.1' 2>/dev/null || true); do
    if xwininfo -id "$id" | grep -q 'Map State: IsViewable' &&
       [[ "$(xdotool getwindowname "$id")" == "$caption" ]]; then
      window=$id
    fi
  done
  [[ -n "$window" ]] && break
  kill -0 "$pid" || { echo "the program ended early"; exit 1; }
  sleep 0.1
done
[[ -n "$window" ]] || { echo "no window captioned: $caption"; exit 1; }

# No window manager draws a frame here, so the outer size is the client size.
size=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[[ "$size" == "855x672" ]] || { echo "window size $size, expected 855x672"; exit 1; }

sleep 0.5  # let the first paint reach the screen
mkdir -p "$(dirname "$screenshot")"
import -window "$window" "$screenshot"
echo "window $window, $size, screenshot $screenshot"

kill "$pid"
wait "$pid" 2>/dev/null || true
trap - EXIT
