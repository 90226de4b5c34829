#pragma once
// A composite block whose body is nothing but fixed gates on the block's two or three
// qubits (ccx, ccz, cswap, rccx, a program's own gate of such gates) acts as one
// unitary, which an engine can apply in one step instead of gate by gate. A program's
// shots meet the same few blocks again and again, so the unitaries are kept and found
// again by what the body's gates are.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "circuit/instruction.hpp"
#include "foundation/gates.hpp"
#include "foundation/matrix_types.hpp"

namespace zentrix {

class BlockUnitaryCache {
 public:
  // The block's unitary in the run's precision, bit j of its basis index the value of
  // block.qubits[j]; null when the block is not one of two or three distinct qubits whose
  // body holds only unconditioned one- and two-qubit gates on them that the executor
  // would apply by their matrices or kernels. The pointer stays valid until the next call.
  const ComplexMatrixDouble* FindDouble(const Instruction& block);
  const ComplexMatrixFloat* FindFloat(const Instruction& block);

 private:
  // One gate of a body: its kind, its qubits as indices into the block's, and the matrix
  // the executor would apply (the row's for kinds applied by a kernel).
  struct Step {
    Gates opcode = GateUnset;
    uint8_t first = 0;
    uint8_t second = 0;
    uint8_t qubit_count = 0;
    ComplexMatrixDouble matrix;
  };
  struct Entry {
    bool double_precision = true;
    size_t block_qubits = 0;
    std::vector<Step> steps;
    ComplexMatrixDouble unitary;
    ComplexMatrixFloat unitary_float;
  };
  const Entry* Find(const Instruction& block, bool doublePrecision);
  bool Matches(const Entry& entry, const Instruction& block, bool doublePrecision) const;

  // Bodies up to this many gates are kept; longer ones are multiplied out at each call.
  static constexpr size_t kMaxKeptSteps = 256;
  static constexpr size_t kMaxKeptBlocks = 16;
  std::vector<Entry> entries_;
  size_t next_replaced_ = 0;
  Entry unkept_;
};

}  // namespace zentrix
