// Installing a whole state: a full state vector decomposed into the chain
// (statevector_import.hpp), and another engine's backup taken over (shot
// workers start from the main engine's).
#include <iostream>

#include "engine/cpu/cpu_core_engine.hpp"
#include "engine/statevector_import.hpp"

namespace zentrix {

template <class T>
void CpuCoreEngine<T>::SetStatevector(size_t n, const std::vector<std::complex<double>>& amplitudes) {
  state_ = ImportStatevector<T>(n, numQubits, amplitudes, maxBondDimension, settings_.jacobi_always,
                               settings_.threadCountA, settings_.threadCountB);
  auxiliaryBonds.clear();
  statePreloaded = true;
}

template <class T>
void CpuCoreEngine<T>::CopyStateFromEngine(EngineClass& source) {
  // The same class and precision only: both precisions share the engine name.
  auto* cpuSource = dynamic_cast<CpuCoreEngine<T>*>(&source);
  if (cpuSource == nullptr) {
    std::cerr << "Invalid Source Engine. Given: " << source.GetEngineName() << std::endl;
    return;
  }
  if (!cpuSource->HasBackup()) {
    std::cerr << "Source does not have a backup" << std::endl;
    return;
  }
  // Backups are never changed in place, so the engines share one.
  backup_ = cpuSource->backup_;
  backupAvailable = backup_ != nullptr;
}

#define ZENTRIX_INSTANTIATE_STATE_IMPORT(T)                                                              \
  template void CpuCoreEngine<T>::SetStatevector(size_t, const std::vector<std::complex<double>>&); \
  template void CpuCoreEngine<T>::CopyStateFromEngine(EngineClass&);

ZENTRIX_INSTANTIATE_STATE_IMPORT(float)
ZENTRIX_INSTANTIATE_STATE_IMPORT(double)

}  // namespace zentrix
