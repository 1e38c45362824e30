#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz (and its subfolders) with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer and runs each for a bounded time.
# Usage: tools/fuzz.sh [seconds per target, default 60]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
out="$root/build-fuzz"

if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "The fuzz targets need clang and its runtime; install them as root with:" >&2
    echo "  apt-get install -y clang libclang-rt-dev" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq clang libclang-rt-dev
fi

mkdir -p "$out"
flags=(-std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -D_GLIBCXX_ASSERTIONS
       -I"$root/src")
common=("$root/src/console/numtext.cpp" "$root/src/console/masks.cpp" "$root/src/console/textlib.cpp"
        "$root/src/console/files.cpp" "$root/src/console/dates.cpp" "$root/src/console/video.cpp"
        "$root/src/console/video_state.cpp" "$root/src/console/terminal_keys.cpp" "$root/src/forms/qscalc.cpp"
        "$root/src/forms/recordio.cpp" "$root/src/forms/formdef.cpp" "$root/src/data/stock_file.cpp"
        "$root/src/data/arrangement_file.cpp" "$root/src/data/product_file.cpp" "$root/src/data/record_file.cpp"
        "$root/src/data/settings.cpp" "$root/src/data/csv.cpp" "$root/src/data/cost_import.cpp"
        "$root/src/data/catalogue_image.cpp" "$root/src/data/product_cost.cpp" "$root/src/data/arrangement_cost.cpp"
        "$root/src/data/record_scan.cpp" "$root/tests/fuzz/fuzz_platform.cpp")

status=0
for target in $(find "$root/tests/fuzz" -name '*_fuzz.cpp' | sort); do
  name=$(basename "$target" .cpp)
  echo "== $name: building"
  clang++ "${flags[@]}" "$target" "${common[@]}" -o "$out/$name"
  # New finds go to the build folder; the checked-in corpus (replayed by the tests) seeds
  # the run. Fold finds into it with: ./name -merge=1 tests/fuzz/corpus/name build-fuzz/name.corpus
  corpus="$out/$name.corpus"
  seeds="$root/tests/fuzz/corpus/$name"
  mkdir -p "$corpus" "$seeds"
  echo "== $name: running for ${seconds}s"
  if ! (cd "$out" && "./$name" -max_total_time="$seconds" -max_len=1200 -print_final_stats=1 "$corpus" "$seeds"); then
    echo "== $name: FAILED (the crashing input is in $out)" >&2
    status=1
  fi
done
exit $status
