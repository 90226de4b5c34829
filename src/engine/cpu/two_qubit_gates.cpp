// Two-qubit gates: the two qubits are brought next to each other, merged into
// a pair, changed, and split again (two_site_update.cpp).
#include <array>
#include <type_traits>

#include "engine/cpu/cpu_core_engine.hpp"
#include "engine/engine_constants.hpp"
#include "engine/gate_checks.hpp"
#include "foundation/exceptions.hpp"
#include "gates/gate_kinds.hpp"

namespace zentrix {

namespace {

// Changes the pair (component 2*sL + sR) as the kind's kernel says. A gate matrix
// indexes its basis states 2*b2 + b1 with b1 the first argument's qubit.
template <class T>
void ApplyKernelToPair(QubitTensor<T>& pair, PairKernel kernel, const ComplexMatrix<T>& gate, bool firstOnLeft) {
  auto& p = pair.components;
  switch (kernel) {
    case PairKernel::Cx:  // flip the other qubit where the first one is 1
      if (firstOnLeft) {
        p[2].swap(p[3]);
      } else {
        p[1].swap(p[3]);
      }
      return;
    case PairKernel::Identity:
      return;
    case PairKernel::Cz:
      p[3] *= T(-1);
      return;
    case PairKernel::Swap:
      p[1].swap(p[2]);
      return;
    case PairKernel::PhaseFromEntry:  // the angle itself sits in the real part of entry (3, 3)
      p[3] *= std::exp(std::complex<T>(0, gate(3, 3).real()));
      return;
    default:
      static constexpr std::array<size_t, 4> kFirstOnLeft{0, 2, 1, 3};
      static constexpr std::array<size_t, 4> kFirstOnRight{0, 1, 2, 3};
      pair.ApplyGateMatrix(gate, firstOnLeft ? kFirstOnLeft : kFirstOnRight);
      return;
  }
}

}  // namespace

template <class T>
template <class Data>
int CpuCoreEngine<T>::ApplyTwoQubitMatrix(const Data* data, size_t rows, size_t cols, Gates kind, size_t position,
                                          size_t position2) {
  if constexpr (!std::is_same_v<Data, std::complex<T>>) {
    // A matrix of the other precision: this engine leaves it to its twin.
    return 0;
  } else {
    // Everything is checked before any qubit moves.
    const PairKernel kernel = RequireTwoQubitGate(data, rows, cols, kind);
    const bool readsMatrix = KernelReadsMatrix(kernel);
    RequirePosition(position);
    RequirePosition(position2);
    if (position == position2) throw RunTimeError("Invalid qubit position passed to the engine.");
    const Matrix gate = readsMatrix ? Matrix(Eigen::Map<const Matrix>(data, 4, 4)) : Matrix();
    ApplyPairKernel(kernel, gate, position, position2);
    return 0;
  }
}

template <class T>
void CpuCoreEngine<T>::ApplyPairKernel(PairKernel kernel, const Matrix& gate, size_t position, size_t position2) {
  const AdjacentPair pair = BringTogether(position, position2);
  // One captured reference: the std::function holds it without allocating.
  const struct {
    PairKernel kernel;
    const Matrix& gate;
    bool first_on_left;
  } call{kernel, gate, pair.first_on_left};
  UpdatePair(pair.left, [&call](QubitTensor<T>& merged) {
    ApplyKernelToPair(merged, call.kernel, call.gate, call.first_on_left);
  });
  // An exchange or nothing at all joins no pair.
  if (kernel != PairKernel::Identity && kernel != PairKernel::Swap) {
    partners_.Record(state_.QubitIndexVector[pair.left], state_.QubitIndexVector[pair.left + 1]);
  }
}

template <class T>
void CpuCoreEngine<T>::ApplySwap(size_t position, size_t position2) {
  ApplyTwoQubitMatrix(EngineConstants<T>::Swap().data(), 4, 4, GateSwap, position, position2);
}

template <class T>
void CpuCoreEngine<T>::ApplyCZ(size_t position, size_t position2) {
  ApplyTwoQubitMatrix(EngineConstants<T>::CZ().data(), 4, 4, GateCz, position, position2);
}

template <class T>
void CpuCoreEngine<T>::ApplyCX(size_t position, size_t position2) {
  ApplyTwoQubitMatrix(EngineConstants<T>::CX().data(), 4, 4, GateCx, position, position2);
}

template <class T>
int CpuCoreEngine<T>::ApplyTwoQubitMatrixDouble(const std::complex<double>* data, size_t rows, size_t cols, Gates kind,
                                                size_t position, size_t position2) {
  return ApplyTwoQubitMatrix(data, rows, cols, kind, position, position2);
}

template <class T>
int CpuCoreEngine<T>::ApplyTwoQubitMatrixFloat(const std::complex<float>* data, size_t rows, size_t cols, Gates kind,
                                               size_t position, size_t position2) {
  return ApplyTwoQubitMatrix(data, rows, cols, kind, position, position2);
}

#define ZENTRIX_INSTANTIATE_TWO_QUBIT_GATES(T)                                                                 \
  template void CpuCoreEngine<T>::ApplyPairKernel(PairKernel, const ComplexMatrix<T>&, size_t, size_t);        \
  template void CpuCoreEngine<T>::ApplySwap(size_t, size_t);                                                   \
  template void CpuCoreEngine<T>::ApplyCZ(size_t, size_t);                                                     \
  template void CpuCoreEngine<T>::ApplyCX(size_t, size_t);                                                     \
  template int CpuCoreEngine<T>::ApplyTwoQubitMatrixDouble(const std::complex<double>*, size_t, size_t, Gates, \
                                                           size_t, size_t);                                    \
  template int CpuCoreEngine<T>::ApplyTwoQubitMatrixFloat(const std::complex<float>*, size_t, size_t, Gates,   \
                                                          size_t, size_t);

ZENTRIX_INSTANTIATE_TWO_QUBIT_GATES(float)
ZENTRIX_INSTANTIATE_TWO_QUBIT_GATES(double)

}  // namespace zentrix
