#!/bin/sh
# Compares vloom with the usual tools in one run, on warm cache: one 1 GiB file against
# md5sum; a tree of 20,000 files of 0 to 64 KiB and one of 100,000 files of 0 to 16 bytes
# against find | xargs md5sum (one and two processes), md5deep -r and rhash -r --md5, and
# the 20,000 files against the floor of reading them without hashing; vloom check against
# md5sum -c. Then, where the page cache may be dropped (as root), the 20,000 files on cold
# cache against find | xargs -P2 md5sum.
#
# vloom makes and checks with --jobs 2 (--jobs 8 too on cold cache), the other tools'
# ratios are against that, and once more without --jobs, as users run it: the default
# number of jobs, which the storage decides. The default's ratio is its time over
# --jobs 2's: above 1, the default is slower.
#
# Usage: sh bench/cli/compare.sh [ROUNDS]
#   ROUNDS     timed runs of each tool, default 3; the median counts
#   BUILD_DIR  build folder for vloom, absolute or below the source folder, default build
#   BENCH_DIR  where the test data is made once and kept, default bench/out/cli
# Needs about 3.5 GiB of disk and as much memory for the page cache.
# Medians of wall-clock and CPU (user + system) time; a ratio is the other tool's
# wall-clock time over vloom's: above 1, vloom is faster. On a busy machine the CPU
# time is the steadier figure.
set -eu
cd "$(dirname "$0")/../.."
rounds="${1:-3}"
build_dir="${BUILD_DIR:-build}"
case "$build_dir" in /*) ;; *) build_dir="$(pwd)/$build_dir" ;; esac
data="${BENCH_DIR:-bench/out/cli}"

sh scripts/install-deps.sh hashdeep rhash python3
cmake -S . -B "$build_dir" -G Ninja >/dev/null
cmake --build "$build_dir" --target vloom >/dev/null
vloom="$build_dir/cli/vloom"

make_tree() { # folder files max-size
  [ -f "$1/.complete" ] && return
  rm -rf "$1"
  python3 bench/make_tree.py "$1" "$2" "$3"
  touch "$1/.complete"
}
mkdir -p "$data/big"
[ -f "$data/big/1GiB.bin" ] || head -c 1073741824 /dev/urandom >"$data/big/1GiB.bin"
make_tree "$data/tree20k" 20000 65536
make_tree "$data/tree100k-16B" 100000 16

timing_dir="$(mktemp -d)"
trap 'rm -rf "$timing_dir"' EXIT
. bench/timing.sh

# Runs a command once untimed, then ROUNDS times; prints the median wall-clock and CPU
# seconds.
measure() {
  "$@" >/dev/null
  median_time "$rounds" "$@"
}

# The tools over a tree; vloom's own checkfile is removed after each make so that the
# others hash exactly the same files. vloom takes its default number of jobs where no
# JOBS is given.
vloom_make() { "$vloom" make ${2:+--jobs "$2"} "$1"; rm -f "$1/VLOOM-sums.MD5"; }
vloom_check() { "$vloom" check ${2:+--jobs "$2"} "$1/VLOOM-sums.MD5"; }
xargs_md5sum() { find "$1" -type f ! -name .complete -print0 | xargs -0 md5sum; }
xargs_md5sum_p2() { find "$1" -type f ! -name .complete -print0 | xargs -0 -P2 -n 1000 md5sum; }
md5sum_check() { (cd "$1" && md5sum -c --quiet "$2"); }
# The floor: the same bytes read in two processes, 32 KiB a read, and not hashed, by a
# reader made for it (cat copies to /dev/null in other ways, and python starts slowly).
cat >"$timing_dir/read_files.c" <<'END'
#include <fcntl.h>
#include <unistd.h>
int main(int argc, char** argv)
{
    static char buffer[1 << 15];
    for (int i = 1; i < argc; ++i) {
        int fd = open(argv[i], O_RDONLY);
        if (fd < 0)
            return 1;
        while (read(fd, buffer, sizeof buffer) > 0) {
        }
        close(fd);
    }
    return 0;
}
END
cc -O2 -o "$timing_dir/read_files" "$timing_dir/read_files.c"
read_only() { find "$1" -type f ! -name .complete -print0 | xargs -0 -P2 -n 1000 "$timing_dir/read_files"; }

row() { # workload tool "wall cpu" "vloom-wall vloom-cpu"
  echo "$3 $4" | awk -v w="$1" -v t="$2" \
    '{ printf "| %-12s | %-30s | %7.3f | %7.3f | %5.2f |\n", w, t, $1, $2, $1 / $3 }'
}

echo "| workload     | tool                           | wall s  | CPU s   | ratio |"
echo "|--------------|--------------------------------|---------|---------|-------|"

file="$data/big/1GiB.bin"
v="$(measure "$vloom" hash "$file")"
row "1 GiB file" "vloom hash" "$v" "$v"
row "1 GiB file" "md5sum" "$(measure md5sum "$file")" "$v"
row "1 GiB file" "vloom make (folder of it)" "$(measure vloom_make "$data/big" 2)" "$v"

for tree in tree20k tree100k-16B; do
  folder="$data/$tree"
  v="$(measure vloom_make "$folder" 2)"
  row "$tree" "vloom make -j2" "$v" "$v"
  row "$tree" "vloom make, default jobs" "$(measure vloom_make "$folder")" "$v"
  [ "$tree" = tree20k ] && row "$tree" "read, no hash (xargs -P2)" "$(measure read_only "$folder")" "$v"
  row "$tree" "find | xargs md5sum" "$(measure xargs_md5sum "$folder")" "$v"
  row "$tree" "find | xargs -P2 md5sum" "$(measure xargs_md5sum_p2 "$folder")" "$v"
  row "$tree" "md5deep -r" "$(measure md5deep -r "$folder")" "$v"
  row "$tree" "rhash -r --md5" "$(measure rhash -r --md5 "$folder")" "$v"

  "$vloom" make "$folder" >/dev/null
  (cd "$folder" && find . -type f ! -name .complete ! -name VLOOM-sums.MD5 -print0 | xargs -0 md5sum) >"$timing_dir/$tree.md5"
  v="$(measure vloom_check "$folder" 2)"
  row "$tree" "vloom check -j2" "$v" "$v"
  row "$tree" "vloom check, default jobs" "$(measure vloom_check "$folder")" "$v"
  row "$tree" "md5sum -c" "$(measure md5sum_check "$folder" "$timing_dir/$tree.md5")" "$v"
  rm -f "$folder/VLOOM-sums.MD5"
done

# Cold cache: the page cache is dropped before every run, the untimed first one included.
drop_caches() { sync && echo 3 >/proc/sys/vm/drop_caches; }
if [ "$(id -u)" -ne 0 ] || ! drop_caches 2>/dev/null; then
  echo
  echo "Cold cache: skipped, the page cache cannot be dropped here (needs root and a writable /proc/sys/vm/drop_caches)."
  exit 0
fi
cold() { # name command...
  name="$1"
  shift
  round=0
  while [ "$round" -lt "$rounds" ]; do
    drop_caches
    timed "$name" "$@" >/dev/null
    round=$((round + 1))
  done
  echo "$(median_seconds "$name" wall) $(median_seconds "$name" cpu)"
}
folder="$data/tree20k"
v="$(cold cold_j2 vloom_make "$folder" 2)"
row "tree20k cold" "vloom make -j2" "$v" "$v"
row "tree20k cold" "vloom make -j8" "$(cold cold_j8 vloom_make "$folder" 8)" "$v"
row "tree20k cold" "vloom make, default jobs" "$(cold cold_default vloom_make "$folder")" "$v"
row "tree20k cold" "find | xargs -P2 md5sum" "$(cold cold_xargs xargs_md5sum_p2 "$folder")" "$v"
