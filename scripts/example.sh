#!/usr/bin/env bash
# Sets up what building and running need, installs the module with pip and runs the
# quick-start example.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh example
source scripts/env.sh
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$ZENTRIX_BUILD_JOBS}"
echo "example: building ZentrixLib with pip into $(python3 -c 'import sys; print(sys.prefix)')" \
  "(a first build takes several minutes; the progress of the build follows)"
status=0
python3 -m pip install -v --disable-pip-version-check --no-build-isolation \
  ${ZENTRIX_CUDA:+--config-settings=cmake.define.ZENTRIX_CUDA="$ZENTRIX_CUDA"} \
  ${ZENTRIX_CUDA_ARCHS:+--config-settings=cmake.define.ZENTRIX_CUDA_ARCHS="$ZENTRIX_CUDA_ARCHS"} . 2>&1 \
  | { grep --line-buffered -v "Running pip as the 'root' user" || true; } || status=$?
[ "$status" -eq 0 ] || { echo "example: pip install . failed with exit status $status (its output is above)" >&2; exit "$status"; }
cd examples && python3 quickstart.py
