#!/bin/sh
# Checks that every C++ file of the project conforms to .clang-format, except the files
# tools/format-exempt.txt lists (those that did not when the check came). A file leaves
# that list once it has been formatted; a new file is never added to it.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh clang-format-14

exempt=tools/format-exempt.txt
files=$(git ls-files '*.cpp' '*.h' | grep -vxF -f "$exempt" || true)
echo "$files" | xargs clang-format-14 --dry-run --Werror

# A listed file that now conforms, or no longer exists, can leave the list.
for file in $(grep -v '^#' "$exempt"); do
  if [ ! -f "$file" ]; then
    echo "note: $file is gone; remove it from $exempt"
  elif clang-format-14 --dry-run --Werror "$file" 2>/dev/null; then
    echo "note: $file conforms now; remove it from $exempt"
  fi
done
