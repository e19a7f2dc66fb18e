#!/bin/sh
# Compares HashFile's MD5 with md5sum and with openssl dgst -md5 on one 1 GiB file held
# warm in the page cache, and prints each tool's median time and the ratios.
#
# Usage: sh bench/hash_file_vs_md5sum.sh [ROUNDS]
#   ROUNDS      rounds to run, default 7; each round runs the three tools once, in turn
#   BUILD_DIR   build folder for the driver bench/hash/hash_file, default build
#   BENCH_FILE  file to hash, default bench/out/1GiB.bin, made once from /dev/urandom
# Installs what it needs (the build's packages and openssl) as scripts/install-deps.sh does.
# Needs about 1 GiB of free disk space and 1 GiB of memory for the page cache.
# Both the wall-clock time and the CPU time (user + system) are taken; on a busy machine
# the CPU time is the steadier figure. A ratio is HashFile's median time over the other
# tool's: below 1 means HashFile is faster.
set -eu
cd "$(dirname "$0")/.."
rounds="${1:-7}"
build_dir="${BUILD_DIR:-build}"
file="${BENCH_FILE:-bench/out/1GiB.bin}"

sh scripts/install-deps.sh openssl
cmake -S . -B "$build_dir" -G Ninja >/dev/null
cmake --build "$build_dir" --target hash_file >/dev/null
driver="$build_dir/bench/hash/hash_file"

if [ ! -f "$file" ]; then
  mkdir -p "$(dirname "$file")"
  head -c 1073741824 /dev/urandom >"$file"
fi
cat "$file" >/dev/null

timing_dir="$(mktemp -d)"
trap 'rm -rf "$timing_dir"' EXIT
. bench/timing.sh

# Runs one tool over the file, times it and checks its digest.
run() {
  name="$1"
  shift
  timed "$name" "$@" <"$file" >"$timing_dir/out"
  sum="$(grep -o '[0-9a-f]\{32\}' "$timing_dir/out" | head -n 1)"
  if [ -z "${expected:-}" ]; then expected="$sum"; fi
  if [ "$sum" != "$expected" ]; then
    echo "$name gave $sum, expected $expected" >&2
    exit 1
  fi
}

i=0
while [ "$i" -lt "$rounds" ]; do
  run HashFile "$driver" "$file"
  run md5sum md5sum
  run openssl openssl dgst -md5
  i=$((i + 1))
done

size="$(stat -c %s "$file")"

echo "median of $rounds rounds over $size bytes (digest $expected)"
echo "             wall      CPU   MB/s by wall"
for tool in HashFile md5sum openssl; do
  awk -v t="$tool" -v w="$(median_seconds "$tool" wall)" -v c="$(median_seconds "$tool" cpu)" -v s="$size" \
    'BEGIN { printf "  %-9s %6.3f s  %6.3f s  %6.0f\n", t, w, c, s / w / 1e6 }'
done
for other in md5sum openssl; do
  awk -v o="$other" -v hw="$(median_seconds HashFile wall)" -v hc="$(median_seconds HashFile cpu)" \
    -v ow="$(median_seconds "$other" wall)" -v oc="$(median_seconds "$other" cpu)" \
    'BEGIN { printf "HashFile / %-8s wall %.3f  CPU %.3f\n", o ":", hw / ow, hc / oc }'
done
