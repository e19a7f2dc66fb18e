#!/bin/sh
# Checks that every C++ file of the project conforms to .clang-format.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh clang-format-14
git ls-files '*.cpp' '*.h' | xargs clang-format-14 --dry-run --Werror
