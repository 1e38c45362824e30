#!/usr/bin/env bash
# Fails when the manual page gives any warning: groff with every warning on, and man
# as a user runs it when man is installed.
# Usage: tools/check_manpage.sh PAGE
set -euo pipefail
page=$1
[ -s "$page" ] || { echo "$page: missing or empty" >&2; exit 1; }
said=$(groff -ww -man -z "$page" 2>&1)
if command -v man >/dev/null 2>&1; then
  from_man=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$from_man" ] || said="${said:+$said$'\n'}$from_man"
fi
if [ -n "$said" ]; then
  printf '%s\n' "$said" >&2
  exit 1
fi
# The page names its own program and is rendered with the version filled in.
grep -q '^\.TH KALMIRA 1 ' "$page" || { echo "$page: no .TH line for KALMIRA(1)" >&2; exit 1; }
if grep -q '@PROJECT_VERSION@' "$page"; then
  echo "$page: the version was not filled in" >&2
  exit 1
fi
