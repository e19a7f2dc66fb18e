#!/bin/sh
# Builds the Debian package, checks it with lintian, installs it with apt-get, uses
# what it installed and removes it again. It changes the system, so CI runs it from
# .ci/run and scripts/test.sh does not. Works as root or through sudo.
#
# Usage: tests/package/deb.sh [BUILD_DIR]
set -eu
cd "$(dirname "$0")/../.."
build=$(pwd)/${1:-build}
sh scripts/install-deps.sh
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake -S . -B "$build" -G Ninja
cmake --build "$build"
rm -f "$build"/veriloom_*.deb
(cd "$build" && cpack -G DEB)
deb=$(ls "$build"/veriloom_*_amd64.deb)
lintian "$deb"

work=$(mktemp -d)
watcher="" window=""
cleanup() {
  for pid in $window $watcher; do kill "$pid" 2>/dev/null || true; done
  $sudo apt-get remove -y -qq veriloom > /dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb"

vloom --version | grep -q . || fail "vloom --version printed nothing"
man -w vloom | grep -q 'vloom\.1\.gz$' || fail "no manual page for vloom"
man -w veriloom | grep -q 'veriloom\.1\.gz$' || fail "no manual page for veriloom"
appstreamcli validate --no-net /usr/share/metainfo/org.example.veriloom.metainfo.xml
desktop-file-validate /usr/share/applications/veriloom.desktop
grep -q '^Exec=veriloom %f$' /usr/share/applications/veriloom.desktop || fail "the entry passes no file"
if [ -f /usr/share/mime/globs2 ]; then
  grep -q ':application/x-veriloom-checkfile:VLOOM-sums.MD5' /usr/share/mime/globs2 \
    || fail "the checkfile's type is not registered"
fi
for size in 16 32 48 64 128 256; do
  [ -f "/usr/share/icons/hicolor/${size}x$size/apps/veriloom.png" ] || fail "no $size pixel icon"
done

# The installed window, given a checkfile, reads it and every file it lists. It keeps
# its window open afterwards, so the files' reads are watched from outside.
tree=$work/tree
mkdir -p "$tree/sub"
printf a > "$tree/a.txt"
printf abc > "$tree/sub/b.txt"
vloom make --quiet "$tree"
inotifywait -m -r -e close_nowrite --format '%w%f' "$tree" > "$work/reads" 2> "$work/watch.log" &
watcher=$!
until grep -q 'Watches established' "$work/watch.log"; do sleep 0.1; done
(cd "$work" && QT_QPA_PLATFORM=offscreen exec veriloom tree/VLOOM-sums.MD5) &
window=$!
for tick in $(seq 300); do
  if grep -qx "$tree/a.txt" "$work/reads" && grep -qx "$tree/sub/b.txt" "$work/reads"; then
    break
  fi
  kill -0 "$window" 2>/dev/null || fail "veriloom ended before checking"
  sleep 0.1
done
grep -qx "$tree/VLOOM-sums.MD5" "$work/reads" || fail "veriloom did not read the checkfile"
grep -qx "$tree/sub/b.txt" "$work/reads" || fail "veriloom did not check the listed files"
kill -0 "$window" 2>/dev/null || fail "veriloom did not keep running after the check"

$sudo apt-get remove -y -qq veriloom
for file in /usr/bin/veriloom /usr/bin/vloom /usr/share/applications/veriloom.desktop; do
  [ ! -e "$file" ] || fail "$file is still installed"
done
echo "PASS: $deb installs, runs and removes"
