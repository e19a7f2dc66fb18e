#!/bin/sh
# Stress run: makes and checks a checkfile for a tree of a million tiny files with vloom
# (which drives the same core as the window), and, for a ratio, md5sum over the same
# files. Prints each run's wall-clock and CPU time and its peak memory.
#
# Usage: sh bench/stress/million_files.sh [FILES]
#   FILES       files in the tree, default 1000000, in folders of 1000
#   BUILD_DIR   build folder for vloom, absolute or below the source folder, default build
# The tree goes to a fresh folder under TMPDIR (default /tmp) and is removed afterwards.
# Needs about 4.5 GB of free space and FILES + 1% free inodes there. The tree has just
# been written, so every run reads it from the page cache.
set -eu
cd "$(dirname "$0")/../.."
files="${1:-1000000}"
build_dir="${BUILD_DIR:-build}"
case "$build_dir" in /*) ;; *) build_dir="$(pwd)/$build_dir" ;; esac
per_folder=1000

cmake -S . -B "$build_dir" -G Ninja >/dev/null
cmake --build "$build_dir" --target vloom >/dev/null
vloom="$build_dir/cli/vloom"

base="${TMPDIR:-/tmp}"
df -h "$base"
free_kib="$(df -Pk "$base" | awk 'NR == 2 { print $4 }')"
free_inodes="$(df -Pi "$base" | awk 'NR == 2 { print $4 }')"
if [ "$free_kib" -lt $((files * 9 / 2)) ] || [ "$free_inodes" -lt $((files + files / 100)) ]; then
  echo "not enough room in $base for $files files" >&2
  exit 2
fi

work="$(mktemp -d "$base/vloom-stress-XXXXXX")"
trap 'rm -rf "$work"' EXIT INT TERM
tree="$work/tree"
mkdir "$tree"

start="$(date +%s)"
awk -v files="$files" -v per_folder="$per_folder" -v tree="$tree" 'BEGIN {
  for (i = 0; i < files; i++) {
    if (i % per_folder == 0) {
      folder = sprintf("%s/d%04d", tree, i / per_folder)
      system("mkdir " folder)
    }
    path = sprintf("%s/f%04d", folder, i % per_folder)
    print i > path
    close(path)
  }
}'
echo "made $files files in $(($(date +%s) - start)) s"

timing_dir="$work"
. bench/timing.sh

# Runs a command once and prints its wall-clock and CPU seconds, its peak memory (from
# /usr/bin/time) and its exit status; the command's own output goes to $work/NAME.out.
measure() {
  name="$1"
  shift
  status=0
  timed "$name" /usr/bin/time -f %M -o "$work/$name.peak" "$@" >"$work/$name.out" 2>&1 || status=$?
  printf "%-22s wall %8s s  CPU %8s s  peak RSS %8.1f MiB  exit %s\n" "$name" \
    "$(median_seconds "$name" wall)" "$(median_seconds "$name" cpu)" \
    "$(awk 'END { print $1 / 1024 }' "$work/$name.peak")" "$status"
}

measure "vloom make -j1" "$vloom" make --jobs 1 --quiet "$tree"
measure "vloom make" "$vloom" make --quiet "$tree"
measure "vloom check -j1" "$vloom" check --jobs 1 --quiet "$tree/VLOOM-sums.MD5"
measure "vloom check" "$vloom" check --quiet "$tree/VLOOM-sums.MD5"
tail -n 3 "$work/vloom check.out"
(cd "$tree" && find . -type f ! -name VLOOM-sums.MD5 -print0 >"$work/list")
measure "md5sum (xargs)" sh -c "cd '$tree' && xargs -0 md5sum <'$work/list' >'$work/md5sums'"
measure "md5sum -c" sh -c "cd '$tree' && md5sum -c --quiet '$work/md5sums'"
echo "records in the checkfile: $(grep -c '^[^;]' "$tree/VLOOM-sums.MD5")"
