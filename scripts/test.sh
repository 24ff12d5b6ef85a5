#!/usr/bin/env bash
# Builds and tests two configurations. The optimised build the game ships as
# (gcc, in build/, which scripts/run.sh uses too: scripts/build_optimised.sh)
# runs every test, each test program whole in one process with its cases
# shuffled (the CTest entries "<folder>.whole", label whole_run), so that a
# case leaving state behind for another suite is caught. The sanitizer build
# in build-test/ (AddressSanitizer and UndefinedBehaviorSanitizer, with
# clang, so the fuzz targets build too) runs each suite in a process of its
# own, in written order (label suite), but the whole-program ones (the CTest
# label whole_program, listed in tests/CMakeLists.txt), and the fuzz targets.
# Both runs go ahead whatever the other's result; the script fails when
# either does. A sanitizer entry that failed only because LeakSanitizer's
# own tracer crashed at exit is run again, up to three times
# (scripts/tracer_crashes_only.py).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"

bash scripts/setup.sh

jobs=$(nproc)
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
failed=0

bash scripts/build_optimised.sh
(cd build && ctest --output-on-failure -j "$jobs" --timeout 600 --label-exclude '^suite$') || failed=1

# Line tables are all the sanitizers' reports need; full debug information
# would make this build several times larger on disk.
cc=gcc; cxx=g++; debug=-g1
if command -v clang++ >/dev/null 2>&1; then cc=clang; cxx=clang++; debug=-gline-tables-only; fi
cmake -S . -B build-test -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=$cc -DCMAKE_CXX_COMPILER=$cxx \
  -DCMAKE_C_FLAGS_DEBUG="-O1 $debug" -DCMAKE_CXX_FLAGS_DEBUG="-O1 $debug" \
  -DDC_SANITIZE=ON
cmake --build build-test -j "$jobs"
# LeakSanitizer's tracer (clang 14) faults at the exit of this suite's
# process on a stale dynamic-TLS entry the OpenGL driver it loads and
# unloads leaves behind, every time and after every case has passed: it runs
# with AddressSanitizer and UndefinedBehaviorSanitizer but without the leak
# check, on its own below.
no_leak_check='^multiplayer\.BuddyPictures$'
sanitized_ctest() {
  (cd build-test &&
     ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
       ctest --output-on-failure -j "$jobs" --timeout 600 --label-exclude 'whole_program|whole_run' \
         -E "$no_leak_check" "$@")
}
if ! sanitized_ctest; then
  # LeakSanitizer's tracer sometimes crashes at exit after every case has
  # passed (scripts/tracer_crashes_only.py): only while that is all that
  # failed are those entries run again, three times at most.
  passed_again=0
  for attempt in 1 2 3; do
    python3 scripts/tracer_crashes_only.py build-test || break
    echo "Only LeakSanitizer's tracer crashed in the entries above; running them again ($attempt of 3)."
    if sanitized_ctest --rerun-failed; then
      passed_again=1
      break
    fi
  done
  [ "$passed_again" = 1 ] || failed=1
fi
(cd build-test &&
   ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     ctest --output-on-failure --timeout 600 -R "$no_leak_check") || failed=1

exit $failed
