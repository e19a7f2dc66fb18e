#!/bin/sh
# Times making and checking a checkfile through the window (offscreen, the real click
# handlers, every line shown) against md5sum in the same run, on warm cache, and reports
# the window's peak memory:
#   tree20k   20,000 files of 0 to 64 KiB    make: find | xargs md5sum   check: md5sum -c
#   tree100k  100,000 files of 0 to 256 bytes, the same
#   million   a checkfile of 1,000,000 records (tree100k listed ten times), checked once:
#             peak memory against 4 times the checkfile's size plus 50 MB
#
# Usage: sh bench/window/compare.sh [ROUNDS]
#   ROUNDS     timed runs of each tool, default 3; the median counts
#   BUILD_DIR  build folder, absolute or below the source folder, default build
#   TMPDIR     where the trees are made and removed again (about 700 MB); the window
#              takes its default number of jobs from this storage, as it does for users
# Medians of wall-clock and CPU (user + system) time; a ratio is the window's median
# wall-clock time over md5sum's: below 1, the window is faster.
set -eu
cd "$(dirname "$0")/../.."
rounds="${1:-3}"
build_dir="${BUILD_DIR:-build}"
case "$build_dir" in /*) ;; *) build_dir="$(pwd)/$build_dir" ;; esac

sh scripts/install-deps.sh python3 time
cmake -S . -B "$build_dir" -G Ninja >/dev/null
cmake --build "$build_dir" --target window_driver >/dev/null
driver="$build_dir/bench/window/window_driver"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Qt wants a private runtime folder; giving it one keeps its warning out of the table.
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

make_tree() { # folder files max-size
  python3 bench/make_tree.py "$1" "$2" "$3"
}

# md5sum's list for a checkfile: "sum  path" with '/' between folders.
md5sum_list() { # checkfile
  sed -n 's/^\([0-9a-f]\{32\}\)|\(.*\)\r$/\1  \2/p' "$1" | tr '\\' '/'
}

timing_dir="$work"
. bench/timing.sh

# Runs a command once untimed, then ROUNDS times; prints the median wall-clock and CPU
# seconds and the window's largest peak resident size in MB ("-" for the other tools).
measure() {
  "$@" >/dev/null
  : >"$work/peaks"
  medians="$(median_time "$rounds" "$@")"
  peak="$(sort -n "$work/peaks" | awk 'END { if (NR) printf "%.0f", $1 / 1024; else printf "-" }')"
  echo "$medians $peak"
}

window() { /usr/bin/time -f "%M" -a -o "$work/peaks" "$driver" "$@"; }
window_make() { window make "$1"; rm -f "$1/VLOOM-sums.MD5"; }
window_check() { window check "$1"; }
xargs_md5sum() { find "$1" -type f -print0 | xargs -0 md5sum; }
md5sum_check() { (cd "$1" && md5sum -c "$2"); }

row() { # workload window-measure md5sum-measure md5sum-tool
  set -- "$1" $2 $3 "$4"
  awk -v w="$1" -v s="$2" -v sc="$3" -v p="$4" -v m="$5" -v mc="$6" -v t="$8" 'BEGIN {
    printf "| %-9s | %-20s | %8.3f | %8.3f | %8.3f | %8.3f | %5.2f | %7s |\n", w, t, m, mc, s, sc, s / m, p }'
}

echo "| workload  | compared with        | md5sum s |    CPU s | window s |    CPU s | ratio | peak MB |"
echo "|-----------|----------------------|----------|----------|----------|----------|-------|---------|"
for tree in tree20k:20000:65536 tree100k:100000:256; do
  name="${tree%%:*}"
  rest="${tree#*:}"
  folder="$work/$name"
  make_tree "$folder" "${rest%%:*}" "${rest#*:}"
  row "$name" "$(measure window_make "$folder")" "$(measure xargs_md5sum "$folder")" "find | xargs md5sum"

  "$driver" make "$folder" >/dev/null
  md5sum_list "$folder/VLOOM-sums.MD5" >"$work/$name.md5"
  row "$name" "$(measure window_check "$folder/VLOOM-sums.MD5")" \
    "$(measure md5sum_check "$folder" "$work/$name.md5")" "md5sum -c"
done

# The 100,000 records of tree100k's checkfile ten times over.
folder="$work/tree100k"
checkfile="$folder/million.MD5"
{
  sed -n '1,3p' "$folder/VLOOM-sums.MD5"
  for i in 1 2 3 4 5 6 7 8 9 10; do sed '1,3d' "$folder/VLOOM-sums.MD5"; done
} >"$checkfile"
rm "$folder/VLOOM-sums.MD5"
md5sum_list "$checkfile" >"$work/million.md5"
rounds=1
row "million" "$(measure window_check "$checkfile")" "$(measure md5sum_check "$folder" "$work/million.md5")" "md5sum -c"
size="$(stat -c %s "$checkfile")"
echo
echo "million: $(sed '1,3d' "$checkfile" | wc -l) records, checkfile $((size / 1048576)) MB," \
  "peak memory bound 4 x size + 50 MB = $(((4 * size) / 1048576 + 50)) MB"
