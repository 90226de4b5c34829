#!/usr/bin/env bash
# Installs what a fresh machine lacks: Debian packages through apt-get, Python packages
# through pip. `scripts/setup.sh example` installs what building and running the module
# need; `scripts/setup.sh` (or `test`) adds what the tests need.
# When python3 is externally managed (PEP 668), or ZENTRIX_VENV=1 asks for it, the Python
# packages go into a virtual environment in the clone (.venv), which every script then uses.
set -euo pipefail
cd "$(dirname "$0")/.."

die() { echo "setup: $*" >&2; exit 1; }

purpose="${1:-test}"
case "$purpose" in
  example | test) ;;
  *) die "unknown purpose '$purpose': use 'example' or 'test'" ;;
esac

if [ "${ZENTRIX_CUDA:-}" = OFF ]; then
  echo "setup: ZENTRIX_CUDA=OFF: the build is CPU-only"
elif command -v nvcc >/dev/null 2>&1 || [ -x /usr/local/cuda/bin/nvcc ]; then
  echo "setup: CUDA toolkit found: the build includes the GPU backends (ZENTRIX_CUDA=OFF builds CPU-only)"
else
  echo "setup: no CUDA toolkit (nvcc) found: the build is CPU-only; install the CUDA 13 toolkit in /usr/local/cuda for the GPU backends"
fi
source scripts/env.sh
command -v python3 >/dev/null 2>&1 || die "python3 not found: install Python 3.11 or newer"
python3 -c 'import sys; sys.exit(sys.version_info < (3, 11))' \
  || die "$(python3 --version 2>&1) found: ZentrixLib needs Python 3.11 or newer"

# A python3 of its own (a virtual environment, pyenv, conda) takes packages as it is.
externally_managed() {
  python3 -c 'import os, sys, sysconfig
managed = sys.prefix == sys.base_prefix and os.path.exists(os.path.join(sysconfig.get_path("stdlib"), "EXTERNALLY-MANAGED"))
sys.exit(0 if managed else 1)'
}
make_venv=0
if [ -z "${VIRTUAL_ENV:-}" ] && { [ "${ZENTRIX_VENV:-0}" = 1 ] || externally_managed; }; then make_venv=1; fi

debian_packages=(build-essential cmake ninja-build libeigen3-dev libcurl4-openssl-dev openssl liblapacke-dev
  libblis-serial-dev)
[ "$purpose" = test ] && debian_packages+=(git libgtest-dev libbenchmark-dev)
# Debian's own python3 needs its headers to build the module, and its venv package to make .venv.
if ! python3 -c 'import os, sys, sysconfig; sys.exit(not os.path.exists(os.path.join(sysconfig.get_path("include"), "Python.h")))'; then
  [ "$(python3 -c 'import sys; print(sys.base_prefix)')" = /usr ] || die "the C headers of $(command -v python3) are missing"
  debian_packages+=(python3-dev)
fi
if [ "$make_venv" = 1 ] && ! python3 -c 'import ensurepip, venv' 2>/dev/null; then debian_packages+=(python3-venv); fi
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

if [ "$make_venv" = 1 ]; then
  why="$(command -v python3) is externally managed"
  [ "${ZENTRIX_VENV:-0}" = 1 ] && why="ZENTRIX_VENV=1"
  echo "setup: $why: installing into the virtual environment $PWD/.venv, which the scripts use from now on"
  python3 -m venv .venv || die "python3 -m venv .venv failed"
  source scripts/env.sh
fi

python3 -m pip --version >/dev/null 2>&1 || die "pip is not available for $(command -v python3)"
requirements=requirements.txt
modules=(numpy pybind11 scikit_build_core)
if [ "$purpose" = test ]; then
  requirements=requirements-dev.txt
  modules+=(pytest xdist qiskit qiskit_aer qiskit_qasm3_import openqasm3 scipy mpmath networkx)
fi
status=0
python3 -m pip install -q --disable-pip-version-check -r "$requirements" 2>&1 \
  | { grep --line-buffered -v "Running pip as the 'root' user" || true; } || status=$?
[ "$status" -eq 0 ] || die "pip install -r $requirements failed with exit status $status (pip's message is above)"
absent=()
for module in "${modules[@]}"; do
  python3 -c "import $module" 2>/dev/null || absent+=("$module")
done
[ ${#absent[@]} -eq 0 ] || die "pip reported success, but $(command -v python3) cannot import: ${absent[*]}"
echo "setup: ready ($(python3 --version) at $(command -v python3), pybind11 $(python3 -m pybind11 --version))"
