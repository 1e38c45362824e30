#!/usr/bin/env bash
# Measures the CPU time KALMIRA uses while it waits for the user.
# Usage: tools/idle_cpu.sh [seconds] [tmux keys to reach a screen first ...]
#   KALMIRA=path/to/kalmira selects the program (default: build/kalmira);
#   KALMIRA_DATA=folder copies that folder's data files in first.
# Starts the program in an 80x25 tmux session in an empty folder, optionally types the
# given keys (tmux send-keys names, e.g. Down Enter F1) one by one, waits a second, then reports
# the CPU time used over the given number of seconds (default 10).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${KALMIRA:-$root/build/kalmira}")
seconds=${1:-10}
shift || true
command -v tmux >/dev/null || { echo "idle_cpu.sh needs tmux (apt-get install -y tmux)" >&2; exit 1; }
[ -x "$program" ] || { echo "no program at $program; build it first" >&2; exit 1; }

dir=$(mktemp -d)
[ -n "${KALMIRA_DATA:-}" ] && cp -r "$KALMIRA_DATA"/. "$dir"/
session=kalmira-idle-$$
cleanup() { tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$dir"; }
trap cleanup EXIT
tmux new-session -d -s "$session" -x 80 -y 25 -c "$dir" "TERM=xterm-256color exec '$program'"
sleep 1
pid=$(tmux list-panes -t "$session" -F '#{pane_pid}')
if [ $# -gt 0 ]; then
  # One key at a time, as typed: a key sent in one burst with the one before it would be
  # type-ahead, which a question or a list drops.
  for key in "$@"; do
    tmux send-keys -t "$session" "$key"
    sleep 0.3
  done
  sleep 1
fi
# CPU time in nanoseconds: the scheduler's own count when there is one (finer than
# the clock ticks of /proc/<pid>/stat).
cputime() {
  if [ -r "/proc/$pid/schedstat" ]; then awk '{print $1}' "/proc/$pid/schedstat"
  else awk -v hz="$(getconf CLK_TCK)" '{printf "%.0f", ($14 + $15) * 1e9 / hz}' "/proc/$pid/stat"; fi
}
switches() { grep -E '^(voluntary|nonvoluntary)_ctxt_switches' "/proc/$pid/status" | awk '{s += $2} END {print s}'; }
before=$(cputime)
wakeBefore=$(switches)
start=$(date +%s.%N)
sleep "$seconds"
after=$(cputime)
end=$(date +%s.%N)
wakeAfter=$(switches)
awk -v b="$before" -v a="$after" -v s="$start" -v e="$end" -v w="$((wakeAfter - wakeBefore))" 'BEGIN {
  cpu = (a - b) / 1e9; wall = e - s;
  printf "idle for %.1f s: %.4f s of CPU (%.3f %%), %d wake-ups (%.1f per second)\n", wall, cpu, 100 * cpu / wall, w, w / wall
}'
echo "screen:"
tmux capture-pane -t "$session" -p | sed -n '1p;11p;25p'
