#!/usr/bin/env bash
# Sets everything up, builds and runs every test, each program built once per build:
# - the module build (Release, oneMKL where present: what ships): the module, every C++
#   unit test and the programs that check what ships beside it (its link and kernels,
#   the real device leaf, the Python bridge, ThreadSanitizer), run through CTest with
#   the checks of the sources, then the Python tests through pytest;
# - the AddressSanitizer and UndefinedBehaviorSanitizer build of the core library and
#   every C++ unit test, on the system's LAPACK (the fallback where oneMKL is absent);
#   the tests' own code without the null and alignment checks (cmake/ZentrixFlags.cmake).
# A compiler warning from the project's own sources fails either build.
# ZENTRIX_CUDA=OFF makes both builds CPU-only. At the end it prints how long each stage took.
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

begin_stage "module build"
ZENTRIX_TEST_PROGRAMS=all scripts/build.sh
end_stage
begin_stage "module build: CTest"
ctest --test-dir "$ZENTRIX_BUILD_DIR" -j "$ZENTRIX_BUILD_JOBS" --output-on-failure --timeout 600
end_stage
begin_stage "module build: pytest"
# As many test processes as build jobs (pytest-xdist), so that every core stays busy; each file
# runs whole in one process, in its own order, and its module-wide fixtures are made once.
PYTHONPATH="$PWD/$ZENTRIX_BUILD_DIR${PYTHONPATH:+:$PYTHONPATH}" python3 -m pytest -q -p no:cacheprovider \
  -n "$ZENTRIX_BUILD_JOBS" --dist loadfile tests/python
end_stage

if [ "${ZENTRIX_SKIP_ASAN:-0}" != 1 ]; then
  begin_stage "sanitizer build"
  # Batches of eight files, as in the module build: each compiler process of this build stays
  # within about 2.7 GB, and the build takes a twelfth less time than in batches of four.
  ZENTRIX_UNITY_BATCH_SIZE=8 ZENTRIX_BUILD_DIR=build/asan ZENTRIX_LAPACK=system ZENTRIX_SANITIZE=address,undefined ZENTRIX_BUILD_MODULE=OFF \
    ZENTRIX_BUILD_TYPE=RelWithDebInfo ZENTRIX_TEST_PROGRAMS=unit ZENTRIX_BUILD_BENCHMARKS=OFF \
    ZENTRIX_BUILD_TARGET=zentrix_cpp_tests scripts/build.sh
  end_stage
  begin_stage "sanitizer build: CTest"
  # The checks of the sources ran in the module build. So did the sampling tests of the GPU
  # engine's measurements: thousands of shots on the host stand-in that take minutes here
  # and reach no code its other tests do not.
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --test-dir build/asan \
    -j "$ZENTRIX_BUILD_JOBS" --output-on-failure --timeout 900 --label-exclude source_checks \
    --exclude-regex '(MeasurementWeightsAreMarginalsOfTheCutState|RandomOutcomesFollowTheStateAndCollapseIt)<zentrix::CuCoreEngine'
  end_stage
fi
