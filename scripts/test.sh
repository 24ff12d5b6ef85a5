#!/usr/bin/env bash
# Builds everything in build-test/ with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang, so the fuzz targets build too) and runs
# every test.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"

bash scripts/setup.sh

jobs=$(nproc)
cc=gcc; cxx=g++
if command -v clang++ >/dev/null 2>&1; then cc=clang; cxx=clang++; fi

cmake -S . -B build-test -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=$cc -DCMAKE_CXX_COMPILER=$cxx \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DDC_SANITIZE=ON
cmake --build build-test -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
cd build-test
ctest --output-on-failure -j "$jobs" --timeout 600
