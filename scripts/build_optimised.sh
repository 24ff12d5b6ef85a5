#!/usr/bin/env bash
# Configures and builds, in build/, the optimised build the game ships as:
# gcc, RelWithDebInfo, with the tests and tools, without the benchmarks and
# fuzz targets. scripts/run.sh and scripts/test.sh both build it here. Its
# CTest entries run their suite's cases in a shuffled order (seed 7), the
# sanitizer build's in the order they are written: the cases of a suite must
# pass in either.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  -DDC_BUILD_TESTS=ON -DDC_BUILD_BENCH=OFF -DDC_FUZZ=OFF -DDC_TEST_ORDER_SEED=7
cmake --build build -j "$(nproc)"
