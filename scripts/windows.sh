#!/bin/sh
# Cross-builds the hash library, the platform layer and their tests for 64-bit Windows
# with mingw-w64 into build-windows/. "test" also runs the tests under Wine, each test
# program once.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh g++-mingw-w64-x86-64-posix wine wine64 googletest tcl
build_dir="${BUILD_DIR:-build-windows}"
sqlite_dir="$(pwd)/$build_dir/sqlite"
[ -f "$sqlite_dir/sqlite3.c" ] || sh scripts/fetch-sqlite.sh "$sqlite_dir"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DVERILOOM_BUILD_APP=OFF -DVERILOOM_WERROR=ON -DVERILOOM_SQLITE_SOURCE="$sqlite_dir"
cmake --build "$build_dir" -j 2
if [ "${1:-}" = test ]; then
  # Wine keeps its own prefix beside the build; its first start makes it.
  export WINEPREFIX="$(pwd)/$build_dir/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  wineboot --init >/dev/null 2>&1 || true
  ctest --test-dir "$build_dir" --output-on-failure -j 2
fi
