#!/usr/bin/env bash
# Pastes into the real program from another X client: xclip offers Unicode
# text with Cyrillic and a Chinese character, the program gets Ctrl+V in the
# left pane, and afterwards the clipboard holds the Windows-1251 form of the
# text ('?' for the Chinese character) and no rich formats. Copying the pane's
# whole text back shows that the pane got the same text.
#   paste_e2e.sh PROGRAM
# Run it inside a display, e.g. xvfb-run -a -s "-screen 0 1280x1024x24".
set -euo pipefail
source "$(dirname "$0")/x_session.sh"
program=$1
offered='Привет, 中 мир'
expected='Привет, ? мир'

pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT

clipboard() { xclip -selection clipboard -o "$@" 2>/dev/null; }

"$program" &
program_pid=$!
pids+=("$program_pid")

window=
wait_for find_window || fail "no window captioned: $caption"

# No window manager here: give the window the input focus, then click into
# the left pane (at 200,250 of the window) so that the pane has the keys.
xdotool windowfocus --sync "$window"
xdotool mousemove --window "$window" 200 250 click 1

# The pane shows that it has the keys by copying a typed probe letter: type
# it and copy the pane's whole text until the clipboard holds the probe. The
# probe stays selected, so the paste below replaces it.
probe_copied() { [[ "$(clipboard)" =~ ^x+$ ]]; }
pane_has_keys() {
  for _ in $(seq 50); do
    xdotool key x ctrl+a ctrl+c
    for _ in $(seq 5); do
      if probe_copied; then return 0; fi
      sleep 0.1
    done
  done
  return 1
}
pane_has_keys || fail "the left pane did not get the keys after the click"

# xclip serves the text until another client takes the clipboard over.
printf '%s' "$offered" | xclip -selection clipboard -quiet >/dev/null 2>&1 &
xclip_pid=$!
pids+=("$xclip_pid")
offered_now() { [[ "$(clipboard)" == "$offered" ]]; }
wait_for offered_now || fail "xclip did not take the clipboard"
xdotool key ctrl+v

xclip_done() { ! kill -0 "$xclip_pid" 2>/dev/null; }
wait_for xclip_done || fail "the program did not take the clipboard over from xclip"
normalized() { [[ "$(clipboard)" == "$expected" ]]; }
wait_for normalized || fail "clipboard holds '$(clipboard)', expected '$expected'"
targets=$(clipboard -t TARGETS) || fail "the clipboard offers no formats"
echo "targets after the paste:" $targets
if grep -Eq '^text/(html|rtf|richtext)|^image/' <<<"$targets"; then
  fail "rich formats are left on the clipboard"
fi
grep -qx 'text/plain;charset=windows-1251' <<<"$targets" || fail "no Windows-1251 text on the clipboard"

# The pane's own copy leaves only its text: the Windows-1251 form is gone.
xdotool key ctrl+a ctrl+c
copied() { ! clipboard -t TARGETS | grep -qx 'text/plain;charset=windows-1251'; }
wait_for copied || fail "Ctrl+C in the pane did not copy"
[[ "$(clipboard)" == "$expected" ]] || fail "the pane holds '$(clipboard)', expected '$expected'"

echo "pasted and normalized: $expected"
