#!/bin/sh
# Builds Veriloom and runs every test. Extra arguments go to cmake's configure step,
# e.g. scripts/test.sh -DVERILOOM_SANITIZE=ON (then BUILD_DIR picks the folder).
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
build_dir="${BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja "$@"
cmake --build "$build_dir"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
