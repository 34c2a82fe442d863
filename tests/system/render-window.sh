#!/usr/bin/env bash
# Draws the main window with a sample configuration (devices with 2, 3 and 1
# ports, routes of all four kinds, distinct colours) into a picture, by default
# build/window.png, without a display. The README's picture (data/window.png)
# is a screenshot of a first start instead, with the colours a user first sees.
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build -DQORV_TESTS=ON >/dev/null
cmake --build build --target qorv-render-window -j "$(nproc)" >/dev/null
QT_QPA_PLATFORM=offscreen ./build/tests/qorv-render-window "${1:-build/window.png}" "${2:-}"
echo "wrote ${1:-build/window.png}"
