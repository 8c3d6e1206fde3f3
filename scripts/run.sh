#!/usr/bin/env bash
# Sets up, builds and starts karvo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
if [[ -x build/bin/karvo && ( -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ) ]]; then
  exec build/bin/karvo "$@"
fi
if [[ -x build/bin/karvo ]]; then
  echo "No display found (DISPLAY and WAYLAND_DISPLAY are unset), so the window cannot open."
fi
echo "The command-line program works without a display:"
echo
build/bin/karvo-cli --help
