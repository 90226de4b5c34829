// One-qubit gates recombine the two components of one site; no bond changes.
#include <array>
#include <type_traits>

#include "engine/cpu/cpu_core_engine.hpp"
#include "engine/engine_constants.hpp"
#include "engine/gate_checks.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

namespace {

// Multiplies component 1 of a site by a phase: T, S and their inverses cost no allocation.
template <class T>
void PhaseComponentOne(QubitTensor<T>& site, std::complex<T> phase) {
  // Scales every entry of component 1 in place and leaves component 0 alone, which is the site
  // times diag(1, phase).
  site.components[1] *= phase;
}

// 1/sqrt(2) rounded to T: 0.7071067811865476 in double, 0.70710677 in float.
template <class T>
constexpr T kInverseSqrt2 = static_cast<T>(0.707106781186547524400844362104849039L);

}  // namespace

// Templated on the matrix element type so that the Double and Float entry points share one body;
// the precision branch is chosen at compile time.
template <class T>
template <class Data>
int CpuCoreEngine<T>::ApplyOneQubitMatrix(const Data* data, size_t rows, size_t cols, size_t position) {
  // When Data is not complex<T>, nothing is checked and the state is untouched: a complex<double>
  // matrix sent to a float engine just returns 0.
  if constexpr (!std::is_same_v<Data, std::complex<T>>) {
    // A matrix of the other precision: this engine leaves it to its twin.
    return 0;
  } else {
    // The gate check runs before the Map below reads four entries from data.
    RequireOneQubitGate(data, rows, cols);
    RequirePosition(position);
    // Both components of the site are the gate's targets; static, so no array is built on each
    // call.
    static constexpr std::array<size_t, 2> kBoth{0, 1};
    // Maps the caller's entries as a 2x2 matrix without copying them, and passes the site's return
    // value back unchanged.
    return state_.tensors[position].ApplyGateMatrix(Eigen::Map<const Matrix>(data, 2, 2), kBoth);
  }
}

// Leaves the state unchanged and does not check the position.
template <class T>
void CpuCoreEngine<T>::ApplyIdentity(size_t) {}

template <class T>
void CpuCoreEngine<T>::ApplyX(size_t position) {
  RequirePosition(position);
  state_.tensors[position].ApplyPauli('X');
}

template <class T>
void CpuCoreEngine<T>::ApplyT(size_t position) {
  RequirePosition(position);
  // The T phase (1 + i)/sqrt(2), built from the rounded constant so it matches the engine's
  // precision; Tdg uses its conjugate.
  PhaseComponentOne(state_.tensors[position], std::complex<T>(kInverseSqrt2<T>, kInverseSqrt2<T>));
}

template <class T>
void CpuCoreEngine<T>::ApplyS(size_t position) {
  RequirePosition(position);
  // S multiplies component 1 by i; Sdg below uses -i.
  PhaseComponentOne(state_.tensors[position], std::complex<T>(0, 1));
}

template <class T>
void CpuCoreEngine<T>::ApplyTdg(size_t position) {
  RequirePosition(position);
  PhaseComponentOne(state_.tensors[position], std::complex<T>(kInverseSqrt2<T>, -kInverseSqrt2<T>));
}

template <class T>
void CpuCoreEngine<T>::ApplySdg(size_t position) {
  RequirePosition(position);
  PhaseComponentOne(state_.tensors[position], std::complex<T>(0, -1));
}

template <class T>
void CpuCoreEngine<T>::ApplyH(size_t position) {
  // H takes the general matrix path with the engine's constant; the position is checked inside,
  // and the returned value is dropped.
  ApplyOneQubitMatrix(EngineConstants<T>::Hadamard().data(), 2, 2, position);
}

// A gate on no qubits changes nothing here and reports 0.
template <class T>
int CpuCoreEngine<T>::ApplyNoQubitGate(Gates) {
  return 0;
}

template <class T>
int CpuCoreEngine<T>::ApplyOneQubitMatrixDouble(const std::complex<double>* data, size_t rows, size_t cols,
                                                size_t position) {
  // Both typed overloads forward here; only the one matching T applies the gate.
  return ApplyOneQubitMatrix(data, rows, cols, position);
}

template <class T>
int CpuCoreEngine<T>::ApplyOneQubitMatrixFloat(const std::complex<float>* data, size_t rows, size_t cols,
                                               size_t position) {
  return ApplyOneQubitMatrix(data, rows, cols, position);
}

// Instantiates every member defined here for both engine precisions, so that other files can link
// against them.
#define ZENTRIX_INSTANTIATE_ONE_QUBIT_GATES(T)                                                            \
  template void CpuCoreEngine<T>::ApplyIdentity(size_t);                                                  \
  template void CpuCoreEngine<T>::ApplyX(size_t);                                                         \
  template void CpuCoreEngine<T>::ApplyT(size_t);                                                         \
  template void CpuCoreEngine<T>::ApplyS(size_t);                                                         \
  template void CpuCoreEngine<T>::ApplyTdg(size_t);                                                       \
  template void CpuCoreEngine<T>::ApplySdg(size_t);                                                       \
  template void CpuCoreEngine<T>::ApplyH(size_t);                                                         \
  template int CpuCoreEngine<T>::ApplyNoQubitGate(Gates);                                                 \
  template int CpuCoreEngine<T>::ApplyOneQubitMatrixDouble(const std::complex<double>*, size_t, size_t, \
                                                           size_t);                                       \
  template int CpuCoreEngine<T>::ApplyOneQubitMatrixFloat(const std::complex<float>*, size_t, size_t, size_t);

ZENTRIX_INSTANTIATE_ONE_QUBIT_GATES(float)
ZENTRIX_INSTANTIATE_ONE_QUBIT_GATES(double)

}  // namespace zentrix
