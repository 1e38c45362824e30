#!/usr/bin/env bash
# Installs the Debian packages the build needs when they are missing.
# Usage: tools/deps.sh [test]   ("test" adds what the test run needs)
set -euo pipefail
pkgs=(g++ cmake make pkg-config libncurses-dev)
if [ "${1:-}" = test ]; then
  pkgs+=(googletest libgtest-dev libvterm-dev)
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "KALMIRA needs these Debian packages; install them as root with:" >&2
  echo "  apt-get install -y ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
