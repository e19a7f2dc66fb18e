#!/bin/sh
# Builds the libFuzzer targets with clang in build-fuzz and runs each for a bounded time
# (60 seconds, or the number of seconds given), the checkfile reader from the committed
# seed corpus. Exits non-zero when a target finds a crash, a leak, undefined behaviour
# or a broken invariant; the input that did it is kept in build-fuzz/findings/.
set -eu
cd "$(dirname "$0")/../.."
sh scripts/install-deps.sh clang libclang-rt-14-dev

seconds="${1:-60}"
build_dir=build-fuzz
CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DVERILOOM_FUZZ=ON -DVERILOOM_BUILD_APP=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir" --target fuzz_checkfile_reader fuzz_hash_pieces
mkdir -p "$build_dir/findings"

# New inputs go to the working corpus in the build folder; the seeds stay as committed.
fuzz() {
  name="$1"
  shift
  mkdir -p "$build_dir/corpus/$name"
  "$build_dir/tests/fuzz/$name" "$build_dir/corpus/$name" "$@" -max_total_time="$seconds" \
    -print_final_stats=1 -artifact_prefix="$build_dir/findings/$name-"
}

fuzz fuzz_checkfile_reader tests/fuzz/corpus/checkfile -max_len=8192
# Longer inputs reach the point where Adler-32 must reduce its sums (5552 bytes).
fuzz fuzz_hash_pieces -max_len=16384
