#!/bin/sh
# Cross-builds vloom.exe, the window veriloom.exe, their libraries and tests for 64-bit
# Windows with mingw-w64 into build-windows/, and packs
# build-windows/veriloom-VERSION-windows-x86_64.zip.
# "test" also runs the tests under Wine, each test program once, and compares vloom.exe
# and veriloom.exe with Linux's vloom on the same trees.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh g++-mingw-w64-x86-64-posix wine wine64 googletest tcl xvfb
build_dir="${BUILD_DIR:-build-windows}"
sqlite_dir="$(pwd)/$build_dir/sqlite"
[ -f "$sqlite_dir/sqlite3.c" ] || sh scripts/fetch-sqlite.sh "$sqlite_dir"

# Linux's vloom, which checks what the Windows programs write: the test build's when there
# is one, else one of its own.
linux_vloom=""
if [ "${1:-}" = test ]; then
  linux_vloom="$(pwd)/build/cli/vloom"
  if [ ! -x "$linux_vloom" ]; then
    cmake -S . -B "$build_dir/linux" -G Ninja -DVERILOOM_BUILD_APP=OFF -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$build_dir/linux" -j 2 --target vloom
    linux_vloom="$(pwd)/$build_dir/linux/cli/vloom"
  fi
fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DVERILOOM_BUILD_APP=OFF -DVERILOOM_WERROR=ON -DVERILOOM_SQLITE_SOURCE="$sqlite_dir" \
  -DVERILOOM_LINUX_VLOOM="$linux_vloom"
cmake --build "$build_dir" -j 2
[ "${1:-}" = test ] || exit 0

# Each program one file that runs on any Windows: every DLL it imports is one Windows ships.
for exe in cli/vloom.exe winapp/veriloom.exe; do
  x86_64-w64-mingw32-objdump -p "$build_dir/$exe" | sed -n 's/^\s*DLL Name: //p' | while read -r dll; do
    case $(echo "$dll" | tr 'A-Z' 'a-z') in
    kernel32.dll | msvcrt.dll | advapi32.dll | user32.dll | shell32.dll | gdi32.dll | comctl32.dll | ole32.dll | version.dll) ;;
    *) echo "$exe needs $dll, which Windows does not ship" >&2 && exit 1 ;;
    esac
  done
done

# Wine keeps its own prefix beside the build; its first start makes it.
export WINEPREFIX="$(pwd)/$build_dir/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot --init >/dev/null 2>&1 || true
ctest --test-dir "$build_dir" --output-on-failure -j 2

sh tests/windows/cross-system.sh "$linux_vloom" "$build_dir/cli/vloom.exe"
