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

times="$(mktemp -d)"
trap 'rm -rf "$times"' EXIT

# The CPU time in nanoseconds of the shell's finished children, from the output of
# `times` (which must run in this shell itself, not in a subshell).
cpu_ns() {
  awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%.0f\n", (u[1] * 60 + u[2] + s[1] * 60 + s[2]) * 1e9 }' "$1"
}

# Runs one tool over the file, checks its digest and adds its wall-clock and CPU times
# in nanoseconds to $times/$1.
run() {
  name="$1"
  shift
  times >"$times/cpu.start"
  start="$(date +%s%N)"
  sum="$("$@" <"$file" | grep -o '[0-9a-f]\{32\}' | head -n 1)"
  end="$(date +%s%N)"
  times >"$times/cpu.end"
  if [ -z "${expected:-}" ]; then expected="$sum"; fi
  if [ "$sum" != "$expected" ]; then
    echo "$name gave $sum, expected $expected" >&2
    exit 1
  fi
  echo "$((end - start))" >>"$times/$name.wall"
  echo "$(($(cpu_ns "$times/cpu.end") - $(cpu_ns "$times/cpu.start")))" >>"$times/$name.cpu"
}

i=0
while [ "$i" -lt "$rounds" ]; do
  run HashFile "$driver" "$file"
  run md5sum md5sum
  run openssl openssl dgst -md5
  i=$((i + 1))
done

median() {
  sort -n "$times/$1" | awk '{ t[NR] = $1 } END { print (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'
}
size="$(stat -c %s "$file")"

echo "median of $rounds rounds over $size bytes (digest $expected)"
echo "             wall      CPU   MB/s by wall"
for tool in HashFile md5sum openssl; do
  awk -v t="$tool" -v w="$(median "$tool.wall")" -v c="$(median "$tool.cpu")" -v s="$size" \
    'BEGIN { printf "  %-9s %6.3f s  %6.3f s  %6.0f\n", t, w / 1e9, c / 1e9, s / w * 1e3 }'
done
for other in md5sum openssl; do
  awk -v o="$other" -v hw="$(median HashFile.wall)" -v hc="$(median HashFile.cpu)" \
    -v ow="$(median "$other.wall")" -v oc="$(median "$other.cpu")" \
    'BEGIN { printf "HashFile / %-8s wall %.3f  CPU %.3f\n", o ":", hw / ow, hc / oc }'
done
