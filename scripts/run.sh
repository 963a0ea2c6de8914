#!/usr/bin/env bash
# Sets up what is missing, builds, and opens the window. Without a display it
# says so and shows how to use the command-line tool instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build -DVARNOLT_BUILD_TESTS=OFF -DVARNOLT_BUILD_BENCH=OFF

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  cat <<MSG
No display found, so the window cannot open here.
On a desktop, run scripts/run.sh from a terminal of that desktop; on a remote
machine, log in with X forwarding (ssh -X) or start a virtual display first
(xvfb-run -a scripts/run.sh). The command-line tool works without a display:

MSG
  exec build/varnolt-cli --help
fi
if [[ -x build/varnolt ]]; then
  exec build/varnolt
fi
exec build/varnolt-cli --help
