/*
 * An instruction starts with the precision flag read from DoublePrecisionEnabled when it is
 * constructed. Each SetMatrix overload stores its matrix as authoritative, casts it to derive the
 * other precision, and sets double_precision to match.
 */
#include "circuit/instruction.hpp"

#include "foundation/run_settings.hpp"

namespace zentrix {

Instruction::Instruction() : double_precision(DoublePrecisionEnabled.load()) {}

// Narrowing rounds to nearest, widening is exact.
void Instruction::SetMatrix(const ComplexMatrixDouble& authoritative) {
  matrix = authoritative;
  matrix_float = authoritative.cast<std::complex<float>>();
  double_precision = true;
}

void Instruction::SetMatrix(const ComplexMatrixFloat& authoritative) {
  matrix_float = authoritative;
  matrix = authoritative.cast<std::complex<double>>();
  double_precision = false;
}

}  // namespace zentrix
