// Operations the GPU engine does not offer yet: measurement, reports and the
// hand-over, the remaining queries, snapshots, imports and the state file.
#include "engine/cuda/cu_core_engine.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

template <class T>
void CuCoreEngine<T>::PrintQubitMaps(const std::string&) {
  throw NotImplemented("PrintQubitMaps");
}

template <class T>
std::string CuCoreEngine<T>::GetMemoryUsageText() {
  throw NotImplemented("GetMemoryUsageText");
}

template <class T>
size_t CuCoreEngine<T>::GetMemoryUsage() {
  throw NotImplemented("GetMemoryUsage");
}

template <class T>
void CuCoreEngine<T>::ResetQubit(size_t) {
  throw NotImplemented("ResetQubit");
}

template <class T>
void CuCoreEngine<T>::Measurequbits(std::vector<size_t>, std::vector<size_t>) {
  throw NotImplemented("Measurequbits");
}

template <class T>
int CuCoreEngine<T>::MeasureQubit(size_t, size_t) {
  throw NotImplemented("MeasureQubit");
}

template <class T>
std::string CuCoreEngine<T>::GetClassicalRegisterText() {
  throw NotImplemented("GetClassicalRegisterText");
}

template <class T>
long CuCoreEngine<T>::GetClbit(size_t) {
  throw NotImplemented("GetClbit");
}

template <class T>
std::string CuCoreEngine<T>::GetClbitsText() {
  throw NotImplemented("GetClbitsText");
}

template <class T>
std::vector<std::complex<double>> CuCoreEngine<T>::GetQubitsStatevector(const std::vector<size_t>&) {
  throw NotImplemented("GetQubitsStatevector");
}

template <class T>
void CuCoreEngine<T>::GetProbabilities(const std::vector<size_t>&, std::vector<double>&) {
  throw NotImplemented("GetProbabilities");
}

template <class T>
void CuCoreEngine<T>::GetDensityMatrix(const std::vector<size_t>&, std::vector<std::vector<std::complex<double>>>&) {
  throw NotImplemented("GetDensityMatrix");
}

template <class T>
std::complex<double> CuCoreEngine<T>::GetPauliExpectationValue(const std::vector<size_t>&, const std::string&) {
  throw NotImplemented("GetPauliExpectationValue");
}

template <class T>
std::complex<double> CuCoreEngine<T>::GetAmplitude(const std::string&) {
  throw NotImplemented("GetAmplitude");
}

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

#define ZENTRIX_INSTANTIATE_CU_PENDING_OPERATIONS(T)                                                            \
  template void CuCoreEngine<T>::PrintQubitMaps(const std::string&);                                            \
  template std::string CuCoreEngine<T>::GetMemoryUsageText();                                                   \
  template size_t CuCoreEngine<T>::GetMemoryUsage();                                                            \
  template void CuCoreEngine<T>::ResetQubit(size_t);                                                            \
  template void CuCoreEngine<T>::Measurequbits(std::vector<size_t>, std::vector<size_t>);                       \
  template int CuCoreEngine<T>::MeasureQubit(size_t, size_t);                                                   \
  template std::string CuCoreEngine<T>::GetClassicalRegisterText();                                             \
  template long CuCoreEngine<T>::GetClbit(size_t);                                                              \
  template std::string CuCoreEngine<T>::GetClbitsText();                                                        \
  template std::vector<std::complex<double>> CuCoreEngine<T>::GetQubitsStatevector(const std::vector<size_t>&); \
  template void CuCoreEngine<T>::GetProbabilities(const std::vector<size_t>&, std::vector<double>&);            \
  template void CuCoreEngine<T>::GetDensityMatrix(const std::vector<size_t>&,                                   \
                                                  std::vector<std::vector<std::complex<double>>>&);             \
  template std::complex<double> CuCoreEngine<T>::GetPauliExpectationValue(const std::vector<size_t>&,           \
                                                                          const std::string&);                  \
  template std::complex<double> CuCoreEngine<T>::GetAmplitude(const std::string&);                              \
  template EngineSnapshotBlock CuCoreEngine<T>::CreateSnapshot();                                               \
  template void CuCoreEngine<T>::RestoreSnapshot(const EngineSnapshot&);                                        \
  template void CuCoreEngine<T>::SetStatevector(size_t, const std::vector<std::complex<double>>&);              \
  template void CuCoreEngine<T>::CopyStateFromEngine(EngineClass&);                                             \
  template void CuCoreEngine<T>::SaveSystemState(std::ofstream&);                                               \
  template void CuCoreEngine<T>::LoadSystemState(std::ifstream&);

ZENTRIX_INSTANTIATE_CU_PENDING_OPERATIONS(float)
ZENTRIX_INSTANTIATE_CU_PENDING_OPERATIONS(double)

}  // namespace zentrix
