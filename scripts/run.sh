#!/usr/bin/env bash
# Builds the game in build/ (the optimised build, scripts/build_optimised.sh),
# lays out the sample install in build/game/ and starts it. Extra arguments
# are passed to the game. With no display the game runs inside a virtual X
# display.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"

bash scripts/setup.sh

bash scripts/build_optimised.sh
bash scripts/make_sample_install.sh build

cd build/game
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  # A virtual display has no window manager to give a full screen its size:
  # the game runs in a window of its screen mode there. Nobody can answer a
  # message box on that screen, so message boxes go to standard error.
  DUNECREST_WINDOWED=1 DUNECREST_MESSAGES="${DUNECREST_MESSAGES:-stderr}" exec xvfb-run -a -s "-screen 0 1024x768x24" ./dunecrest "$@"
fi
exec ./dunecrest "$@"
