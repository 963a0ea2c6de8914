#!/usr/bin/env bash
# Starts the real program on the current X display, finds its window by
# caption, checks the window's size and saves a screenshot of it empty. Then,
# with a few hundred lines of Russian prose and a rewrite of it that opens
# with new lines and words a third of the old ones anew:
#  - loads the prose into the left pane through the open dialog, typing the
#    file's name and pressing Return while the list of completions shows: the
#    dialog and the list must both go, and the next click on «Сравнить» must
#    reach it;
#  - pastes the rewrite into the right pane, moves the focus to «Сравнить»
#    with Tab and presses Return: the message panel must come up over the
#    pane text with its own background around the result sentence; a second
#    screenshot shows it;
#  - hides the panel: the left pane shows marked passages, the right pane's
#    new opening none; a click on the left pane's first line brings its
#    counterpart, marked, into the right pane; a third screenshot shows both
#    panes marked;
#  - empties the left pane and pastes the X primary selection into it with
#    the middle button: the pane takes it as Windows-1251 text.
# Ends the program by its process id.
#   window_e2e.sh PROGRAM SCREENSHOT.png
# (the second is SCREENSHOT-panel.png, the third SCREENSHOT-passages.png)
# Run it inside a display, e.g. xvfb-run -a -s "-screen 0 1280x1024x24".
set -euo pipefail
source "$(dirname "$0")/x_session.sh"
program=$1
screenshot=$2
panel_screenshot=${screenshot%.png}-panel.png
passages_screenshot=${screenshot%.png}-passages.png
work=$(mktemp -d)

pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT

sentences=(
  "Город стоял на высоком берегу реки, и по утрам над водой поднимался густой туман."
  "Старые липы вдоль набережной помнили ещё купеческие лавки и скрип тяжёлых телег."
  "Весной река разливалась так широко, что заливные луга превращались в озеро."
  "Рыбаки выходили затемно и возвращались к полудню с полными корзинами."
  "На площади перед собором по воскресеньям шумела ярмарка, пахло мёдом и свежим хлебом."
  "Учитель истории собирал рассказы стариков и записывал их в толстую тетрадь."
  "Летом в город приезжали художники, чтобы писать закаты над излучиной реки."
  "Зимой улицы заметало снегом, и дети катались с горы прямо к замёрзшей воде."
  "В библиотеке на втором этаже хранились подшивки газет за целое столетие."
  "Паром ходил через реку каждый час, пока осенние ветры не поднимали волну."
  "Дорога к станции петляла между огородами и берёзовыми рощами."
  "Вечерами на лавочках у домов обсуждали урожай, цены и последние новости."
)
rewrites=(
  "Поселение раскинулось над обрывом, а туман по утрам стелился над рекой."
  "Набережную обрамляли вековые деревья, свидетели давней торговой жизни."
  "В половодье вода покрывала луга до самого горизонта."
  "До рассвета рыболовы отплывали от берега, а к обеду привозили богатый улов."
  "Воскресный базар у храма наполнял площадь голосами и запахом выпечки."
  "Местный педагог бережно хранил воспоминания жителей в своих записях."
  "Каждое лето живописцы съезжались сюда ради вечернего света над водой."
  "В морозы сугробы засыпали переулки, а ребятня скатывалась на санках ко льду."
  "Архив периодики за сто лет занимал целый зал наверху."
  "Переправа работала по расписанию до первых штормов."
  "Путь до вокзала извивался среди грядок и светлых перелесков."
  "По вечерам соседи собирались у ворот и спорили о погоде и ценах."
)
opening=(
  "Эта книга начинается издалека, с рассказа о путешествии на север."
  "Поезд шёл медленно, за окнами тянулись бесконечные леса и болота."
  "Попутчики пили чай из стаканов в подстаканниках и молчали."
)
for ((i = 1; i <= 300; i++)); do
  echo "$i. ${sentences[$(((i - 1) % 12))]}"
done >"$work/prose.txt"
{
  for ((i = 1; i <= 60; i++)); do echo "${opening[$(((i - 1) % 3))]}"; done
  for ((i = 1; i <= 300; i++)); do
    if ((i % 3 == 2)); then line=${rewrites[$(((i - 1) % 12))]}; else line=${sentences[$(((i - 1) % 12))]}; fi
    echo "$i. $line"
  done
} >"$work/rewrite.txt"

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

xclip -selection clipboard -quiet <"$work/rewrite.txt" >/dev/null 2>&1 &
pids+=("$!")
xdotool mousemove --window "$window" 620 250 click 1 key ctrl+v
wait_for pane_has_text 520 || fail "the paste into the right pane showed no text"
xdotool key ctrl+Home  # back to the rewrite's opening

# From the right pane, Tab goes to bStops, bLemma and then bGo.
xdotool key Tab Tab Tab Return
# The result sentence takes two lines of s1, the progress text one.
panel_shows_result() { panel_shown && (($(colours 300x14+232+298) > 2)); }
wait_for panel_shows_result || fail "Return on «Сравнить» showed no opaque panel with the result"
cp "$work/now.png" "$panel_screenshot"
echo "panel over the panes: $panel_screenshot"

xdotool mousemove --window "$window" 565 372 click 1  # «OK»
wait_for panel_hidden || fail "«OK» did not hide the panel"

# The panes' text areas, and the colours of a passage and of a counterpart.
left_text=380x340+12+130
right_text=400x340+432+130
passage_colour='#FFEC96'
counterpart_colour='#FFAA46'
shows_colour() { /usr/bin/convert "$work/now.png" -crop "$1" +repage -format %c histogram:info:- | grep -qi "$2"; }
shot
shows_colour "$left_text" "$passage_colour" || fail "the left pane shows no marked passage"
! shows_colour "$right_text" "$passage_colour" || fail "the right pane's new opening is marked"
xdotool mousemove --window "$window" 60 136 click 1  # the left pane's first line
counterpart_shown() { shot && shows_colour "$right_text" "$passage_colour"; }
wait_for counterpart_shown || fail "a click in a passage did not bring its counterpart"
counterpart_faded() { shot && ! shows_colour "$right_text" "$counterpart_colour"; }
wait_for counterpart_faded || fail "the counterpart stayed marked strongly"
cp "$work/now.png" "$passages_screenshot"
echo "panes with passages marked: $passages_screenshot"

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
