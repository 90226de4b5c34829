#!/usr/bin/env bash
# Sets everything up, builds once and runs every test (C++ through CTest, Python through pytest)
# on that build; then the AddressSanitizer and UndefinedBehaviorSanitizer build of the core
# library and the C++ tests, on the system's LAPACK (the fallback where oneMKL is absent).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
source scripts/env.sh

scripts/build.sh
ctest --test-dir "$ZENTRIX_BUILD_DIR" -j "$ZENTRIX_BUILD_JOBS" --output-on-failure --timeout 600
PYTHONPATH="$PWD/$ZENTRIX_BUILD_DIR${PYTHONPATH:+:$PYTHONPATH}" python3 -m pytest -q -p no:cacheprovider tests/python

if [ "${ZENTRIX_SKIP_ASAN:-0}" != 1 ]; then
  ZENTRIX_BUILD_DIR=build/asan ZENTRIX_LAPACK=system ZENTRIX_SANITIZE=address,undefined ZENTRIX_BUILD_MODULE=OFF ZENTRIX_BUILD_TYPE=RelWithDebInfo \
    ZENTRIX_BUILD_TARGET=zentrix_cpp_tests scripts/build.sh
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --test-dir build/asan -j "$ZENTRIX_BUILD_JOBS" --output-on-failure --timeout 900
fi
