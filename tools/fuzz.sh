#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz (and its subfolders) with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer and runs each for a bounded time.
# Usage: tools/fuzz.sh [seconds per target, default 60] [target names, default all]
# FUZZ_WORKERS=n runs n fuzzing processes per target at once (libFuzzer's fork mode), which
# go on after a find; every find is left in build-fuzz as crash-*, timeout-* or oom-*.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
only=("$@")
workers=${FUZZ_WORKERS:-1}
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

# The session target runs the whole program: its code is built once as the program's
# library with the same sanitizers (the fuzzer's own main left out) and linked with it.
build_program_library() {
  [ -n "${program_library:-}" ] && return
  cmake -S "$root" -B "$out/program" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DKALMIRA_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -D_GLIBCXX_ASSERTIONS" \
    >/dev/null
  cmake --build "$out/program" --target kalmira_core -j "${FUZZ_BUILD_JOBS:-8}" >/dev/null
  program_library="$out/program/libkalmira_core.a"
}

status=0
for target in $(find "$root/tests/fuzz" -name '*_fuzz.cpp' | sort); do
  name=$(basename "$target" .cpp)
  if [ ${#only[@]} -gt 0 ] && [[ ! " ${only[*]} " == *" $name "* ]]; then continue; fi
  echo "== $name: building"
  if [ "$name" = session_fuzz ]; then
    build_program_library
    # shellcheck disable=SC2046
    clang++ "${flags[@]}" $(pkg-config --cflags cairo) "$target" "$program_library" \
      $(pkg-config --libs ncursesw) -ldl -lpthread -o "$out/$name"
  else
    clang++ "${flags[@]}" "$target" "${common[@]}" -o "$out/$name"
  fi
  # New finds go to the build folder; the checked-in corpus (replayed by the tests) seeds
  # the run. Fold finds into it with: ./name -merge=1 tests/fuzz/corpus/name build-fuzz/name.corpus
  corpus="$out/$name.corpus"
  seeds="$root/tests/fuzz/corpus/$name"
  mkdir -p "$corpus" "$seeds"
  echo "== $name: running for ${seconds}s"
  parallel=()
  [ "$workers" -gt 1 ] && parallel=(-fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  finds_before=$(find "$out" -maxdepth 1 -name 'crash-*' -o -maxdepth 1 -name 'timeout-*' -o -maxdepth 1 -name 'oom-*' | wc -l)
  # Finds are written to the build folder by absolute name: a target may change directory.
  if ! (cd "$out" && "./$name" -max_total_time="$seconds" -max_len=1200 -timeout=10 -print_final_stats=1 \
          -artifact_prefix="$out/" "${parallel[@]}" "$corpus" "$seeds") ||
     [ "$(find "$out" -maxdepth 1 -name 'crash-*' -o -maxdepth 1 -name 'timeout-*' -o -maxdepth 1 -name 'oom-*' | wc -l)" \
       -ne "$finds_before" ]; then
    echo "== $name: FAILED (the crashing input is in $out)" >&2
    status=1
  fi
done
exit $status
