#!/bin/sh
# A checkfile made by vloom on Linux checks clean in vloom.exe under Wine, and the other
# way round; both write the same records, byte for byte, for a tree with names outside
# ASCII (in each system's listing order, which the walk follows), and an update made on
# Windows checks clean on Linux. A Ctrl-C (Wine turns SIGINT into one) ends vloom.exe's
# make with 130 and keeps the old checkfile.
# Usage: cross-system.sh LINUX_VLOOM WINDOWS_VLOOM_EXE
set -eu
here=$(cd "$(dirname "$0")" && pwd)
# Wine hands a program its command line in the charset of this locale.
export LC_ALL=C.UTF-8
linux_vloom=$(realpath "$1")
windows_vloom=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
  echo "cross-system: $*" >&2
  exit 1
}

# Records only, sorted: the header's comments carry a date that differs between the two
# runs, and each system lists a folder in its own order.
records() {
  grep -v '^;' "$1" | LC_ALL=C sort
}

# shellcheck source=tests/windows/sample-tree.sh
. "$here/sample-tree.sh"

# vloom.exe is named its folder outside ASCII, and a checkfile with Windows' separator.
make_tree made-on-linux
make_tree made-on-windows-ü
"$linux_vloom" make --quiet made-on-linux >/dev/null || fail "vloom make failed"
wine "$windows_vloom" make --quiet made-on-windows-ü >/dev/null || fail "vloom.exe make failed"
records made-on-linux/VLOOM-sums.MD5 >linux.records
records made-on-windows-ü/VLOOM-sums.MD5 >windows.records
cmp linux.records windows.records || fail "the records differ: $(diff linux.records windows.records)"
[ "$(wc -l <linux.records)" -eq 5 ] || fail "expected 5 records, got $(wc -l <linux.records)"

wine "$windows_vloom" check --quiet 'made-on-linux\VLOOM-sums.MD5' >/dev/null \
  || fail "vloom.exe does not check Linux's checkfile clean"
"$linux_vloom" check --quiet made-on-windows-ü/VLOOM-sums.MD5 >/dev/null \
  || fail "vloom does not check vloom.exe's checkfile clean"

# A damaged copy is told apart on Windows too.
printf 'abd' >made-on-linux/a.txt
status=0
wine "$windows_vloom" check --quiet made-on-linux/VLOOM-sums.MD5 >/dev/null 2>&1 || status=$?
[ "$status" -eq 1 ] || fail "vloom.exe gave $status for a damaged file, not 1"

# An update by vloom.exe takes the change in, with its history, and Linux's vloom agrees.
wine "$windows_vloom" update --quiet made-on-linux >/dev/null 2>&1 || fail "vloom.exe update failed"
"$linux_vloom" check --quiet made-on-linux/VLOOM-sums.MD5 >/dev/null \
  || fail "vloom does not check vloom.exe's update clean"

# Ctrl-C during a long make: exit 130, the old checkfile as it was, nothing left beside it.
mkdir long
truncate -s 16G long/sparse.bin
printf 'old checkfile\r\n' >long/VLOOM-sums.MD5
wine "$windows_vloom" make --quiet long >/dev/null 2>&1 &
maker=$!
# Once vloom.exe runs under Wine (its first start in a prefix takes a few seconds).
for _ in $(seq 1 100); do
  pgrep -f 'vloom.exe make' >/dev/null && break
  sleep 0.2
done
sleep 3
pkill -INT -f 'vloom.exe make' || fail "vloom.exe make ended before Ctrl-C"
status=0
wait "$maker" || status=$?
[ "$status" -eq 130 ] || fail "vloom.exe make gave $status after Ctrl-C, not 130"
[ "$(cat long/VLOOM-sums.MD5)" = "$(printf 'old checkfile\r\n')" ] || fail "Ctrl-C changed the old checkfile"
[ "$(ls -A long | wc -l)" -eq 2 ] || fail "Ctrl-C left files behind: $(ls -A long)"

echo "cross-system: the same records, each checks the other's and an update clean, Ctrl-C keeps the old checkfile"
