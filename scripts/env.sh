# Sourced by the scripts: puts the CUDA toolkit on PATH and names the build folder.
if ! command -v nvcc >/dev/null 2>&1 && [ -x /usr/local/cuda/bin/nvcc ]; then
  export PATH="/usr/local/cuda/bin:$PATH"
fi
ZENTRIX_BUILD_DIR="${ZENTRIX_BUILD_DIR:-build/dev}"
