#include "cuda/cuda_runtime_info.hpp"

#include <cuda_runtime.h>

namespace zentrix {

int CudaRuntimeVersion() {
  int version = 0;
  if (cudaRuntimeGetVersion(&version) != cudaSuccess) return 0;
  return version;
}

}  // namespace zentrix
