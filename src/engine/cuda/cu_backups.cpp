// One backup of the GPU state beside the live one: later shots of a run restart
// from the state reached before the first measurement or reset.
#include <exception>

#include "cuda/cuda_device.hpp"
#include "engine/cuda/cu_core_engine.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

template <class T>
bool CuCoreEngine<T>::HasBackup() {
  return BackupFlag;
}

template <class T>
void CuCoreEngine<T>::CreateBackup() {
  BackupFlag = false;
  DiscardBackup();
  const ScopedCudaDevice current(device_);
  try {
    // The live state is left as it is: readouts after the run read it whatever the shot count.
    std::vector<std::unique_ptr<Site>> sites;
    std::vector<std::unique_ptr<Bond>> bonds;
    for (const auto& site : Sites) sites.push_back(std::make_unique<Site>(*site, Context.get()));
    for (const auto& bond : Bonds) bonds.push_back(std::make_unique<Bond>(*bond));
    BackupSites = std::move(sites);
    BackupBonds = std::move(bonds);
    BackupQubitIndexVector = QubitIndexVector;
    BackupQubitSequenceVector = QubitSequenceVector;
    backup_canonical_form_lost_ = canonical_form_lost_;
    backup_discarded_weight_ = discarded_weight_;
    BackupFlag = true;
  } catch (const std::exception&) {
    // Without a backup later shots run the prefix again; what was copied is
    // already released with the lists above.
    DiscardBackup();
  }
}

template <class T>
void CuCoreEngine<T>::RestoreBackup() {
  if (!BackupFlag) throw RunTimeError(kNoBackupToRestore);
  const ScopedCudaDevice current(device_);
  // The new state is built aside and installed only once every copy has
  // succeeded, so a failed restore leaves the live state as it was.
  std::vector<std::unique_ptr<Site>> sites = CopySitesOverStreams(BackupSites, Context.get());
  std::vector<std::unique_ptr<Bond>> bonds;
  for (const auto& backup : BackupBonds) bonds.push_back(std::make_unique<Bond>(*backup));
  Sites = std::move(sites);
  Bonds = std::move(bonds);
  QubitIndexVector = BackupQubitIndexVector;
  QubitSequenceVector = BackupQubitSequenceVector;
  canonical_form_lost_ = backup_canonical_form_lost_;
  discarded_weight_ = backup_discarded_weight_;
}

template <class T>
void CuCoreEngine<T>::DiscardBackup() {
  BackupFlag = false;
  const ScopedCudaDevice current(device_);
  BackupSites.clear();
  BackupBonds.clear();
  BackupQubitIndexVector.clear();
  BackupQubitSequenceVector.clear();
}

#define ZENTRIX_INSTANTIATE_CU_BACKUPS(T)         \
  template bool CuCoreEngine<T>::HasBackup();     \
  template void CuCoreEngine<T>::CreateBackup();  \
  template void CuCoreEngine<T>::RestoreBackup(); \
  template void CuCoreEngine<T>::DiscardBackup();

ZENTRIX_INSTANTIATE_CU_BACKUPS(float)
ZENTRIX_INSTANTIATE_CU_BACKUPS(double)

}  // namespace zentrix
