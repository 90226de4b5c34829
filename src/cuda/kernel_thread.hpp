#pragma once
// What every kernel's per-thread work sees of its launch: the raw block and
// thread coordinates, and the index forms built from them. Compiled for the
// device by nvcc and for the host by the test stand-in, so the index arithmetic
// the tests run is the one the device runs.
#include <cstddef>
#include <cstdint>

#include "cuda/cu_complex.hpp"
#include "cuda/device_pointer_read.hpp"  // ZENTRIX_HOST_DEVICE, ReadDevicePointer

namespace zentrix {

// A grid or block extent, or a block or thread coordinate.
struct KernelDim {
  unsigned int x = 1;
  unsigned int y = 1;
  unsigned int z = 1;
};

struct KernelThread {
  KernelDim block_index;
  KernelDim block_size;
  KernelDim thread_index;
  KernelDim grid_size;
};

namespace per_thread {

// CuComplexTraits<T>::complex_type, spelled so that T can be deduced from it.
template <class T>
using Element = CuComplex<T>;

// Indices are formed in 64 bits: a grid may span more than 2^32 threads, and a
// 32-bit index would wrap and hand the same element to many threads.
ZENTRIX_HOST_DEVICE inline std::uint64_t Wide(unsigned int block, unsigned int size, unsigned int thread) {
  return static_cast<std::uint64_t>(block) * size + thread;
}

ZENTRIX_HOST_DEVICE inline std::uint64_t GlobalIndex(const KernelThread& t) {
  return Wide(t.block_index.x, t.block_size.x, t.thread_index.x);
}

ZENTRIX_HOST_DEVICE inline std::uint64_t GridStride(const KernelThread& t) {
  return static_cast<std::uint64_t>(t.block_size.x) * t.grid_size.x;
}

// Element grid: y over rows, x over columns.
ZENTRIX_HOST_DEVICE inline std::uint64_t GridRow(const KernelThread& t) {
  return Wide(t.block_index.y, t.block_size.y, t.thread_index.y);
}

ZENTRIX_HOST_DEVICE inline std::uint64_t GridCol(const KernelThread& t) {
  return Wide(t.block_index.x, t.block_size.x, t.thread_index.x);
}

// The signed counter of the signed grid-stride loop: stepped in 32 bits (a
// counter that passes 2^31 - 1 turns negative) and sign-extended to compare.
ZENTRIX_HOST_DEVICE inline std::int32_t SignedStart(const KernelThread& t) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(t.block_index.x * t.block_size.x + t.thread_index.x));
}

ZENTRIX_HOST_DEVICE inline std::int32_t SignedStep(std::int32_t k, const KernelThread& t) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(k) + t.block_size.x * t.grid_size.x);
}

ZENTRIX_HOST_DEVICE inline bool SignedBelow(std::int32_t k, std::uint64_t count) {
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(k)) < count;
}

// s * x.
template <class T>
ZENTRIX_HOST_DEVICE inline Element<T> Multiply(Element<T> s, Element<T> x) {
  return Element<T>{s.x * x.x - s.y * x.y, s.x * x.y + s.y * x.x};
}

template <class T>
ZENTRIX_HOST_DEVICE inline Element<T> Add(Element<T> a, Element<T> b) {
  return Element<T>{a.x + b.x, a.y + b.y};
}

template <class T>
ZENTRIX_HOST_DEVICE inline Element<T> Scale(Element<T> x, T s) {
  return Element<T>{x.x * s, x.y * s};
}

template <class T>
ZENTRIX_HOST_DEVICE inline Element<T> DivideReal(Element<T> x, T s) {
  return Element<T>{x.x / s, x.y / s};
}

template <class T>
ZENTRIX_HOST_DEVICE inline Element<T> Conj(Element<T> x) {
  return Element<T>{x.x, -x.y};
}

ZENTRIX_HOST_DEVICE inline float Magnitude(float v) { return v < 0 ? -v : v; }
ZENTRIX_HOST_DEVICE inline double Magnitude(double v) { return v < 0 ? -v : v; }

// The overflow-avoiding complex division: the divisor's part formed once per thread.
template <class T>
struct ScaledDivisor {
  T t;
  T a;
  T b;
  T v;
};

template <class T>
ZENTRIX_HOST_DEVICE inline ScaledDivisor<T> MakeScaledDivisor(Element<T> s) {
  ScaledDivisor<T> d;
  d.t = T(1) / (Magnitude(s.x) + Magnitude(s.y));
  d.a = s.x * d.t;
  d.b = s.y * d.t;
  d.v = T(1) / (d.a * d.a + d.b * d.b);
  return d;
}

template <class T>
ZENTRIX_HOST_DEVICE inline Element<T> Divide(Element<T> x, const ScaledDivisor<T>& d) {
  const T p = x.x * d.t;
  const T q = x.y * d.t;
  return Element<T>{(p * d.a + q * d.b) * d.v, (q * d.a - p * d.b) * d.v};
}

// Accumulating kernels add through here: atomics on the device; on the host a
// launch runs its blocks one after another, so a plain addition is enough.
template <class T>
ZENTRIX_HOST_DEVICE inline void AtomicAdd(T* address, T value) {
#if defined(__CUDA_ARCH__)
  atomicAdd(address, value);
#else
  *address += value;
#endif
}

template <class T>
ZENTRIX_HOST_DEVICE inline void AtomicAddElement(Element<T>* address, Element<T> value) {
  AtomicAdd(&address->x, value.x);
  AtomicAdd(&address->y, value.y);
}

}  // namespace per_thread
}  // namespace zentrix
