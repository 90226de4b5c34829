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

// The body of a gate controlled by several qubits kept as what makes it: gates
// on the target alone and Gray-code walks from the controls to the target, in
// order (h, the cu1 walk of pi, h for the controlled x). A walk of n controls
// holds about 2^(n+1) instructions, a kilobyte each; kept like this the body
// costs a few bytes until something reads its instructions, and an engine can
// apply each walk as the one gate it controls.
struct PhaseWalkBody {
  // A gate of the table on the target (walk false), with `values`; or the walk
  // of `opcode` steps (GateCp, GateCu1 or GateCu) whose odd-word step turns by
  // theta / 2^(n-1), a cu step taking phi, lambda and gamma from `values`.
  struct Piece {
    Gates opcode = GateCp;
    bool walk = true;
    double theta = 0;
    std::vector<double> values;

    static Piece Walk(Gates step, double theta, std::vector<double> values = {});
    static Piece OnTarget(Gates opcode, std::vector<double> values = {});
    bool operator==(const Piece&) const = default;
  };

  std::vector<int64_t> qubits;  // the controls, then the target
  std::vector<Piece> pieces;
  std::string label;
  bool double_precision = true;  // the precision the instructions' matrices take
  size_t instruction_count = 0;

  // At least two controls, distinct qubits; instruction_count is filled in.
  static std::shared_ptr<const PhaseWalkBody> Make(std::vector<int64_t> qubits, Piece first, std::string label,
                                                   bool double_precision);
  // This body with `piece` after its own pieces.
  std::shared_ptr<const PhaseWalkBody> Then(Piece piece) const;

  size_t ControlCount() const { return qubits.size() - 1; }
  int64_t Target() const { return qubits.back(); }
  // The one-qubit gate a piece on the target makes, as the gate appenders make it.
  std::shared_ptr<Instruction> TargetGate(const Piece& piece) const;

  // Calls visit with each instruction in order, exactly as the circuit's gate
  // appenders make them, each made afresh and owned by the caller. Instructions
  // past the instruction budget are refused before the first is made
  // (InstructionBudgetError).
  void ForEachInstruction(const std::function<void(std::shared_ptr<Instruction>)>& visit) const;
  // Appends the body's instructions, within the same budget.
  void AppendTo(InstructionList& body) const;

  // The same body with every qubit q replaced by qubit_map[q] (each inside the map).
  std::shared_ptr<const PhaseWalkBody> Mapped(const std::vector<int64_t>& qubit_map) const;

  bool operator==(const PhaseWalkBody&) const = default;
};

}  // namespace zentrix
