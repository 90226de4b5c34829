/*
 * Supplies the default GPU decomposition factory for float and double engines; the factory it
 * returns throws only when called.
 */
#include "engine/cpu/decomposition_service.hpp"

#include <stdexcept>

namespace zentrix {

template <class T>
DecompositionServiceFactory<T> DefaultGpuDecompositionFactory() {
  return []() -> std::unique_ptr<DecompositionService<T>> {
    throw std::runtime_error("GPU decomposition service is not available in this build");
  };
}

// Explicit instantiations let the header declare the template without defining it.
template DecompositionServiceFactory<float> DefaultGpuDecompositionFactory<float>();
template DecompositionServiceFactory<double> DefaultGpuDecompositionFactory<double>();

}  // namespace zentrix
