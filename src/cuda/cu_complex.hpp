#pragma once
// The device complex element, shared by host code, the real leaf and the
// kernels: plain C++17, no CUDA headers.

namespace zentrix {

// Real part first, then the imaginary part; aligned to its full size, like the
// runtime's own complex types and std::complex<T>.
template <class T>
struct alignas(2 * sizeof(T)) CuComplex {
  T x;
  T y;
};

template <class T>
struct CuComplexTraits {
  using complex_type = CuComplex<T>;
};

}  // namespace zentrix
