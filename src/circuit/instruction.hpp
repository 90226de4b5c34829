#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "circuit/classical_condition.hpp"
#include "circuit/instruction_list.hpp"
#include "foundation/gates.hpp"
#include "foundation/matrix_types.hpp"

namespace zentrix {

// One operation of a circuit: a gate with its matrix, a measurement, a reset, a
// barrier, a delay, or a composite block (opcode GateComposite) whose body is
// `nested`, in the same circuit-wide bit numbering as the block (a multi-controlled
// phase's body may be kept as its walk until read, see InstructionList). An
// Instruction belongs to exactly one InstructionList; copying one copies its body.
struct Instruction {
  // Takes double_precision from DoublePrecisionEnabled.
  Instruction();

  // The gate matrix in both precisions: 2x2 or 4x4, empty when the operation has
  // none. The one supplied (double_precision) is authoritative, the other derived.
  ComplexMatrixDouble matrix;
  ComplexMatrixFloat matrix_float;
  // Circuit-wide indices; two-qubit gates keep argument order (control first).
  std::vector<int64_t> qubits;
  std::vector<int64_t> clbits;
  Gates opcode = GateUnset;
  std::string label;
  // System-clock nanoseconds around the last execution, written by the executor.
  int64_t start_time = 0;
  int64_t end_time = 0;
  std::vector<double> params;
  // Non-empty exactly when the gate is parameterised; then `params` stays empty
  // until values are assigned.
  std::vector<std::string> param_names;
  // Composite blocks built as multi-controlled gates: leading entries of `qubits` that are controls.
  int64_t control_count = 0;
  // A block the library built as the gate its label names (ccx, c3x, ...): the
  // writers may call it by that name. A block a user made is known by its body.
  bool library_block = false;
  // Composite blocks: the global phase of the circuit the block was made from,
  // applied with its body (it becomes a phase on the controls when controlled).
  double global_phase = 0.0;
  bool double_precision;
  InstructionList nested;
  // Pauli-string blocks: "I", "X", "Y" or "Z" per entry of `qubits`.
  std::vector<std::string> pauli_letters;
  ClassicalCondition condition;

  bool IsComposite() const { return opcode == GateComposite; }

  // Stores the gate matrix in the given precision, which becomes authoritative
  // (double_precision follows), and derives the other one element by element.
  void SetMatrix(const ComplexMatrixDouble& authoritative);
  void SetMatrix(const ComplexMatrixFloat& authoritative);

  // Turns a parameterised instruction whose names have all become values in
  // `params` into the numeric instruction the numeric gate method appends for
  // those values: the numeric opcode, the values that kind keeps, and its matrix
  // built in the precision DoublePrecisionEnabled chooses now (the other derived).
  // Opcodes without a numeric form, and instructions holding fewer values than
  // their kind reads, are left unchanged. Defined with the resolution table.
  void ResolveParameters();
};

}  // namespace zentrix
