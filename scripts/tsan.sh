#!/bin/sh
# Builds the tests that run threads with ThreadSanitizer in build-tsan and runs them: the
# file hasher's workers and its hashing ahead, the MD5 lanes and the lane file hasher, the
# progress counter of vloom, its make and check with several jobs, and the window's
# operations. A data race or a lock-order inversion fails the run. Extra arguments go to
# cmake's configure step.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
build_dir="${BUILD_DIR:-build-tsan}"
cmake -S . -B "$build_dir" -G Ninja -DVERILOOM_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build_dir" --target hash_test core_tests cli_tests tst_Operations

# This build reads through plain calls (see platform/CMakeLists.txt); the two lane tests left
# out count the rounds of io_uring's batched reads, which plain calls do not have.
# AbortDuringLongFile needs the long file's hashing to outlast the check's step to it, and
# the instrumented check is slowed far more than the lanes' hashing: it runs elsewhere.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(pwd)/tests/tsan.supp" \
  ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" \
  -R 'LaneFileHasher|MD5Lane|LaneReads|HashingAhead|BytesHashed|TicketOrder|DescriptorLimit|JobsTest|ProgressMeter|ProgressInterrupt|tst_Operations' \
  -E 'LaneFileHasherTest\.(StopsAtOnceWhenToldTo|AFileChangedWhileHashedIsNotTakenForWhatItHolds)'
