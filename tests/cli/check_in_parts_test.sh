#!/bin/sh
# tools/check-in-parts.sh with GNU parallel on this machine: the parts' results, merged,
# are those of one check of the whole list, and so is the exit status.
# Usage: sh check_in_parts_test.sh VLOOM SOURCE_DIR
set -eu
vloom="$1"
script="$2/tools/check-in-parts.sh"
if ! command -v parallel >/dev/null; then
  echo "GNU parallel is not installed (scripts/install-deps.sh installs it)"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
tree="$work/a tree"
mkdir -p "$tree/one" "$tree/two"
i=0
while [ $i -lt 40 ]; do
  printf '%s' "$i" >"$tree/one/file $i"
  head -c $((i * 1000)) /dev/zero >"$tree/two/$i.bin"
  i=$((i + 1))
done
"$vloom" make --quiet "$tree" >/dev/null
# A mismatch, a missing file, a line that is no record and a file the list does not name.
printf 'changed' >"$tree/one/file 3"
rm "$tree/two/7.bin"
printf 'not a record\r\n' >>"$tree/VLOOM-sums.MD5"
printf 'new' >"$tree/two/new"

failures=0
for options in "" "--audit" "--jobs 1 --audit"; do
  for parts in 1 3 5; do
    whole_status=0
    # shellcheck disable=SC2086 # several options
    "$vloom" check --json $options "$tree/VLOOM-sums.MD5" >"$work/whole" || whole_status=$?
    merged_status=0
    # shellcheck disable=SC2086
    VLOOM="$vloom" sh "$script" "$parts" "$tree/VLOOM-sums.MD5" $options >"$work/merged" || merged_status=$?
    # The result lines in any order, and the summary last.
    for run in whole merged; do
      grep -v '^{"summary":' "$work/$run" | sort >"$work/$run.results"
      tail -n 1 "$work/$run" >"$work/$run.summary"
    done
    if ! cmp -s "$work/whole.results" "$work/merged.results" || ! cmp -s "$work/whole.summary" "$work/merged.summary" \
      || [ "$whole_status" != "$merged_status" ] || [ "$(wc -l <"$work/whole.results")" -lt 70 ]; then
      echo "FAILED: $parts parts, options '$options' (status $merged_status, whole $whole_status)"
      diff "$work/whole" "$work/merged" || true
      failures=$((failures + 1))
    fi
  done
done
echo "$((9 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
