#!/usr/bin/env bash
# Configures and builds the core library, the CUDA library, the module and the C++ tests
# in one build folder. ZENTRIX_CUDA_ARCHS narrows the CUDA architectures (default: 75);
# ZENTRIX_TEST_PROGRAMS (all, unit, module) chooses the C++ test programs;
# ZENTRIX_UNITY_BATCH_SIZE=0 compiles each file on its own (quicker to rebuild one file).
# ZENTRIX_SANITIZED_TESTS=ON also links every unit test program on sanitized copies of the
# library (AddressSanitizer and UndefinedBehaviorSanitizer), as <program>_sanitized.
# ZENTRIX_CUDA=OFF builds CPU-only (the default where no CUDA toolkit is found).
# ZENTRIX_WARNINGS_AS_ERRORS=ON fails the build on any compiler warning from the project's sources.
# ZENTRIX_BUILD_JOBS (default: the cores this shell may use) sets the compile jobs and the
# link-time optimisation jobs of the module's link.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh

module="${ZENTRIX_BUILD_MODULE:-ON}"
python_settings=()
if [ "$module" = ON ]; then
  python_settings=(-DPython_EXECUTABLE="$(command -v python3)" -Dpybind11_DIR="$(python3 -m pybind11 --cmakedir)")
fi
cmake -S . -B "$ZENTRIX_BUILD_DIR" -G Ninja \
  -DCMAKE_BUILD_TYPE="${ZENTRIX_BUILD_TYPE:-Release}" \
  -DZENTRIX_CUDA_ARCHS="${ZENTRIX_CUDA_ARCHS:-75}" \
  ${ZENTRIX_CUDA:+-DZENTRIX_CUDA="$ZENTRIX_CUDA"} \
  -DZENTRIX_SANITIZE="${ZENTRIX_SANITIZE:-}" \
  -DZENTRIX_SANITIZED_TESTS="${ZENTRIX_SANITIZED_TESTS:-OFF}" \
  -DZENTRIX_BUILD_MODULE="$module" \
  -DZENTRIX_LAPACK="${ZENTRIX_LAPACK:-auto}" \
  -DZENTRIX_BUILD_BENCHMARKS="${ZENTRIX_BUILD_BENCHMARKS:-ON}" \
  -DZENTRIX_TEST_PROGRAMS="${ZENTRIX_TEST_PROGRAMS:-all}" \
  -DZENTRIX_UNITY_BATCH_SIZE="${ZENTRIX_UNITY_BATCH_SIZE:-8}" \
  -DZENTRIX_WARNINGS_AS_ERRORS="${ZENTRIX_WARNINGS_AS_ERRORS:-OFF}" \
  -DZENTRIX_LINK_JOBS="$ZENTRIX_BUILD_JOBS" \
  "${python_settings[@]}" >/dev/null
cmake --build "$ZENTRIX_BUILD_DIR" -j "$ZENTRIX_BUILD_JOBS" ${ZENTRIX_BUILD_TARGET:+--target $ZENTRIX_BUILD_TARGET}
