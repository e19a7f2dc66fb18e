#!/bin/sh
# Builds Veriloom and starts it.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake -S . -B build -G Ninja
cmake --build build
exec build/app/veriloom
