#!/usr/bin/env bash
# Starts the real program on the current X display, finds its window by
# caption, checks the window's size and saves a screenshot of it empty. Then,
# with a few hundred lines of Russian prose:
#  - loads them into the left pane through the open dialog, typing the file's
#    name and pressing Return while the list of completions shows: the dialog
#    and the list must both go, and the next click on «Сравнить» must reach it;
#  - pastes them into the right pane, moves the focus to «Сравнить» with Tab
#    and presses Return: the message panel must come up over the pane text
#    with its own background around the result sentence; a second screenshot
#    shows it;
#  - empties the left pane and pastes the X primary selection into it with
#    the middle button: the pane takes it as Windows-1251 text.
# Ends the program by its process id.
#   window_e2e.sh PROGRAM SCREENSHOT.png     (the second is SCREENSHOT-panel.png)
# Run it inside a display, e.g. xvfb-run -a -s "-screen 0 1280x1024x24".
set -euo pipefail
source "$(dirname "$0")/x_session.sh"
program=$1
screenshot=$2
panel_screenshot=${screenshot%.png}-panel.png
work=$(mktemp -d)

pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT

for ((i = 1; i <= 300; i++)); do
  echo "$i. Шёл Шура по шоссе и сосал сушку; над шоссе шумели широкие шершавые ели, а в поле ржала лошадь."
done >"$work/prose.txt"

# The open dialog starts in the current folder.
(cd "$work" && exec "$program") &
program_pid=$!
pids+=("$program_pid")

window=
wait_for find_window || fail "no window captioned: $caption"

# No window manager draws a frame here, so the outer size is the client size.
size=$(xwininfo -id "$window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[[ "$size" == "855x672" ]] || fail "window size $size, expected 855x672"

shot() { import -window "$window" "$work/now.png"; }
# The number of colours in the part WxH+X+Y of the last shot.
colours() { /usr/bin/convert "$work/now.png" -crop "$1" +repage -unique-colors -format '%w' info:; }
# The banner is drawn once the first paint reached the screen.
banner_drawn() { shot && (($(colours 400x50+10+15) > 2)); }
wait_for banner_drawn || fail "the window was never drawn"
mkdir -p "$(dirname "$screenshot")"
cp "$work/now.png" "$screenshot"
echo "window $window, $size, screenshot $screenshot"

# The program's windows on the screen: the main one, then its dialog and pop-ups.
shown_windows() {
  local count=0 id
  for id in $(xwininfo -root -children | awk '/^ +0x/ {print $1}'); do
    xwininfo -id "$id" | grep -q 'Map State: IsViewable' && count=$((count + 1))
  done
  echo "$count"
}
windows_shown() { (($(shown_windows) == $1)); }
windows_at_least() { (($(shown_windows) >= $1)); }
# Box is at (208, 216), 417 x 185: between its top and s1 lies nothing but its
# background.
panel_shown() { shot && (($(colours 360x36+228+238) == 1)); }
panel_hidden() { shot && (($(colours 360x36+228+238) > 1)); }
# No window manager hands the keyboard over: wait until the dialog has it.
dialog_has_keys() {
  local focus
  focus=$(xdotool getwindowfocus 2>/dev/null) && [[ "$focus" != "$window" ]] &&
    xwininfo -id "$focus" | grep -q 'Map State: IsViewable'
}
# A pane (at x within the window) holds text when its lines show many colours.
pane_has_text() { shot && (($(colours "300x200+$1+150") > 4)); }

xdotool windowfocus --sync "$window"
alone=$(shown_windows)
xdotool mousemove --window "$window" 60 516 click 1  # «Загрузить текст..» under the left pane
wait_for windows_at_least $((alone + 1)) || fail "the open dialog did not come up"
wait_for dialog_has_keys || fail "the open dialog never got the keyboard"
xdotool type --delay 50 prose.txt
wait_for windows_at_least $((alone + 2)) || fail "the dialog showed no completions"
xdotool key Return
wait_for windows_shown "$alone" || fail "a list of completions outlived the open dialog"
wait_for pane_has_text 100 || fail "the file chosen in the dialog did not load"
xdotool mousemove --window "$window" 760 640 click 1  # «Сравнить»: the right pane is empty
wait_for panel_shown || fail "the click on «Сравнить» after the dialog was lost"
xdotool mousemove --window "$window" 565 372 click 1  # «OK»
wait_for panel_hidden || fail "«OK» did not hide the panel"

xclip -selection clipboard -quiet <"$work/prose.txt" >/dev/null 2>&1 &
pids+=("$!")
xdotool mousemove --window "$window" 620 250 click 1 key ctrl+v
wait_for pane_has_text 520 || fail "the paste into the right pane showed no text"

# From the right pane, Tab goes to bStops, bLemma and then bGo.
xdotool key Tab Tab Tab Return
# The result sentence takes two lines of s1, the progress text one.
panel_shows_result() { panel_shown && (($(colours 300x14+232+298) > 2)); }
wait_for panel_shows_result || fail "Return on «Сравнить» showed no opaque panel with the result"
cp "$work/now.png" "$panel_screenshot"
echo "panel over the panes: $panel_screenshot"

xdotool mousemove --window "$window" 565 372 click 1  # «OK»
wait_for panel_hidden || fail "«OK» did not hide the panel"
xdotool mousemove --window "$window" 100 250 click 1 key ctrl+a Delete
pane_empty() { shot && (($(colours 300x200+100+150) == 1)); }
wait_for pane_empty || fail "the left pane was not emptied"
printf '%s' 'Ёлка 中文 café' | xclip -selection primary -quiet >/dev/null 2>&1 &
pids+=("$!")
primary_offered() { [[ "$(xclip -selection primary -o 2>/dev/null)" == 'Ёлка 中文 café' ]]; }
wait_for primary_offered || fail "xclip did not take the primary selection"
xdotool click 2 key ctrl+a ctrl+c
pane_holds_narrowed() { [[ "$(xclip -selection clipboard -o 2>/dev/null)" == 'Ёлка ?? cafe' ]]; }
wait_for pane_holds_narrowed ||
  fail "after the middle-button paste the pane holds '$(xclip -selection clipboard -o 2>/dev/null)'"

kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
