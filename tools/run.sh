#!/usr/bin/env bash
# Builds KALMIRA and starts it in its own data folder (./data, created when missing).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/deps.sh"
cmake -S "$root" -B "$root/build" -DKALMIRA_TESTS=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target kalmira
mkdir -p "$root/data"
cd "$root/data"
exec "$root/build/kalmira" "$@"
