#!/bin/sh
# Makes checkfiles with veriloom.exe under Wine on a virtual X display, as a user would:
# press-go.exe (PressGo.cpp) clicks Go! in the running window, and Linux's vloom must
# then check the checkfile with every file of the folder OK. Once with the folder given
# on the command line, which opens on the "Make checkfile" page, and once with the
# program copied into a folder without a checkfile, where it opens on "About" and the
# page must be switched first. VERILOOM_REPORT_FILE makes the window write its report
# and close once the make is over (winapp/Veriloom.cpp).
# Usage: winapp-go.sh VERILOOM_EXE PRESS_GO_EXE LINUX_VLOOM (WINEPREFIX: a prefix no
# console program uses).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
# Wine names files, and hands over the command line, in the charset of this locale.
export LC_ALL=C.UTF-8
exe=$(realpath "$1")
press_go=$(realpath "$2")
linux_vloom=$(realpath "$3")
# As in winapp-smoke.sh: the prefix's first start without a display, and its server gone
# before a window starts on the virtual one.
if [ ! -d "${WINEPREFIX:-$HOME/.wine}" ]; then
  wineboot --init >/dev/null 2>&1 || true
fi
wineserver -w
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "winapp-go: $*" >&2
  exit 1
}

# shellcheck source=tests/windows/sample-tree.sh
. "$here/sample-tree.sh"

# make_with PROGRAM FOLDER [ARGUMENT]: starts the window, has Go! clicked, waits for the
# window to close, and compares the report's end and Linux's check with FOLDER's files.
make_with() {
  program=$1 folder=$2
  shift 2
  rm -f "$work/report.txt"
  cat >"$work/session.sh" <<'SESSION'
program=$1
shift
wine "$program" "$@" &
window=$!
if ! wine "$PRESS_GO"; then
  kill "$window"
  wait "$window" || true
  exit 1
fi
wait "$window"
SESSION
  status=0
  PRESS_GO="$press_go" VERILOOM_REPORT_FILE="Z:$work/report.txt" timeout 240 \
    xvfb-run -a sh "$work/session.sh" "$program" "$@" >"$work/output.txt" 2>&1 || status=$?
  # The next start's desktop must not be this server's.
  wineserver -w
  if [ "$status" -ne 0 ]; then
    cat "$work/output.txt" >&2
    fail "the session ended with status $status (124: not within 240 s)"
  fi

  shown="Z:$(echo "$folder" | tr / '\\')"
  [ -f "$work/report.txt" ] || fail "veriloom.exe wrote no report"
  expected="Operation complete.  Check file saved to $shown\\VLOOM-sums.MD5"
  [ "$(tail -n 1 "$work/report.txt")" = "$expected" ] \
    || fail "the report ends otherwise than with \"$expected\": $(cat "$work/report.txt")"

  status=0
  "$linux_vloom" check "$folder/VLOOM-sums.MD5" >"$work/check.txt" 2>&1 || status=$?
  [ "$status" -eq 0 ] || fail "vloom check gave $status: $(cat "$work/check.txt")"
  # Every file of the folder OK, and nothing else checked.
  (cd "$folder" && find . -type f ! -name VLOOM-sums.MD5 | sed "s|^\./|OK: $folder/|") | LC_ALL=C sort \
    >"$work/expected.txt"
  grep '^OK: ' "$work/check.txt" | LC_ALL=C sort >"$work/checked.txt"
  cmp -s "$work/expected.txt" "$work/checked.txt" \
    || fail "vloom check did not find every file OK: $(diff "$work/expected.txt" "$work/checked.txt")"
}

make_tree "$work/given"
make_with "$exe" "$work/given" "Z:$(echo "$work/given" | tr / '\\')"

make_tree "$work/disc"
cp "$exe" "$work/disc/veriloom.exe"
make_with "$work/disc/veriloom.exe" "$work/disc"
echo "veriloom.exe made checkfiles that Linux's vloom checks with every file OK"
