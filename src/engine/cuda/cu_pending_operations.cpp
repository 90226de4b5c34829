// Operations the GPU engine does not offer yet: snapshots, imports and the state file.
#include "engine/cuda/cu_core_engine.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

// Gives the GPU engine's snapshot, state-import and state-file operations bodies that each throw
// NotImplemented carrying the operation's own name, so a caller always gets an exception rather
// than a silent no-op. None of them reads or changes the engine, and the stream and vector
// arguments are left untouched, so a failed call leaves the engine and any open file exactly as
// they were. The macro below makes them exist for both precisions.
template <class T>
EngineSnapshotBlock CuCoreEngine<T>::CreateSnapshot() {
  throw NotImplemented("CreateSnapshot");
}

template <class T>
void CuCoreEngine<T>::RestoreSnapshot(const EngineSnapshot&) {
  throw NotImplemented("RestoreSnapshot");
}

template <class T>
void CuCoreEngine<T>::SetStatevector(size_t, const std::vector<std::complex<double>>&) {
  throw NotImplemented("SetStatevector");
}

template <class T>
void CuCoreEngine<T>::CopyStateFromEngine(EngineClass&) {
  throw NotImplemented("CopyStateFromEngine");
}

template <class T>
void CuCoreEngine<T>::SaveSystemState(std::ofstream&) {
  throw NotImplemented("SaveSystemState");
}

template <class T>
void CuCoreEngine<T>::LoadSystemState(std::ifstream&) {
  throw NotImplemented("LoadSystemState");
}

// Explicit instantiations of the six members for one precision, expanded once for float and once
// for double.
#define ZENTRIX_INSTANTIATE_CU_PENDING_OPERATIONS(T)                                                            \
  template EngineSnapshotBlock CuCoreEngine<T>::CreateSnapshot();                                               \
  template void CuCoreEngine<T>::RestoreSnapshot(const EngineSnapshot&);                                        \
  template void CuCoreEngine<T>::SetStatevector(size_t, const std::vector<std::complex<double>>&);              \
  template void CuCoreEngine<T>::CopyStateFromEngine(EngineClass&);                                             \
  template void CuCoreEngine<T>::SaveSystemState(std::ofstream&);                                               \
  template void CuCoreEngine<T>::LoadSystemState(std::ifstream&);

ZENTRIX_INSTANTIATE_CU_PENDING_OPERATIONS(float)
ZENTRIX_INSTANTIATE_CU_PENDING_OPERATIONS(double)

}  // namespace zentrix
