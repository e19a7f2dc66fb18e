#!/bin/sh
# Takes a picture of each page of the window under a virtual X server and saves
# them in docs/screenshots/. Look at them before committing.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh xvfb xauth
build_dir="${BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja
cmake --build "$build_dir" --target veriloom_screenshots
mkdir -p docs/screenshots
QT_QPA_PLATFORM=xcb xvfb-run --auto-servernum --server-args="-screen 0 800x600x24 -dpi 96" \
  "$build_dir/tests/app/veriloom_screenshots" docs/screenshots
ls -l docs/screenshots
