# Sourced by the scripts: puts the CUDA toolkit on PATH (unless ZENTRIX_CUDA=OFF asks for a
# CPU-only build) and names the build folder.
if [ "${ZENTRIX_CUDA:-}" != OFF ] && ! command -v nvcc >/dev/null 2>&1 && [ -x /usr/local/cuda/bin/nvcc ]; then
  export PATH="/usr/local/cuda/bin:$PATH"
fi
# The clone's virtual environment, once setup.sh has made one, is the python3 of every script.
if [ -x "$PWD/.venv/bin/python3" ] && [ "${VIRTUAL_ENV:-}" != "$PWD/.venv" ]; then
  export VIRTUAL_ENV="$PWD/.venv"
  export PATH="$VIRTUAL_ENV/bin:$PATH"
fi
ZENTRIX_BUILD_DIR="${ZENTRIX_BUILD_DIR:-build/dev}"
# ccache, where installed, lets several work trees of the repository share compiled objects.
if command -v ccache >/dev/null 2>&1; then
  export CMAKE_CXX_COMPILER_LAUNCHER="${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}"
  export CMAKE_CUDA_COMPILER_LAUNCHER="${CMAKE_CUDA_COMPILER_LAUNCHER:-ccache}"
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=1
  # Units compiled with a precompiled header are cached only when ccache may trust it.
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
fi
ZENTRIX_BUILD_JOBS="${ZENTRIX_BUILD_JOBS:-$(nproc)}"
