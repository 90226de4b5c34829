// What a backend run needs of a program the tree front end has run: its
// global bit registers with their values and the bits measured into them,
// in the form today's reader hands to a run (ProgramBits).
#pragma once
#include <cstdint>
#include <vector>

#include "qasm/execution/execution_context.hpp"
#include "qasm/execution/program_executor.hpp"
#include "qasm/program_bits.hpp"
#include "qasm/program_run_outcome.hpp"

namespace zentrix::qasm_execution {

// The global bit registers of result in declaration order (not those held
// for bits of blocks), each with the value the program left in it; measuredClbits are the circuit bits whose
// values come from a run.
ProgramBits ProgramBitsOf(const ExecutionResult& result, const std::vector<int64_t>& measuredClbits);

// A program's bits kept for the runs of its circuit.
class TreeProgramOutcome final : public ProgramRunOutcome {
 public:
  explicit TreeProgramOutcome(ProgramBits bits) : bits_(std::move(bits)) {}
  ProgramBits BitsForRun() const override { return bits_; }
  ProgramOutcome LatestOutcome(const QuantumCircuit* circuit) const override;

 private:
  ProgramBits bits_;
};

}  // namespace zentrix::qasm_execution
