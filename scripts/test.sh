#!/usr/bin/env bash
# Sets everything up, builds and runs every test, in one build (Release, oneMKL where present:
# what ships) so that its compile jobs keep every core busy to the end:
# - the module, every C++ unit test and the programs that check what ships beside it (its link
#   and kernels, the real device leaf, the Python bridge, ThreadSanitizer);
# - every unit test program linked again, as <program>_sanitized, on copies of the core library
#   and the device leaves built under AddressSanitizer and UndefinedBehaviorSanitizer on the
#   system's LAPACK (the fallback where oneMKL is absent): the tests' own code is compiled once
#   for both (ZENTRIX_SANITIZED_TESTS, cmake/ZentrixFlags.cmake). ZENTRIX_SKIP_ASAN=1 leaves
#   them out.
# CTest runs the C++ tests of both with the checks of the sources, then pytest the Python tests.
# A compiler warning from the project's own sources fails the build.
# ZENTRIX_CUDA=OFF makes the build CPU-only. At the end it prints how long each stage took.
set -euo pipefail
cd "$(dirname "$0")/.."

stage_names=()
stage_seconds=()
stage_started=0
begin_stage() { stage_started=$SECONDS; stage_names+=("$1"); }
end_stage() { stage_seconds+=($((SECONDS - stage_started))); }
print_stages() {
  local status=$? i total=0
  # A stage that failed has no end: it ran until now.
  [ ${#stage_seconds[@]} -lt ${#stage_names[@]} ] && stage_seconds+=($((SECONDS - stage_started)))
  echo "test.sh: wall time by stage"
  for i in "${!stage_names[@]}"; do
    printf '  %-34s %5d s\n' "${stage_names[$i]}" "${stage_seconds[$i]}"
    total=$((total + stage_seconds[i]))
  done
  printf '  %-34s %5d s\n' "total" "$total"
  return $status
}
trap print_stages EXIT

begin_stage "set-up"
scripts/setup.sh
source scripts/env.sh
end_stage
export ZENTRIX_WARNINGS_AS_ERRORS=ON

sanitized=ON
[ "${ZENTRIX_SKIP_ASAN:-0}" = 1 ] && sanitized=OFF

begin_stage "build"
ZENTRIX_TEST_PROGRAMS=all ZENTRIX_SANITIZED_TESTS=$sanitized scripts/build.sh
end_stage
begin_stage "CTest"
# The sanitized programs run in shards of their tests (tests/cpp/CMakeLists.txt); the sampling
# tests of the GPU engine's measurements skip themselves there: thousands of shots on the host
# stand-in that take minutes under the sanitizers. The sanitizers' settings reach only their programs.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --test-dir "$ZENTRIX_BUILD_DIR" \
  -j "$ZENTRIX_BUILD_JOBS" --output-on-failure --timeout 900
end_stage
begin_stage "pytest"
# As many test processes as build jobs (pytest-xdist), so that every core stays busy; each file
# runs whole in one process, in its own order, and its module-wide fixtures are made once.
PYTHONPATH="$PWD/$ZENTRIX_BUILD_DIR${PYTHONPATH:+:$PYTHONPATH}" python3 -m pytest -q -p no:cacheprovider \
  -n "$ZENTRIX_BUILD_JOBS" --dist loadfile tests/python
end_stage
