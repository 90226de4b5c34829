#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>

#include "engine/cpu/bond_values.hpp"
#include "foundation/matrix_types.hpp"

namespace zentrix {

// A decomposition theta = U * diag(values) * V^H already truncated to k values
// (k at most the cap) and renormalised so that the squares of the values sum to 1.
template <class T>
struct TruncatedSvd {
  ComplexMatrix<T> u;  // rows(theta) x k
  ComplexMatrix<T> v;  // cols(theta) x k
  BondValues<T> values;
};

// Where the CPU engine sends the decompositions it hands to the GPU. The CUDA
// library provides the real service; tests put a CPU stand-in in its place.
template <class T>
class DecompositionService {
 public:
  virtual ~DecompositionService() = default;
  // Failures are thrown (std::runtime_error); the engine does not retry on the CPU.
  virtual TruncatedSvd<T> Decompose(const ComplexMatrix<T>& theta, size_t maxBondDimension) = 0;
  // Device memory the service holds.
  virtual size_t ReservedBytes() const = 0;
};

template <class T>
using DecompositionServiceFactory = std::function<std::unique_ptr<DecompositionService<T>>()>;

// The factory engines use unless they are given another: it makes the GPU
// service on the engine's first GPU decomposition, and throws std::runtime_error
// while this build has no GPU decomposition service.
template <class T>
DecompositionServiceFactory<T> DefaultGpuDecompositionFactory();

// The engine's way to its GPU service, made only when a decomposition is
// first handed over, so an engine that never hands one over needs no device.
template <class T>
class GpuDecompositionSeam {
 public:
  explicit GpuDecompositionSeam(DecompositionServiceFactory<T> factory) : factory_(std::move(factory)) {}

  DecompositionService<T>& Service() {
    if (!service_) service_ = factory_();
    if (!service_) throw std::runtime_error("GPU decomposition service could not be made");
    return *service_;
  }
  // 0 until the service exists.
  size_t ReservedBytes() const { return service_ ? service_->ReservedBytes() : 0; }
  const DecompositionServiceFactory<T>& Factory() const { return factory_; }

 private:
  DecompositionServiceFactory<T> factory_;
  std::unique_ptr<DecompositionService<T>> service_;
};

}  // namespace zentrix
