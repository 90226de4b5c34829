#pragma once
// Kernels read device addresses out of device arrays only through this
// function: on the device it is a plain read; on the host stand-in it checks
// and translates both the slot and the address read from it.
#include <cstddef>

#if defined(__CUDACC__)
#define ZENTRIX_HOST_DEVICE __host__ __device__
#else
#define ZENTRIX_HOST_DEVICE
#endif

namespace zentrix {

#if defined(__CUDACC__)
template <class E>
__device__ inline E* ReadDevicePointer(E* const* array, size_t index) {
  return array[index];
}
#else
// Defined by the host stand-in only: host code above the seam never calls it.
void* HostReadDevicePointer(const void* array, size_t index);

template <class E>
inline E* ReadDevicePointer(E* const* array, size_t index) {
  return static_cast<E*>(HostReadDevicePointer(array, index));
}
#endif

}  // namespace zentrix
