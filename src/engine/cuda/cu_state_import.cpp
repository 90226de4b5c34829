// Installing a whole state on the GPU engine: a full state vector decomposed on
// the host by the CPU engine's import (one set of checks and one error for one
// input across both families), and another GPU engine's backup taken over.
#include <exception>
#include <iostream>
#include <numeric>

#include "cuda/cuda_device.hpp"
#include "engine/statevector_import.hpp"
#include "engine/cuda/cu_core_engine.hpp"

namespace zentrix {

template <class T>
void CuCoreEngine<T>::SetStatevector(size_t n, const std::vector<std::complex<double>>& amplitudes) {
  MpsState<T> imported = ImportStatevector<T>(n, NumQubits, amplitudes, MaxBondDimension, settings_.jacobi_always,
                                              ThreadCountA, ThreadCountB);
  InstallHostState(std::move(imported));
  StateLoaded = true;
}

template <class T>
MpsState<T> CuCoreEngine<T>::StageToHost() const {
  MpsState<T> staged;
  staged.tensors.reserve(Sites.size());
  for (const auto& site : Sites) {
    QubitTensor<T> tensor(site->MaxBondDimension, Site::ThreadCountA.load(), Site::ThreadCountB.load());
    for (const auto& slice : site->Slices) {
      ComplexMatrix<T> host(static_cast<Eigen::Index>(slice->GetRows()), static_cast<Eigen::Index>(slice->GetCols()));
      CopyDeviceToHost(slice->GetData(), host.data(), static_cast<size_t>(host.size()) * sizeof(std::complex<T>));
      tensor.components.push_back(std::move(host));
    }
    staged.tensors.push_back(std::move(tensor));
  }
  for (const auto& bond : Bonds) {
    BondValues<T> values(bond->GetSize());
    CopyDeviceToHost(bond->GetData(), values.data(), values.size() * sizeof(T));
    staged.bonds.push_back(std::move(values));
  }
  staged.QubitIndexVector = QubitIndexVector;
  staged.QubitSequenceVector = QubitSequenceVector;
  staged.canonical_form_lost = canonical_form_lost_;
  staged.discarded_weight = discarded_weight_;
  return staged;
}

template <class T>
void CuCoreEngine<T>::InstallHostState(MpsState<T>&& host) {
  const ScopedCudaDevice current(device_);
  // Uploaded aside, so that a failed allocation leaves the present state in place.
  std::vector<std::unique_ptr<Site>> sites;
  std::vector<std::unique_ptr<Bond>> bonds;
  for (const QubitTensor<T>& tensor : host.tensors) {
    auto site = std::make_unique<Site>(Context.get());
    site->MaxBondDimension = tensor.maxBondDimension;
    for (const auto& component : tensor.components) {
      site->Slices.push_back(std::make_unique<Matrix>(component.data(), static_cast<size_t>(component.rows()),
                                                      static_cast<size_t>(component.cols()), Context.get()));
    }
    sites.push_back(std::move(site));
  }
  for (const BondValues<T>& values : host.bonds) {
    auto bond = std::make_unique<Bond>();
    for (const T value : values) bond->Append(value);
    bonds.push_back(std::move(bond));
  }
  Sites = std::move(sites);
  Bonds = std::move(bonds);
  QubitIndexVector = std::move(host.QubitIndexVector);
  QubitSequenceVector = std::move(host.QubitSequenceVector);
  canonical_form_lost_ = host.canonical_form_lost;
  discarded_weight_ = host.discarded_weight;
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
  const ScopedCudaDevice current(device_);
  try {
    // Copied aside: a failure leaves no backup and no partial copies, and the
    // caller (a shot worker's preparation) sees an engine without a backup.
    std::vector<std::unique_ptr<Site>> sites = CopySitesOverStreams(gpuSource->BackupSites, Context.get());
    std::vector<std::unique_ptr<Bond>> bonds;
    for (const auto& bond : gpuSource->BackupBonds) bonds.push_back(std::make_unique<Bond>(*bond));
    BackupSites = std::move(sites);
    BackupBonds = std::move(bonds);
    BackupQubitIndexVector = gpuSource->BackupQubitIndexVector;
    BackupQubitSequenceVector = gpuSource->BackupQubitSequenceVector;
    backup_canonical_form_lost_ = gpuSource->backup_canonical_form_lost_;
    backup_discarded_weight_ = gpuSource->backup_discarded_weight_;
    BackupFlag = true;
  } catch (const std::exception&) {
    DiscardBackup();
  }
}

#define ZENTRIX_INSTANTIATE_CU_STATE_IMPORT(T)                                                          \
  template MpsState<T> CuCoreEngine<T>::StageToHost() const;                                         \
  template void CuCoreEngine<T>::InstallHostState(MpsState<T>&&);                                   \
  template void CuCoreEngine<T>::SetStatevector(size_t, const std::vector<std::complex<double>>&); \
  template void CuCoreEngine<T>::CopyStateFromEngine(EngineClass&);

ZENTRIX_INSTANTIATE_CU_STATE_IMPORT(float)
ZENTRIX_INSTANTIATE_CU_STATE_IMPORT(double)

}  // namespace zentrix
