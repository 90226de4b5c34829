#pragma once
#include <type_traits>

#include "foundation/matrix_types.hpp"

namespace zentrix {

// Immutable gate matrices shared by the gate appenders, the builders and the engines.
// Each exists in double precision and as a single-precision twin evaluated in float.
// Users copy them into their own storage; nobody writes to them or keeps a pointer.
// Two-qubit matrices are indexed k = b0 + 2*b1 (b0: the instruction's first qubit),
// so controlled gates, which pass the control first, act on rows and columns 1 and 3.
//
// They can be read from any translation unit that includes this header, also from
// that unit's own static initialisers: the lifetime guard below builds them before.

extern const ComplexMatrixDouble& HadamardMatrixDouble;
extern const ComplexMatrixFloat& HadamardMatrixFloat;
extern const ComplexMatrixDouble& PauliXMatrixDouble;
extern const ComplexMatrixFloat& PauliXMatrixFloat;
extern const ComplexMatrixDouble& PauliYMatrixDouble;
extern const ComplexMatrixFloat& PauliYMatrixFloat;
extern const ComplexMatrixDouble& PauliZMatrixDouble;
extern const ComplexMatrixFloat& PauliZMatrixFloat;
extern const ComplexMatrixDouble& IdentityMatrixDouble;
extern const ComplexMatrixFloat& IdentityMatrixFloat;
extern const ComplexMatrixDouble& TMatrixDouble;
extern const ComplexMatrixFloat& TMatrixFloat;
extern const ComplexMatrixDouble& TdgMatrixDouble;
extern const ComplexMatrixFloat& TdgMatrixFloat;
// Entry (1,1) is cos(pi/2) + i sin(pi/2) as computed, so its real part is not 0.
extern const ComplexMatrixDouble& SMatrixDouble;
extern const ComplexMatrixFloat& SMatrixFloat;
extern const ComplexMatrixDouble& SdgMatrixDouble;
extern const ComplexMatrixFloat& SdgMatrixFloat;
extern const ComplexMatrixDouble& SXMatrixDouble;
extern const ComplexMatrixFloat& SXMatrixFloat;
extern const ComplexMatrixDouble& SXdgMatrixDouble;
extern const ComplexMatrixFloat& SXdgMatrixFloat;
extern const ComplexMatrixDouble& ProjectorZeroMatrixDouble;
extern const ComplexMatrixFloat& ProjectorZeroMatrixFloat;
extern const ComplexMatrixDouble& ProjectorOneMatrixDouble;
extern const ComplexMatrixFloat& ProjectorOneMatrixFloat;
// 1x1 components of a fresh |0> qubit tensor: (1) for basis value 0, (0) for 1.
extern const ComplexMatrixDouble& UnitComponentMatrixDouble;
extern const ComplexMatrixFloat& UnitComponentMatrixFloat;
extern const ComplexMatrixDouble& ZeroComponentMatrixDouble;
extern const ComplexMatrixFloat& ZeroComponentMatrixFloat;

extern const ComplexMatrixDouble& CXMatrixDouble;
extern const ComplexMatrixFloat& CXMatrixFloat;
extern const ComplexMatrixDouble& CYMatrixDouble;
extern const ComplexMatrixFloat& CYMatrixFloat;
extern const ComplexMatrixDouble& CZMatrixDouble;
extern const ComplexMatrixFloat& CZMatrixFloat;
extern const ComplexMatrixDouble& CHMatrixDouble;
extern const ComplexMatrixFloat& CHMatrixFloat;
extern const ComplexMatrixDouble& CSMatrixDouble;
extern const ComplexMatrixFloat& CSMatrixFloat;
extern const ComplexMatrixDouble& CSdgMatrixDouble;
extern const ComplexMatrixFloat& CSdgMatrixFloat;
extern const ComplexMatrixDouble& CSXMatrixDouble;
extern const ComplexMatrixFloat& CSXMatrixFloat;
extern const ComplexMatrixDouble& CTMatrixDouble;
extern const ComplexMatrixFloat& CTMatrixFloat;
// Templates, not gates: a builder copies one and writes its gate-specific entries
// ((3,3) for the phase; (1,1), (1,3), (3,1), (3,3) for the controlled 2x2 gates).
// Each builder has its own template although the four rotation ones are equal.
extern const ComplexMatrixDouble& CPTemplateDouble;
extern const ComplexMatrixFloat& CPTemplateFloat;
extern const ComplexMatrixDouble& CRXTemplateDouble;
extern const ComplexMatrixFloat& CRXTemplateFloat;
extern const ComplexMatrixDouble& CRYTemplateDouble;
extern const ComplexMatrixFloat& CRYTemplateFloat;
extern const ComplexMatrixDouble& CRZTemplateDouble;
extern const ComplexMatrixFloat& CRZTemplateFloat;
extern const ComplexMatrixDouble& CUTemplateDouble;
extern const ComplexMatrixFloat& CUTemplateFloat;
extern const ComplexMatrixDouble& DCXMatrixDouble;
extern const ComplexMatrixFloat& DCXMatrixFloat;
// Without its factor 1/sqrt(2): the ecr gate method scales it.
extern const ComplexMatrixDouble& ECRMatrixDouble;
extern const ComplexMatrixFloat& ECRMatrixFloat;
extern const ComplexMatrixDouble& ISwapMatrixDouble;
extern const ComplexMatrixFloat& ISwapMatrixFloat;
extern const ComplexMatrixDouble& SwapMatrixDouble;
extern const ComplexMatrixFloat& SwapMatrixFloat;

// The twin whose elements are Real, for code templated over the precision:
// SelectPrecision<Real>(SwapMatrixDouble, SwapMatrixFloat).
template <class Real>
const ComplexMatrix<Real>& SelectPrecision(const ComplexMatrixDouble& double_twin,
                                           const ComplexMatrixFloat& float_twin) {
  if constexpr (std::is_same_v<Real, double>) {
    return double_twin;
  } else {
    return float_twin;
  }
}

namespace detail {

// Schwarz counter: every unit that includes this header holds one guard, constructed
// before anything the unit defines after the include. The first guard builds all
// constants, the last one destroyed at exit releases them.
class ConstantMatricesGuard {
 public:
  ConstantMatricesGuard();
  ~ConstantMatricesGuard();
  ConstantMatricesGuard(const ConstantMatricesGuard&) = delete;
  ConstantMatricesGuard& operator=(const ConstantMatricesGuard&) = delete;
};

}  // namespace detail

[[maybe_unused]] static const detail::ConstantMatricesGuard constant_matrices_guard;

}  // namespace zentrix
