#!/usr/bin/env bash
# Fails when a source file includes a header of a folder above its own layer.
# Layers, bottom to top; a folder may include its own headers and those of lower layers.
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/.." && pwd)/src}
layers=(console forms data stock arrangements products mix shell)
rank() {
  local i
  for i in "${!layers[@]}"; do
    if [[ ${layers[$i]} == "$1" ]]; then echo "$i"; return; fi
  done
  echo -1
}
bad=0
while IFS= read -r file; do
  folder=${file#"$src"/}
  folder=${folder%%/*}
  own=$(rank "$folder")
  if [[ $own -lt 0 ]]; then
    echo "$file: folder '$folder' is not one of the layers" >&2
    bad=1
    continue
  fi
  while IFS= read -r line; do
    target=$(sed -E 's/^[0-9]+:#include "([a-z_]+)\/.*/\1/' <<<"$line")
    [[ $target == "$line" ]] && continue
    theirs=$(rank "$target")
    if [[ $theirs -gt $own || $theirs -lt 0 ]]; then
      echo "${file}:${line%%:*}: '$folder' may not include ${line#*:}" >&2
      bad=1
    fi
  done < <(grep -nE '^#include "[a-z_]+/' "$file" || true)
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)
if [[ $bad -ne 0 ]]; then exit 1; fi
echo "layering: every include stays within its layer or below"
