# Timing for the bench scripts, sourced by each (POSIX sh). The caller sets timing_dir
# to a folder of its own (removed by the caller) before the first call.
#
#   timed NAME COMMAND...          runs COMMAND once, adds its wall-clock and CPU time to
#                                  NAME's runs, and returns COMMAND's exit status
#   median_seconds NAME wall|cpu   the median of NAME's runs in seconds
#   median_time ROUNDS COMMAND...  runs COMMAND ROUNDS times, its output discarded, and
#                                  prints the median wall-clock and CPU seconds
#
# CPU time is user + system time of the shell's finished children, so it counts every
# process COMMAND starts; on a busy machine it is the steadier figure.

# Nanoseconds of CPU time of the shell's finished children, from a saved `times` output
# (which has to run in the shell that waited for them, not in a subshell).
timing_cpu_ns() {
  awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%.0f\n", (u[1] * 60 + u[2] + s[1] * 60 + s[2]) * 1e9 }' "$1"
}

timed() {
  timing_name="$1"
  shift
  times >"$timing_dir/cpu.start"
  timing_start="$(date +%s%N)"
  timing_status=0
  "$@" || timing_status=$?
  timing_end="$(date +%s%N)"
  times >"$timing_dir/cpu.end"
  echo "$((timing_end - timing_start))" >>"$timing_dir/$timing_name.wall"
  echo "$(($(timing_cpu_ns "$timing_dir/cpu.end") - $(timing_cpu_ns "$timing_dir/cpu.start")))" \
    >>"$timing_dir/$timing_name.cpu"
  return "$timing_status"
}

median_seconds() {
  sort -n "$timing_dir/$1.$2" | awk '{ t[NR] = $1 }
    END { printf "%.3f", ((NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2) / 1e9 }'
}

median_time() {
  timing_rounds="$1"
  shift
  rm -f "$timing_dir/median_time.wall" "$timing_dir/median_time.cpu"
  timing_round=0
  while [ "$timing_round" -lt "$timing_rounds" ]; do
    timed median_time "$@" >/dev/null
    timing_round=$((timing_round + 1))
  done
  echo "$(median_seconds median_time wall) $(median_seconds median_time cpu)"
}
