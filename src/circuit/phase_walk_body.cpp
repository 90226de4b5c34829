/*
 * Expands a compact multi-controlled gate body into its instructions only on demand. Make and Then
 * build immutable bodies piece by piece, adding each piece's instruction count as they go, so
 * ForEachInstruction can check the budget before any instruction is made. ForEachInstruction emits
 * a target piece as one gate and drives WalkGrayCode for a walk piece, turning its transition
 * callback into cx gates and its step callback into controlled gates. AppendTo gathers everything
 * and splices it in at once; Mapped renumbers qubits in a copy.
 */
#include "circuit/phase_walk_body.hpp"

#include "circuit/gray_code_walk.hpp"
#include "circuit/instruction.hpp"
#include "foundation/instruction_budget.hpp"
#include "gates/gate_kinds.hpp"

namespace zentrix {

namespace {

// One gate of the body, as the gate appenders make it in the body's precision.
InstructionPtr BodyGate(Gates opcode, std::vector<int64_t> qubits, std::vector<double> values,
                        const std::string& label, bool double_precision) {
  // The matrix is built from the gate table row and values in the body's precision, and the same
  // values are then kept as the instruction's params.
  const GateKind& row = GateKindOf(opcode);
  auto gate = std::make_shared<Instruction>();
  if (double_precision) {
    gate->SetMatrix(BuildGateMatrix<double>(row, values));
  } else {
    gate->SetMatrix(BuildGateMatrix<float>(row, values));
  }
  gate->opcode = opcode;
  gate->qubits = std::move(qubits);
  gate->label = label;
  gate->params = std::move(values);
  return gate;
}

// 2^n - 1 steps; every word after the first adds one cx.
size_t PieceInstructionCount(const PhaseWalkBody::Piece& piece, size_t controls) {
  // Steps plus cx gates: (2^n - 1) + (2^n - 2) = 2^(n+1) - 3, so two controls give 3 + 2 = 5
  // instructions and three give 13; a target piece is one instruction.
  return piece.walk ? (size_t{1} << (controls + 1)) - 3 : 1;
}

// A step's values: the walk's angle on the word, and for cu the adjoint on even
// words, so that its values describe its matrix.
std::vector<double> StepValues(const PhaseWalkBody::Piece& walk, double divisor, bool odd_word) {
  const double alpha = GrayCodeStepAngle(walk.theta, divisor, odd_word);
  if (walk.opcode != GateCu) return {alpha};
  // The cu step's first value is always the odd-word angle; an even word does not use its own
  // angle directly, but maps the whole list through ValueMap::UAdjoint.
  const std::vector<double> step = {GrayCodeStepAngle(walk.theta, divisor, true), walk.values.at(0),
                                    walk.values.at(1), walk.values.at(2)};
  return odd_word ? step : MapValues(ValueMap::UAdjoint, step);
}

}  // namespace

PhaseWalkBody::Piece PhaseWalkBody::Piece::Walk(Gates step, double theta, std::vector<double> values) {
  return Piece{step, true, theta, std::move(values)};
}

PhaseWalkBody::Piece PhaseWalkBody::Piece::OnTarget(Gates opcode, std::vector<double> values) {
  return Piece{opcode, false, 0.0, std::move(values)};
}

std::shared_ptr<const PhaseWalkBody> PhaseWalkBody::Make(std::vector<int64_t> qubits, Piece first, std::string label,
                                                         bool double_precision) {
  auto body = std::make_shared<PhaseWalkBody>();
  body->qubits = std::move(qubits);
  body->label = std::move(label);
  body->double_precision = double_precision;
  // ControlCount reads body->qubits, so the qubits must be assigned before the count is computed.
  body->instruction_count = PieceInstructionCount(first, body->ControlCount());
  body->pieces.push_back(std::move(first));
  return body;
}

std::shared_ptr<const PhaseWalkBody> PhaseWalkBody::Then(Piece piece) const {
  // Copies this body and extends the copy; the original, held as const by others, is never
  // changed.
  auto body = std::make_shared<PhaseWalkBody>(*this);
  body->instruction_count += PieceInstructionCount(piece, ControlCount());
  body->pieces.push_back(std::move(piece));
  return body;
}

InstructionPtr PhaseWalkBody::TargetGate(const Piece& piece) const {
  return BodyGate(piece.opcode, {Target()}, piece.values, label, double_precision);
}

void PhaseWalkBody::ForEachInstruction(const std::function<void(InstructionPtr)>& visit) const {
  // The check uses the total precomputed by Make and Then, so an oversized body is refused before
  // a single instruction is built.
  RequireInstructionBudget(instruction_count, 2);
  // The divisor depends only on the control count, so it is computed once and shared by every walk
  // piece.
  const double divisor = GrayCodeStepDivisor(ControlCount());
  for (const Piece& piece : pieces) {
    if (!piece.walk) {
      visit(TargetGate(piece));
      continue;
    }
    WalkGrayCode(
        ControlCount(),
        [&](size_t from, size_t to) {
          // from and to are positions in qubits, i.e. indices among the controls, not circuit
          // qubit numbers.
          visit(BodyGate(GateCx, {qubits[from], qubits[to]}, {}, label, double_precision));
          return 0;
        },
        [&](size_t lead, bool odd_word) {
          visit(BodyGate(piece.opcode, {qubits[lead], Target()}, StepValues(piece, divisor, odd_word), label,
                         double_precision));
          return 0;
        });
  }
}

void PhaseWalkBody::AppendTo(InstructionList& body) const {
  InstructionList made;
  // Instructions go into a local list first, so if ForEachInstruction throws, body is left
  // untouched.
  ForEachInstruction([&](InstructionPtr instruction) { made.push_back(std::move(instruction)); });
  body.splice_back(made);
}

std::shared_ptr<const PhaseWalkBody> PhaseWalkBody::Mapped(const std::vector<int64_t>& qubit_map) const {
  auto mapped = std::make_shared<PhaseWalkBody>(*this);
  // Indexing is unchecked: every qubit must be below qubit_map.size().
  for (int64_t& qubit : mapped->qubits) qubit = qubit_map[static_cast<size_t>(qubit)];
  return mapped;
}

}  // namespace zentrix
