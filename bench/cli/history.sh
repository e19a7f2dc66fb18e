#!/bin/sh
# The history beside a checkfile: update of an unchanged tree against make of the same
# tree (one run each; the ratio is update's wall-clock time / make's), on a tree of tiny
# files and on one of files up to 64 KiB, each beside the floor of any update: one
# look-up of every file's size and time (find -printf); then, for a tree of FILES tiny
# files, the history's size on disk and the time and peak memory of update, first
# (creating the history, reading every file) and again on the unchanged tree.
#
# Usage: sh bench/cli/history.sh [SMALL_FILES [FILES]]
#   SMALL_FILES files in each tree of the ratio, default 100000 (bench/make_tree.py):
#               0-256 B, then 0-64 KiB (about 3.3 GB at the default)
#   FILES       files of the large history, default 1000000, in folders of 1000
#   BUILD_DIR   build folder for vloom, default build
# The trees go to a fresh folder under TMPDIR (default /tmp) and are removed afterwards;
# they have just been written, so every run reads from the page cache. As root, each tree
# of the ratio is also made and updated with the page cache dropped before each run,
# where TMPDIR does not lie on tmpfs.
set -eu
cd "$(dirname "$0")/../.."
small="${1:-100000}"
files="${2:-1000000}"
build_dir="${BUILD_DIR:-build}"

cmake -S . -B "$build_dir" -G Ninja >/dev/null
cmake --build "$build_dir" --target vloom >/dev/null
vloom="$(pwd)/$build_dir/cli/vloom"

work="$(mktemp -d "${TMPDIR:-/tmp}/vloom-history-XXXXXX")"
trap 'rm -rf "$work"' EXIT INT TERM
timing_dir="$work"
. bench/timing.sh

# Runs a command once and prints its wall-clock and CPU seconds and its peak memory.
measure() {
  name="$1"
  shift
  timed "$name" /usr/bin/time -f %M -o "$work/$name.peak" "$@" >"$work/$name.out" 2>&1
  printf "%-30s wall %8s s  CPU %8s s  peak RSS %8.1f MiB\n" "$name" \
    "$(median_seconds "$name" wall)" "$(median_seconds "$name" cpu)" \
    "$(awk 'END { print $1 / 1024 }' "$work/$name.peak")"
}

drop_caches() { sync && echo 3 >/proc/sys/vm/drop_caches; }

for largest in 256 65536; do
  tree="$work/ratio-$largest"
  python3 bench/make_tree.py "$tree" "$small" "$largest"
  measure "make ($small files, 0-$largest B)" "$vloom" make --quiet "$tree"
  measure "first update" "$vloom" update --quiet "$tree"
  measure "update, unchanged" "$vloom" update --json "$tree"
  tail -n 1 "$work/update, unchanged.out"
  measure "floor: find -printf" find "$tree" -type f -printf '%s %T@ %i\n'
  awk -v u="$(median_seconds "update, unchanged" wall)" -v m="$(median_seconds "make ($small files, 0-$largest B)" wall)" \
    -v f="$(median_seconds "floor: find -printf" wall)" \
    'BEGIN { printf "update / make: %.3f (the floor / make: %.3f)\n", u / m, f / m }'
  # From storage, as an archive that is not in memory is: the page cache is dropped
  # before each run (root only; not on tmpfs, whose files are the page cache).
  if [ "$(stat -f -c %T "$work")" != tmpfs ] && [ "$(id -u)" -eq 0 ] && drop_caches 2>/dev/null; then
    rm -f "$tree/VLOOM-sums.MD5" "$tree/.VLOOM-sums.MD5.history"
    drop_caches
    measure "cold make" "$vloom" make --quiet "$tree"
    "$vloom" update --quiet "$tree" >/dev/null
    drop_caches
    measure "cold update, unchanged" "$vloom" update --quiet "$tree"
    awk -v u="$(median_seconds "cold update, unchanged" wall)" -v m="$(median_seconds "cold make" wall)" \
      'BEGIN { printf "cold update / cold make: %.3f\n", u / m }'
  fi
  rm -rf "$tree" "$work"/*.wall "$work"/*.cpu
done

tree="$work/large"
mkdir "$tree"
awk -v files="$files" -v tree="$tree" 'BEGIN {
  for (i = 0; i < files; i++) {
    if (i % 1000 == 0) {
      folder = sprintf("%s/d%04d", tree, i / 1000)
      system("mkdir " folder)
    }
    path = sprintf("%s/f%04d", folder, i % 1000)
    print i > path
    close(path)
  }
}'
measure "first update ($files files)" "$vloom" update --quiet "$tree"
measure "update, unchanged ($files)" "$vloom" update --json "$tree"
tail -n 1 "$work/update, unchanged ($files).out"
echo "history: $(du -k "$tree/.VLOOM-sums.MD5.history" | cut -f1) KiB on disk for $files records"
