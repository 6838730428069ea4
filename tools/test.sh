#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test:
#  1. the whole tree under AddressSanitizer and UndefinedBehaviorSanitizer, all CTest tests;
#  2. the libFuzzer targets (clang), each for a short fixed time.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
tools/deps.sh

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

tools/build.sh build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEL_SANITIZE=ON -DZEL_BENCH=ON
ctest --test-dir build-test --output-on-failure -j "$(nproc)"

FUZZ_SECONDS=${FUZZ_SECONDS:-10}
# A single input may take at most this long; longer counts as a hang and fails.
FUZZ_INPUT_TIMEOUT=${FUZZ_INPUT_TIMEOUT:-5}
CC=clang CXX=clang++ cmake -S "$top" -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEL_FUZZ=ON -DZEL_BENCH=OFF -DZEL_TESTS=OFF >/dev/null
cmake --build build-fuzz --parallel "$(nproc)" --target fuzz_all
shopt -s nullglob
# Each target works in a folder of its own, removed however the run ends;
# what a failing run found is kept in fuzz/corpus/ first.
work=
trap 'rm -rf "$work"' EXIT
for f in build-fuzz/bin/fuzz_*; do
  name=$(basename "$f")
  work=$(mktemp -d -t "quorvane-$name.XXXXXX")
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
  echo "fuzzing $name for ${FUZZ_SECONDS}s"
  if ! ( cd "$work" && mkdir found && "$top/$f" -max_total_time="$FUZZ_SECONDS" -timeout="$FUZZ_INPUT_TIMEOUT" \
           -rss_limit_mb=2048 -print_final_stats=0 -artifact_prefix="$work/found/" \
           "$work" "${seeds[@]/#/$top/}" >"$work/log" 2>&1 ); then
    tail -50 "$work/log"
    # What failed joins the target's corpus, so every later run replays it.
    mkdir -p "fuzz/corpus/$name"
    for a in "$work"/found/*; do
      keep="fuzz/corpus/$name/$(basename "$a")"
      cp "$a" "$keep" && echo "kept $keep"
    done
    echo "fuzz target $name failed"
    exit 1
  fi
  rm -rf "$work"
done
echo "all tests and fuzz runs finished"
