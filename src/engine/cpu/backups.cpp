// One backup of the state: later shots restart from the state reached before
// the circuit's first measurement or reset instead of recomputing it.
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
    MpsState<T> copy = state;
    backup = std::move(copy);
    backupAvailable = true;
  } catch (const std::bad_alloc&) {
    // Without memory for a copy the run goes on without a backup: HasBackup
    // answers false and later shots recompute the prefix.
    backup = MpsState<T>();
  }
}

template <class T>
void CpuCoreEngine<T>::RestoreBackup() {
  if (!backupAvailable) throw RunTimeError("No backup of the state to restore.");
  MpsState<T> copy = backup;
  state = std::move(copy);
}

template <class T>
void CpuCoreEngine<T>::DiscardBackup() {
  backupAvailable = false;
  backup = MpsState<T>();
}

#define ZENTRIX_INSTANTIATE_BACKUPS(T)                 \
  template bool CpuCoreEngine<T>::HasBackup();         \
  template void CpuCoreEngine<T>::CreateBackup();      \
  template void CpuCoreEngine<T>::RestoreBackup();     \
  template void CpuCoreEngine<T>::DiscardBackup();

ZENTRIX_INSTANTIATE_BACKUPS(float)
ZENTRIX_INSTANTIATE_BACKUPS(double)

}  // namespace zentrix
