#!/usr/bin/env bash
# Counts the system calls KALMIRA makes while it waits for the user on a screen.
# Usage: tools/idle_syscalls.sh [seconds] [tmux keys to reach a screen first ...]
#   KALMIRA=path/to/kalmira selects the program (default: build/kalmira);
#   KALMIRA_DATA=folder copies that folder's data files in first.
# Starts the program in an 80x25 tmux session in an empty folder, optionally types the
# given keys (tmux send-keys names, e.g. 1 Enter F2), waits a second, then traces it
# with strace for the given number of seconds (default 3) and prints the count.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${KALMIRA:-$root/build/kalmira}")
seconds=${1:-3}
shift || true
command -v tmux >/dev/null || { echo "idle_syscalls.sh needs tmux (apt-get install -y tmux)" >&2; exit 1; }
command -v strace >/dev/null || { echo "idle_syscalls.sh needs strace (apt-get install -y strace)" >&2; exit 1; }
[ -x "$program" ] || { echo "no program at $program; build it first" >&2; exit 1; }

dir=$(mktemp -d)
[ -n "${KALMIRA_DATA:-}" ] && cp -r "$KALMIRA_DATA"/. "$dir"/
session=kalmira-sys-$$
log=$(mktemp)
cleanup() { tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$dir" "$log"; }
trap cleanup EXIT
tmux new-session -d -s "$session" -x 80 -y 25 -c "$dir" "TERM=xterm-256color exec '$program'"
sleep 1
pid=$(tmux list-panes -t "$session" -F '#{pane_pid}')
for key in "$@"; do
  tmux send-keys -t "$session" "$key"
  sleep 0.3
done
sleep 1
# SHOW=1 prints the screen that is being measured.
[ -n "${SHOW:-}" ] && tmux capture-pane -p -t "$session" | grep -v '^ *$' | cut -c1-80
timeout -s INT "$seconds" strace -f -qq -p "$pid" -o "$log" 2>/dev/null || true
# Every line is one call; a call still waiting when the trace ends counts once.
calls=$(grep -cv -e '^$' -e 'resumed>' "$log" || true)
echo "$calls system calls in ${seconds} s"
sed -e 's/^[0-9]* *//' -e 's/(.*//' "$log" | sort | uniq -c | sort -rn | head -5
