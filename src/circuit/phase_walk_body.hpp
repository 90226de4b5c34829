#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/gates.hpp"

namespace zentrix {

class InstructionList;
struct Instruction;

// The body of a numeric multi-controlled phase kept as what makes it: the
// Gray-code walk of cp or cu1 steps over `qubits` (the controls, then the
// target), each step turning by theta / 2^(n-1). A body of n controls holds
// about 2^(n+1) instructions, a kilobyte each; kept like this it costs a few
// bytes until something reads its instructions, and an engine can apply the
// phase without them.
struct PhaseWalkBody {
  std::vector<int64_t> qubits;
  Gates step = GateCp;  // GateCp or GateCu1
  double theta = 0;     // the phase on the states where every qubit is 1
  std::string label;
  bool double_precision = true;  // the precision the instructions' matrices take
  size_t instruction_count = 0;

  // At least two controls, distinct qubits; instruction_count is filled in.
  static std::shared_ptr<const PhaseWalkBody> Make(std::vector<int64_t> qubits, Gates step, double theta,
                                                   std::string label, bool double_precision);

  // Calls visit with each of the walk's instructions in order, exactly as the
  // circuit's gate appenders make them, each made afresh and owned by the caller.
  void ForEachInstruction(const std::function<void(std::shared_ptr<Instruction>)>& visit) const;
  // Appends the walk's instructions.
  void AppendTo(InstructionList& body) const;

  // The same walk with every qubit q replaced by qubit_map[q] (each inside the map).
  std::shared_ptr<const PhaseWalkBody> Mapped(const std::vector<int64_t>& qubit_map) const;

  bool operator==(const PhaseWalkBody&) const = default;
};

}  // namespace zentrix
