// One backup of the state: later shots restart from the state reached before
// the circuit's first measurement or reset instead of recomputing it.
#include <memory>
#include <new>
#include <utility>

#include "engine/cpu/cpu_core_engine.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

template <class T>
bool CpuCoreEngine<T>::HasBackup() {
  return backupAvailable;
}

template <class T>
void CpuCoreEngine<T>::CreateBackup() {
  backupAvailable = false;
  try {
    // The live state is left as it is (readouts after the run read it whatever the shot
    // count), and shots draw from the same chain the readouts read.
    auto copy = std::make_shared<MpsState<T>>(state_);
    // Counted before it is shared: shot workers then only read the count.
    copy->MemoryBytes();
    backup_ = std::move(copy);
    backupAvailable = true;
  } catch (const std::bad_alloc&) {
    // Without memory for a copy the run goes on without a backup: HasBackup
    // answers false and later shots recompute the prefix.
    backup_.reset();
  }
}

template <class T>
void CpuCoreEngine<T>::RestoreBackup() {
  if (!backupAvailable || !backup_) throw RunTimeError(kNoBackupToRestore);
  // Assigned in place: matrices of the same shape keep their storage, so a
  // shot costs no allocations beyond those of shapes that changed.
  state_ = *backup_;
}

template <class T>
void CpuCoreEngine<T>::DiscardBackup() {
  backupAvailable = false;
  backup_.reset();
}

#define ZENTRIX_INSTANTIATE_BACKUPS(T)                 \
  template bool CpuCoreEngine<T>::HasBackup();         \
  template void CpuCoreEngine<T>::CreateBackup();      \
  template void CpuCoreEngine<T>::RestoreBackup();     \
  template void CpuCoreEngine<T>::DiscardBackup();

ZENTRIX_INSTANTIATE_BACKUPS(float)
ZENTRIX_INSTANTIATE_BACKUPS(double)

}  // namespace zentrix
