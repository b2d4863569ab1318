#!/usr/bin/env bash
# Builds and runs every test. With --sanitize: a Debug build with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ runs the same tests.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup.sh

build=build; type=RelWithDebInfo; extra=()
if [[ ${1:-} == --sanitize ]]; then
  build=build-asan; type=Debug; extra=(-DZO_SANITIZE=ON -DZO_BUILD_BENCH=OFF)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
  export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp:print_suppressions=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=$type "${extra[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 300
