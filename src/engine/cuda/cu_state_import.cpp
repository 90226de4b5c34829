// Installing a whole state on the GPU engine: a full state vector decomposed on
// the host by the CPU engine's import (one set of checks and one error for one
// input across both families), and another GPU engine's backup taken over.
#include <iostream>
#include <numeric>

#include "cuda/cuda_device.hpp"
#include "engine/cpu/statevector_import.hpp"
#include "engine/cuda/cu_core_engine.hpp"

namespace zentrix {

template <class T>
void CuCoreEngine<T>::SetStatevector(size_t n, const std::vector<std::complex<double>>& amplitudes) {
  MpsState<T> imported = ImportStatevector<T>(n, NumQubits, amplitudes, MaxBondDimension, settings.jacobiAlways,
                                              ThreadCountA, ThreadCountB);
  const ScopedCudaDevice current(device);
  // Uploaded aside, so that a failed allocation leaves the present state in place.
  std::vector<std::unique_ptr<Site>> sites;
  std::vector<std::unique_ptr<Bond>> bonds;
  for (const QubitTensor<T>& tensor : imported.tensors) {
    const auto& c0 = tensor.components[0];
    const auto& c1 = tensor.components[1];
    const Matrix slice0(c0.data(), static_cast<size_t>(c0.rows()), static_cast<size_t>(c0.cols()), Context.get());
    const Matrix slice1(c1.data(), static_cast<size_t>(c1.rows()), static_cast<size_t>(c1.cols()), Context.get());
    sites.push_back(std::make_unique<Site>(slice0, slice1, MaxBondDimension, Context.get()));
  }
  for (const BondValues<T>& values : imported.bonds) {
    auto bond = std::make_unique<Bond>();
    for (const T value : values) bond->Append(value);
    bonds.push_back(std::move(bond));
  }
  // n - 1 bonds, as the CPU engine leaves them: the missing trailing one reads as [1].
  Sites = std::move(sites);
  Bonds = std::move(bonds);
  QubitIndexVector = std::move(imported.QubitIndexVector);
  QubitSequenceVector = std::move(imported.QubitSequenceVector);
  StateLoaded = true;
}

template <class T>
void CuCoreEngine<T>::CopyStateFromEngine(EngineClass& source) {
  // This class and precision only: both precisions share the engine name, and a
  // backup of the other precision has another element size.
  auto* gpuSource = dynamic_cast<CuCoreEngine<T>*>(&source);
  if (gpuSource == nullptr) {
    std::cerr << "Invalid Source Engine. Given: " << source.GetEngineName() << std::endl;
    return;
  }
  if (!gpuSource->HasBackup()) {
    std::cerr << "Source does not have a backup" << std::endl;
    return;
  }
  DiscardBackup();
  const ScopedCudaDevice current(device);
  // Copied aside: a failure leaves no backup and no partial copies.
  std::vector<std::unique_ptr<Site>> sites = CopySitesOverStreams(gpuSource->BackupSites, Context.get());
  std::vector<std::unique_ptr<Bond>> bonds;
  for (const auto& bond : gpuSource->BackupBonds) bonds.push_back(std::make_unique<Bond>(*bond));
  BackupSites = std::move(sites);
  BackupBonds = std::move(bonds);
  BackupQubitIndexVector = gpuSource->BackupQubitIndexVector;
  BackupQubitSequenceVector = gpuSource->BackupQubitSequenceVector;
  BackupFlag = true;
}

#define ZENTRIX_INSTANTIATE_CU_STATE_IMPORT(T)                                                          \
  template void CuCoreEngine<T>::SetStatevector(size_t, const std::vector<std::complex<double>>&); \
  template void CuCoreEngine<T>::CopyStateFromEngine(EngineClass&);

ZENTRIX_INSTANTIATE_CU_STATE_IMPORT(float)
ZENTRIX_INSTANTIATE_CU_STATE_IMPORT(double)

}  // namespace zentrix
