#include "transforms/circuit_inversion.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "circuit/circuit_copy.hpp"
#include "gates/gate_kinds.hpp"
#include "circuit/gate_method_frame.hpp"
#include "circuit/instruction.hpp"
#include "foundation/exceptions.hpp"
#include "transforms/multi_qubit_gate_methods.hpp"

namespace zentrix {

namespace {


// What one rule needs: the result, the operation it inverts, and the way every
// appended operation takes over that operation's condition.
class InverseWriter {
 public:
  InverseWriter(QuantumCircuit& result, const Instruction& source) : result_(result), source_(source) {}

  QuantumCircuit& result() const { return result_; }
  uint64_t qubit(size_t n) const { return static_cast<uint64_t>(source_.qubits.at(n)); }
  double angle(size_t n) const { return source_.params.at(n); }
  const std::string& label() const { return source_.label; }

  // Runs one gate-method call of the result and conditions what it appended.
  template <class Call>
  void operator()(Call&& call) const {
    call();
    result_.instruction_list.back()->condition = source_.condition;
  }

  // The operation itself, copied with everything it holds.
  void Copy() const { result_.instruction_list.push_back(std::make_shared<Instruction>(source_)); }

  // The copy with its matrix replaced by the conjugate transpose, in the precision it was given in.
  void CopyAdjoint() const {
    auto copy = std::make_shared<Instruction>(source_);
    if (source_.double_precision) {
      copy->SetMatrix(ComplexMatrixDouble(source_.matrix.adjoint()));
    } else {
      copy->SetMatrix(ComplexMatrixFloat(source_.matrix_float.adjoint()));
    }
    result_.instruction_list.push_back(std::move(copy));
  }

 private:
  QuantumCircuit& result_;
  const Instruction& source_;
};

// The gates of a kind whose inverse is a sequence, in the row's order, each
// appended as its gate method would.
void AppendInverseSequence(std::span<const SequenceStep> steps, const InverseWriter& w) {
  for (const SequenceStep& step : steps) {
    const std::array<uint64_t, 2> qubits{w.qubit(step.first),
                                         step.second == SequenceStep::kNoQubit ? 0 : w.qubit(step.second)};
    w([&] {
      if (step.form == StepForm::ControlledPhase) {
        mcp(w.result(), step.value, {static_cast<int64_t>(qubits[0])}, qubits[1], w.label());
        return;
      }
      const size_t count = step.second == SequenceStep::kNoQubit ? 1 : 2;
      const std::vector<double> values = step.has_value ? std::vector<double>{step.value} : std::vector<double>{};
      AppendGateKindGate(w.result(), step.kind, std::span(qubits.data(), count), values, w.label());
    });
  }
}

// Appends the inverse of the operation as its row of the gate table says. An
// angle -x is the stored x with its sign flipped (0.0 becomes -0.0).
void AppendInverse(const InverseWriter& w, const Instruction& operation) {
  const GateKind& row = GateKindOf(operation.opcode);
  const InverseOf& inverse = row.inverse;
  switch (inverse.rule) {
    case InverseRule::Copy:
      w.Copy();
      return;
    case InverseRule::CopyAdjoint:
      w.CopyAdjoint();
      return;
    case InverseRule::Gate: {
      const std::vector<double> values = MapValues(inverse.values, LeadingValues(operation.params, row.values));
      w([&] {
        QuantumCircuit& result = w.result();
        const uint64_t first = w.qubit(0);
        if (GateKindOf(inverse.kind).qubits == 2) {
          AppendGateKind(result, inverse.kind, {first, w.qubit(1)}, values, result.instruction_list, w.label());
        } else {
          AppendGateKind(result, inverse.kind, {first}, values, result.instruction_list, w.label());
        }
      });
      return;
    }
    default:
      AppendInverseSequence(inverse.steps, w);
      return;
  }
}

bool HasInverseRule(Gates opcode) {
  const InverseRule rule = GateKindOf(opcode).inverse.rule;
  return rule != InverseRule::None && rule != InverseRule::Unset;
}

// Parameterised operations are refused during the walk, with their own message.
bool CanBeInverted(const Instruction& instruction) {
  if (instruction.IsComposite()) return false;
  return !instruction.param_names.empty() || HasInverseRule(instruction.opcode);
}

}  // namespace

std::unique_ptr<QuantumCircuit> InvertCircuit(const QuantumCircuit& source) {
  const InstructionList& operations = source.instruction_list;
  if (!std::all_of(operations.begin(), operations.end(),
                   [](const InstructionPtr& instruction) { return CanBeInverted(*instruction); })) {
    throw RunTimeError("This circuit cannot be inverted");
  }
  std::unique_ptr<QuantumCircuit> result = CopyCircuitEmptyLike(source, "");
  for (auto it = operations.rbegin(); it != operations.rend(); ++it) {
    const Instruction& operation = **it;
    if (!operation.param_names.empty()) {
      throw RunTimeError(
          "Operation not supported for parameterized circuits. Use 'assign_parameters' and assign values to the "
          "parameters before trying this operation");
    }
    AppendInverse(InverseWriter(*result, operation), operation);
  }
  result->global_phase = -source.global_phase;
  return result;
}

}  // namespace zentrix
