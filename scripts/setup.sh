#!/usr/bin/env bash
# Installs what a fresh machine lacks to build and test the library:
# Debian packages through apt-get, Python packages through pip.
set -euo pipefail
cd "$(dirname "$0")/.."

die() { echo "setup: $*" >&2; exit 1; }

if ! command -v nvcc >/dev/null 2>&1; then
  [ -x /usr/local/cuda/bin/nvcc ] || die "nvcc not found: install the CUDA 13 toolkit (expected /usr/local/cuda/bin/nvcc)"
fi

debian_packages=(build-essential cmake ninja-build git libeigen3-dev libcurl4-openssl-dev libgtest-dev libbenchmark-dev openssl
  liblapacke-dev libblis-serial-dev)
missing=()
for package in "${debian_packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing Debian packages: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq || die "cannot reach Debian's package registry (apt-get update failed)"
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null \
    || die "apt-get could not install: ${missing[*]}"
fi

python3 -m pip --version >/dev/null 2>&1 || die "pip is not available for $(command -v python3)"
python3 -m pip install -q --disable-pip-version-check -r requirements-dev.txt 2>&1 | grep -v "Running pip as the 'root' user" || true
python3 -c "import pybind11, numpy, pytest, qiskit, scikit_build_core" 2>/dev/null \
  || die "Python packages missing after pip install: cannot reach PyPI?"
echo "setup: ready ($(python3 --version), pybind11 $(python3 -m pybind11 --version))"
