#include "circuit/phase_walk_body.hpp"

#include "gates/gate_kinds.hpp"
#include "circuit/gray_code_walk.hpp"
#include "circuit/instruction.hpp"

namespace zentrix {

namespace {

// One gate of the walk, as the gate appenders make it in the walk's precision.
InstructionPtr WalkGate(Gates opcode, int64_t a, int64_t b, std::vector<double> values, const std::string& label,
                        bool double_precision) {
  const GateKind& row = GateKindOf(opcode);
  auto gate = std::make_shared<Instruction>();
  if (double_precision) {
    gate->SetMatrix(BuildGateMatrix<double>(row, values));
  } else {
    gate->SetMatrix(BuildGateMatrix<float>(row, values));
  }
  gate->opcode = opcode;
  gate->qubits = {a, b};
  gate->label = label;
  gate->params = std::move(values);
  return gate;
}

}  // namespace

std::shared_ptr<const PhaseWalkBody> PhaseWalkBody::Make(std::vector<int64_t> qubits, Gates step, double theta,
                                                         std::string label, bool double_precision) {
  auto walk = std::make_shared<PhaseWalkBody>();
  walk->qubits = std::move(qubits);
  walk->step = step;
  walk->theta = theta;
  walk->label = std::move(label);
  walk->double_precision = double_precision;
  // 2^n - 1 steps; every word after the first adds one cx.
  const size_t controls = walk->qubits.size() - 1;
  walk->instruction_count = (size_t{1} << (controls + 1)) - 3;
  return walk;
}

void PhaseWalkBody::ForEachInstruction(const std::function<void(InstructionPtr)>& visit) const {
  const size_t controls = qubits.size() - 1;
  const int64_t target = qubits.back();
  const double divisor = GrayCodeStepDivisor(controls);
  WalkGrayCode(
      controls,
      [&](size_t from, size_t to) {
        visit(WalkGate(GateCx, qubits[from], qubits[to], {}, label, double_precision));
        return 0;
      },
      [&](size_t lead, bool odd_word) {
        visit(WalkGate(step, qubits[lead], target, {GrayCodeStepAngle(theta, divisor, odd_word)}, label,
                       double_precision));
        return 0;
      });
}

void PhaseWalkBody::AppendTo(InstructionList& body) const {
  InstructionList made;
  ForEachInstruction([&](InstructionPtr instruction) { made.push_back(std::move(instruction)); });
  body.splice_back(made);
}

std::shared_ptr<const PhaseWalkBody> PhaseWalkBody::Mapped(const std::vector<int64_t>& qubit_map) const {
  auto mapped = std::make_shared<PhaseWalkBody>(*this);
  for (int64_t& qubit : mapped->qubits) qubit = qubit_map[static_cast<size_t>(qubit)];
  return mapped;
}

}  // namespace zentrix
