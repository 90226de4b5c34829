#pragma once
// A composite block whose body is nothing but fixed gates on the block's two or three
// qubits (ccx, ccz, cswap, rccx, a program's own gate of such gates) acts as one
// unitary, which an engine can apply in one step instead of gate by gate. The fixed
// gates and such blocks right after it on its qubits join that step, so a run like
// `ccx; s; ccx; z; h` costs one update. A block's global phase is a scalar on its matrix,
// so a block made from a circuit with a phase joins as well. A program's shots meet the
// same few runs again and again, so the unitaries are kept and found again by what the
// run's gates and phases are.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "circuit/instruction.hpp"
#include "circuit/instruction_list.hpp"
#include "foundation/gates.hpp"
#include "foundation/matrix_types.hpp"

namespace zentrix {

class BlockUnitaryCache {
 public:
  // The unitary of a block and the instructions after it that it takes in, in both
  // precisions, bit j of its basis index the value of block.qubits[j]. The pointers stay
  // valid until the next call.
  struct Run {
    const ComplexMatrixDouble* unitary = nullptr;
    const ComplexMatrixFloat* unitary_float = nullptr;
    // The block and the instructions taken in; 0 when `block` starts no run.
    int64_t instructions = 0;
  };

  // The run starting at `block`, which must be a block on two or three distinct qubits
  // whose body holds only unconditioned one- and two-qubit gates on them that the executor
  // would apply by their matrices or kernels. It then takes in, up to `end` and up to
  // `limit` instructions in all, each unconditioned such gate on the block's qubits and
  // each unconditioned block within them whose body is such gates.
  Run Find(InstructionList::const_iterator block, InstructionList::const_iterator end, int64_t limit,
           bool inDouble);

 private:
  // One gate of a run: its kind, its qubits as indices into the first block's, and the
  // matrix the executor would apply (the row's for kinds applied by a kernel); a gate's own
  // single-precision matrix is kept as given too, to compare with at no cost.
  struct Step {
    Gates opcode = GateUnset;
    uint8_t first = 0;
    uint8_t second = 0;
    uint8_t qubit_count = 0;
    bool reads_own_matrix = false;
    ComplexMatrixDouble matrix;
    ComplexMatrixFloat own_float;
  };
  // One instruction of a run: a block with that many body gates and its global phase, or a
  // lone gate.
  struct Piece {
    bool block = false;
    uint32_t steps = 1;
    double global_phase = 0.0;
  };
  struct Entry {
    bool double_precision = true;
    size_t block_qubits = 0;
    std::vector<Piece> pieces;
    std::vector<Step> steps;
    ComplexMatrixDouble unitary;
    ComplexMatrixFloat unitary_float;
  };
  bool Matches(const Entry& entry, InstructionList::const_iterator block, InstructionList::const_iterator end,
               int64_t limit, bool inDouble) const;
  Entry& Keep(Entry made);

  // Runs up to this many gates are kept; longer ones are multiplied out at each call.
  static constexpr size_t kMaxKeptSteps = 256;
  static constexpr size_t kMaxKeptBlocks = 16;
  std::vector<Entry> entries_;
  size_t next_replaced_ = 0;
  Entry unkept_;
};

}  // namespace zentrix
