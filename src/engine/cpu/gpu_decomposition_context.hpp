#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "cuda/cu_context.hpp"

namespace zentrix {

// The CPU engine's CUDA context for the decompositions it hands to the GPU,
// made on the first one, so an engine that never hands one over needs no
// device. The context is made, used and destroyed with its device current.
template <class T>
class GpuDecompositionContext {
 public:
  GpuDecompositionContext() = default;
  GpuDecompositionContext(const GpuDecompositionContext&) = delete;
  GpuDecompositionContext& operator=(const GpuDecompositionContext&) = delete;
  ~GpuDecompositionContext();

  // The device a run's gpu_device names: a negative one means device 0.
  static int DeviceOf(int64_t gpuDevice) { return gpuDevice < 0 ? 0 : static_cast<int>(gpuDevice); }
  // Made on first use on that device, which the caller has made current;
  // throws what the context's construction throws.
  CuContext<T>& Get(int device);
  // The device of the context once made.
  int Device() const { return device_; }
  // 0 until the context exists.
  size_t ReservedBytes() const { return context_ ? context_->GetReservedBytes() : 0; }

 private:
  std::unique_ptr<CuContext<T>> context_;
  int device_ = 0;
};

extern template class GpuDecompositionContext<float>;
extern template class GpuDecompositionContext<double>;

}  // namespace zentrix
