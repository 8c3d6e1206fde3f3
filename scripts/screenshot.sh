#!/usr/bin/env bash
# Renders the main window to a PNG for the README (default docs/window.png), in Qt's offscreen
# platform: no display is needed. Builds only the renderer, in build/ unless BUILD_DIR is set.
# The window speaks Japanese unless LANGUAGE says otherwise:
#   LANGUAGE=en bash scripts/screenshot.sh docs/window-en.png
set -euo pipefail
cd "$(dirname "$0")/.."
output=${1:-docs/window.png}
build=${BUILD_DIR:-build}
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" -j "$(nproc)" --target karvo_window_shot
mkdir -p "$(dirname "$output")"
LANGUAGE=${LANGUAGE:-ja} QT_QPA_PLATFORM=offscreen "$build/tests/karvo_window_shot" "$output"
echo "wrote $output"
