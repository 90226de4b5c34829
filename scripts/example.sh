#!/usr/bin/env bash
# Sets everything up, installs the module with pip and runs the quick-start example.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
source scripts/env.sh
python3 -m pip install -q --disable-pip-version-check --no-build-isolation \
  ${ZENTRIX_CUDA_ARCHS:+-C cmake.define.ZENTRIX_CUDA_ARCHS="$ZENTRIX_CUDA_ARCHS"} . 2>&1 \
  | grep -v "Running pip as the 'root' user" || true
cd examples && python3 quickstart.py
