#!/bin/sh
# Takes a picture of veriloom.exe under Wine on a virtual X server, as its window shows
# a finished check and the make page with a folder chosen, and saves them in
# docs/screenshots/windows-*.png. Builds the Windows programs first (scripts/windows.sh).
# Look at the pictures before committing.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh xvfb x11-apps netpbm xdotool
[ -x build-windows/winapp/veriloom.exe ] || sh scripts/windows.sh
exe="$(pwd)/build-windows/winapp/veriloom.exe"
export WINEPREFIX="$(pwd)/build-windows/wine-prefix-window" WINEDEBUG=-all LC_ALL=C.UTF-8
[ -d "$WINEPREFIX" ] || wineboot --init >/dev/null 2>&1 || true
work=$(mktemp -d)
display=:57
Xvfb "$display" -screen 0 1024x768x24 -dpi 96 >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wineserver -k 2>/dev/null; rm -f "$WINEPREFIX/dosdevices/e:"; rm -rf "$work"' EXIT
export DISPLAY="$display"
sleep 2

# A small disc: a few files and their checkfile beside the program.
mkdir -p "$work/Disc/Photos 2024" "$work/Disc/Documents"
for name in "Photos 2024/harbour.jpg" "Photos 2024/lighthouse.jpg" "Documents/letter.odt" "Documents/notes.txt"; do
  head -c 200000 /dev/urandom >"$work/Disc/$name"
done
cp "$exe" "$work/Disc/veriloom.exe"
build/cli/vloom make --quiet "$work/Disc" >/dev/null 2>&1 || build-windows/linux/cli/vloom make --quiet "$work/Disc" >/dev/null
# The disc as drive E:, as Windows would show it.
ln -sfn "$work/Disc" "$WINEPREFIX/dosdevices/e:"

# Shoots the window whose title is Veriloom, once it has had Seconds to settle.
shoot() { # seconds picture
  sleep "$1"
  window=$(xdotool search --name '^Veriloom' | head -n 1)
  xwd -silent -id "$window" | xwdtopnm 2>/dev/null | pnmtopng >"docs/screenshots/$2"
  xdotool windowclose "$window" 2>/dev/null || wineserver -k
  sleep 2
}

wine 'E:\veriloom.exe' >/dev/null 2>&1 &
shoot 8 windows-check-files.png
wine 'E:\veriloom.exe' 'E:\' >/dev/null 2>&1 &
shoot 6 windows-make-checkfile.png
ls -l docs/screenshots/windows-*.png
