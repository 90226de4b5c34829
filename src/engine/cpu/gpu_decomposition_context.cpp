#include "engine/cpu/gpu_decomposition_context.hpp"

#include "cuda/cuda_device.hpp"

namespace zentrix {

template <class T>
GpuDecompositionContext<T>::~GpuDecompositionContext() {
  if (!context_) return;
  try {
    ScopedCudaDevice current(device_);
    context_.reset();
  } catch (...) {
    // Device selection failed: release on whatever device is current rather than leak.
    context_.reset();
  }
}

template <class T>
CuContext<T>& GpuDecompositionContext<T>::Get(int device) {
  if (!context_) {
    context_ = std::make_unique<CuContext<T>>();
    device_ = device;
  }
  return *context_;
}

template class GpuDecompositionContext<float>;
template class GpuDecompositionContext<double>;

}  // namespace zentrix
