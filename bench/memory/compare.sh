#!/bin/sh
# Peak memory of vloom make and vloom check beside md5sum's, on a tree of 20,000 files of
# 0 to 64 KiB and one of 100,000 files of 0 to 16 bytes (the trees of bench/cli/compare.sh),
# warm cache. For each run: the peak resident set size (/usr/bin/time's maximum RSS, of
# the largest process of the run), that peak per file, and the growth per file from the
# small tree to the large one, which is what a tree of millions of files would add.
#
# Usage: sh bench/memory/compare.sh
#   BUILD_DIR  build folder for vloom, absolute or below the source folder, default build
#   BENCH_DIR  where the test data is made once and kept, default bench/out/cli
set -eu
cd "$(dirname "$0")/../.."
build_dir="${BUILD_DIR:-build}"
case "$build_dir" in /*) ;; *) build_dir="$(pwd)/$build_dir" ;; esac
data="${BENCH_DIR:-bench/out/cli}"

sh scripts/install-deps.sh python3 time
cmake -S . -B "$build_dir" -G Ninja >/dev/null
cmake --build "$build_dir" --target vloom >/dev/null
vloom="$build_dir/cli/vloom"

make_tree() { # folder files max-size
  [ -f "$1/.complete" ] && return
  rm -rf "$1"
  python3 bench/make_tree.py "$1" "$2" "$3"
  touch "$1/.complete"
}
make_tree "$data/tree20k" 20000 65536
make_tree "$data/tree100k-16B" 100000 16

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Peak RSS in KiB of a command, its output discarded.
peak_kib() {
  /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$work/peak"
}

echo "| tool | 20,000 files: peak | per file | 100,000 files: peak | per file | growth per file |"
echo "|---|---|---|---|---|---|"
row() { # tool peak20k peak100k (KiB)
  awk -v t="$1" -v a="$2" -v b="$3" 'BEGIN {
    printf "| %s | %.1f MiB | %.0f B | %.1f MiB | %.0f B | %.1f B |\n",
      t, a / 1024, a * 1024 / 20000, b / 1024, b * 1024 / 100000, (b - a) * 1024 / 80000 }'
}

small="$data/tree20k"
large="$data/tree100k-16B"
for tree in "$small" "$large"; do
  rm -f "$tree/VLOOM-sums.MD5"
  "$vloom" make --quiet "$tree" >/dev/null # warms the cache
  (cd "$tree" && find . -type f ! -name .complete ! -name VLOOM-sums.MD5 -print0 | xargs -0 md5sum) \
    >"$work/$(basename "$tree").md5"
done
row "vloom make" "$(peak_kib "$vloom" make --quiet "$small")" "$(peak_kib "$vloom" make --quiet "$large")"
row "vloom make --jobs 1" "$(peak_kib "$vloom" make --quiet --jobs 1 "$small")" \
  "$(peak_kib "$vloom" make --quiet --jobs 1 "$large")"
files() { echo "find '$1' -type f ! -name .complete ! -name VLOOM-sums.MD5 -print0"; }
row "find \\| xargs md5sum" "$(peak_kib sh -c "$(files "$small") | xargs -0 md5sum")" \
  "$(peak_kib sh -c "$(files "$large") | xargs -0 md5sum")"
row "vloom check" "$(peak_kib "$vloom" check --quiet "$small/VLOOM-sums.MD5")" \
  "$(peak_kib "$vloom" check --quiet "$large/VLOOM-sums.MD5")"
row "vloom check --jobs 1" "$(peak_kib "$vloom" check --quiet --jobs 1 "$small/VLOOM-sums.MD5")" \
  "$(peak_kib "$vloom" check --quiet --jobs 1 "$large/VLOOM-sums.MD5")"
row "md5sum -c" "$(peak_kib sh -c "cd \"$small\" && md5sum -c --quiet \"$work/tree20k.md5\"")" \
  "$(peak_kib sh -c "cd \"$large\" && md5sum -c --quiet \"$work/tree100k-16B.md5\"")"
rm -f "$small/VLOOM-sums.MD5" "$large/VLOOM-sums.MD5"
