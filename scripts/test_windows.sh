#!/usr/bin/env bash
# The Windows build, tested here: cross-builds the text, engine, command-line
# and clipboard layers and their tests for 64-bit Windows with mingw-w64 and
# runs the tests under Wine, on a virtual X display (Wine's clipboard lives
# on X) and in a fresh Wine prefix made before the tests start. The 32-bit
# build of the same layers is compiled only. Times each step.
#   scripts/test_windows.sh        (scripts/test.sh calls it)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

step_started=$SECONDS
timed() {
  echo "   ($(( SECONDS - step_started )) s)"
  step_started=$SECONDS
}

# The presets (CMakePresets.json) hold the toolchain and options of both
# builds. The compiler's progress is shown only when the build fails.
build() {
  local log
  log=$(mktemp)
  if ! { cmake --preset "$1" && cmake --build --preset "$1" --parallel "$(nproc)"; } >"$log" 2>&1; then
    cat "$log"
    rm -f "$log"
    return 1
  fi
  grep -E 'warning|error' "$log" || true
  rm -f "$log"
}

echo "-- x86-64: build the layers and their tests"
build mingw-x86_64
timed

echo "-- i686: build the layers"
build mingw-i686
timed

echo "-- a fresh Wine prefix"
export WINEPREFIX=$PWD/build-windows/wine-prefix
export WINEDEBUG=-all
# No Mono or Gecko installer dialogs: the tests need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
rm -rf "$WINEPREFIX"
"$wine" wineboot --init >/dev/null 2>&1
"$wineserver" --wait
timed

echo "-- x86-64: run the tests under Wine"
# One Wine server and one set of Wine's own services for the whole run, not
# one started for each test program. The services are started here, apart
# from ctest, so that they do not hold its output pipes open.
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  "$1" --persistent
  "$2" wineboot >/dev/null 2>&1
  status=0
  ctest --test-dir build-windows --output-on-failure || status=$?
  "$1" --kill
  exit "$status"' run-tests "$wineserver" "$wine"
timed
