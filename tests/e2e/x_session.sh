# What the end-to-end scripts share, sourced by them: the window's caption,
# failing with a message, polling, and finding the program's window.

caption='Varnolt v1.1 - программа для сравнения двух текстов глазами поисковиков'

fail() { echo "$1"; exit 1; }

# Polls `condition` (a command) every 0.1 s for up to 20 s.
wait_for() {
  for _ in $(seq 200); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

# Sets `window` to the program's main window; fails once the program (whose
# id is in program_pid) has ended. Qt also makes a hidden window for clipboard
# ownership; only the viewable window with the caption is the program's.
find_window() {
  kill -0 "$program_pid" || fail "the program ended early"
  local id
  for id in $(xdotool search --name 'Varnolt v1\.1' 2>/dev/null || true); do
    if xwininfo -id "$id" | grep -q 'Map State: IsViewable' &&
       [[ "$(xdotool getwindowname "$id")" == "$caption" ]]; then
      window=$id
      return 0
    fi
  done
  return 1
}
