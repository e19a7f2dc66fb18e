#!/bin/sh
# Checks a list in N parts side by side with GNU parallel, here or on other machines,
# and prints the parts' --json results as one check of the whole list prints them: every
# result line, then one summary whose counts are the sums of the parts'. The exit status
# is the highest of the parts'.
#
# Usage: sh tools/check-in-parts.sh N LIST [OPTION]...
#   N         how many parts
#   LIST      the list, at a path every machine that runs a part can read
#   OPTION    more options for vloom check: --base FOLDER, --audit, --jobs J, PATHs...
#   VLOOM     the vloom to run, default vloom (found on each machine's PATH)
#   PARALLEL  more options for parallel, such as --sshlogin 2/host1,2/host2; by
#             default every part runs at once on this machine
set -eu
[ $# -ge 2 ] || { sed -n '8,14p' "$0" >&2; exit 2; }
parts="$1"
list="$2"
shift 2
log="$(mktemp)"
trap 'rm -f "$log"' EXIT

# --keep-order puts part 1, which reports what concerns the whole list, first; -q
# passes each argument as it is, spaces included.
# shellcheck disable=SC2086 # PARALLEL holds several options
seq 1 "$parts" | parallel --jobs "$parts" ${PARALLEL:-} --keep-order --joblog "$log" -q \
  "${VLOOM:-vloom}" check --json --shard "{}/$parts" "$@" "$list" |
  awk '
    # A part that could not finish says why in its summary: shown as it stands.
    /^\{"summary":\{/ && !/"error":/ {
      counts = $0
      sub(/^\{"summary":\{/, "", counts)
      sub(/\}\}$/, "", counts)
      n = split(counts, pairs, ",")
      for (i = 1; i <= n; i++) {
        split(pairs[i], pair, ":")
        if (!(pair[1] in sum))
          order[++names] = pair[1]
        sum[pair[1]] += pair[2]
      }
      next
    }
    { print }
    END {
      if (names == 0)
        exit
      line = "{\"summary\":{"
      for (i = 1; i <= names; i++)
        line = line (i > 1 ? "," : "") order[i] ":" sum[order[i]]
      print line "}}"
    }'
# The joblog: a header, then a line per part whose seventh field is its exit status.
exit "$(awk 'NR > 1 && $7 > worst { worst = $7 } END { print worst + 0 }' "$log")"
