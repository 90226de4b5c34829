#include "transforms/controlled_circuit.hpp"

#include <algorithm>
#include <iostream>
#include <stdexcept>

#include "circuit/circuit_constructors.hpp"
#include "gates/gate_kinds.hpp"
#include "circuit/gate_method_frame.hpp"
#include "circuit/instruction.hpp"
#include "gates/two_qubit_gate_matrices.hpp"
#include "circuit/instruction_names.hpp"
#include "circuit/named_blocks.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/text_formatting.hpp"
#include "transforms/multi_controlled_rotations.hpp"
#include "transforms/multi_controlled_synthesis.hpp"
#include "transforms/multi_controlled_x_family.hpp"
#include "transforms/multi_qubit_gate_frame.hpp"
#include "transforms/three_four_control_gates.hpp"
#include "transforms/toffoli_family.hpp"

namespace zentrix {

namespace {

constexpr uint64_t kMaxControlledClbits = 1000;

bool IsControllable(const Instruction& instruction, int64_t num_controls);

// A library block's rule reads the qubits and the angle a block of its name has;
// any other block takes the controls gate by gate.
bool IsControllableBlock(const Instruction& block, int64_t num_controls) {
  if (!block.library_block) {
    return std::all_of(block.nested.begin(), block.nested.end(),
                       [&](const InstructionPtr& nested) { return IsControllable(*nested, num_controls); });
  }
  const NamedBlock* row = LibraryBlockRow(block);
  if (row == nullptr || row->control == BlockControl::Refused) return false;
  const size_t qubits = block.qubits.size();
  const bool has_angle = !block.params.empty() || !block.param_names.empty();
  return qubits >= row->min_qubits && qubits <= row->max_qubits && (has_angle || !row->needs_angle);
}

// The form of a kind under num_controls added controls, as its row says.
ControlForm FormUnder(Gates opcode, int64_t num_controls) {
  const ControlledOf& control = GateKindOf(opcode).control;
  return num_controls == 1 ? control.one : control.more;
}

// The forms over a fixed number of qubits take only that many (z under two controls).
bool FormTakesWidth(ControlForm form, size_t width) {
  switch (form) {
    case ControlForm::Ccx:
    case ControlForm::Ccz:
    case ControlForm::Cswap:
      return width == 3;
    case ControlForm::C3x:
      return width == 4;
    case ControlForm::Refused:
    case ControlForm::Unset:
      return false;
    default:
      return true;
  }
}

bool IsControllable(const Instruction& instruction, int64_t num_controls) {
  if (instruction.IsComposite()) return IsControllableBlock(instruction, num_controls);
  const size_t width = static_cast<size_t>(num_controls) + GateKindOf(instruction.opcode).qubits;
  return FormTakesWidth(FormUnder(instruction.opcode, num_controls), width);
}

[[noreturn]] void RefuseOperation(const Instruction& instruction) {
  throw RunTimeError("Gate " + GetInstructionQasmName(instruction) +
                     " is not supported at this time for this operation");
}

// A condition reads classical bits, which the controls cannot take into account:
// the first conditioned operation at any depth, else null.
const Instruction* FirstConditioned(const InstructionList& list) {
  // A body kept as its walk is the library's own gates, never conditioned.
  if (list.PendingWalk()) return nullptr;
  for (const InstructionPtr& instruction : list) {
    if (instruction->condition.is_set) return instruction.get();
    if (instruction->IsComposite()) {
      if (const Instruction* inside = FirstConditioned(instruction->nested)) return inside;
    }
  }
  return nullptr;
}

[[noreturn]] void RefuseCondition(const Instruction& instruction) {
  throw RunTimeError("Gate " + GetInstructionQasmName(instruction) +
                     " with a classical condition is not supported at this time for this operation");
}

void RequireSuccess(int32_t status) { ThrowOnStatus(status, kMultiControlError); }

// E(phase) when every control is 1: p on the single control, else a phase over them all.
void AppendControlsPhase(QuantumCircuit& circuit, int64_t num_controls, double phase, InstructionList& destination) {
  if (num_controls == 1) {
    circuit.AppendP(0, destination, "", phase);
    return;
  }
  std::vector<int64_t> controls(static_cast<size_t>(num_controls - 1));
  for (size_t k = 0; k < controls.size(); ++k) controls[k] = static_cast<int64_t>(k);
  RequireSuccess(
      DecomposeMcphase(circuit, phase, controls, static_cast<uint64_t>(num_controls - 1), destination, ""));
}

// One operation of the source, seen with its qubits moved up by the control count.
class ControlledOperation {
 public:
  ControlledOperation(int64_t num_controls, const Instruction& source, QuantumCircuit& circuit,
                      InstructionList& destination)
      : n_(num_controls), source_(source), circuit_(circuit), destination_(destination) {}

  void Append() const;

 private:
  // Source qubit k moved past the controls.
  uint64_t Shifted(size_t k) const { return static_cast<uint64_t>(source_.qubits.at(k) + n_); }
  double Angle(size_t k) const { return source_.params.at(k); }
  const std::string& Name(size_t k) const { return source_.param_names.at(k); }
  std::vector<int64_t> Controls() const;
  // Controls 0 .. n-1 followed by the first `count` source qubits moved up, ascending and distinct.
  std::vector<int64_t> ControlsWithSourceQubits(size_t count) const;

  void AppendBlock() const;
  void AppendGate() const;
  void AppendForm(ControlForm form) const;
  void AppendRzCorrection(const std::vector<int64_t>& all_controls) const;

  int64_t n_;
  const Instruction& source_;
  QuantumCircuit& circuit_;
  InstructionList& destination_;
};

std::vector<int64_t> ControlledOperation::Controls() const {
  std::vector<int64_t> controls(static_cast<size_t>(n_));
  for (size_t k = 0; k < controls.size(); ++k) controls[k] = static_cast<int64_t>(k);
  return controls;
}

std::vector<int64_t> ControlledOperation::ControlsWithSourceQubits(size_t count) const {
  std::vector<int64_t> controls = Controls();
  for (size_t k = 0; k < count; ++k) controls.push_back(static_cast<int64_t>(Shifted(k)));
  std::sort(controls.begin(), controls.end());
  controls.erase(std::unique(controls.begin(), controls.end()), controls.end());
  return controls;
}

// The multi-controlled rz is the phase form diag(1, E(theta)) = E(theta/2) rz(theta):
// the missing E(-theta/2) on the subspace where all its controls are 1 is
// appended after it, as a phase over those controls.
void ControlledOperation::AppendRzCorrection(const std::vector<int64_t>& all_controls) const {
  const std::vector<int64_t> controls(all_controls.begin(), all_controls.end() - 1);
  const uint64_t last = static_cast<uint64_t>(all_controls.back());
  if (source_.param_names.empty()) {
    RequireSuccess(DecomposeMcphase(circuit_, -Angle(0) / 2, controls, last, destination_, ""));
    return;
  }
  // Steps whose names bind to -+theta / 2^(m-1), m the number of controls corrected:
  // the walk of the phase -theta/2 over the first m-1 of them.
  const std::string divisor_count = std::to_string(all_controls.size());
  const std::string& name = Name(0);
  RequireSuccess(WalkGrayCodeWords(circuit_, controls, destination_, "", [&](uint64_t lead, bool odd_word) {
    return AppendTwoQubitPlaceholder(
        circuit_, GateMcPhaseParam, [](auto real) { return ControlledPhasePlaceholderMatrix<decltype(real)>(); }, lead,
        last, {name, divisor_count, odd_word ? "-1" : "1"}, destination_, "");
  }));
}

void ControlledOperation::Append() const {
  if (source_.IsComposite()) {
    AppendBlock();
  } else {
    AppendForm(FormUnder(source_.opcode, n_));
  }
}

void ControlledOperation::AppendBlock() const {
  const std::string name = GetInstructionQasmName(source_);
  const size_t width = source_.qubits.size();
  auto angle_or_parameter = [&](auto&& decompose, const std::vector<int64_t>& controls, uint64_t target) {
    if (!source_.params.empty()) return decompose(Angle(0), controls, target);
    return decompose(Parameter(Name(0)), controls, target);
  };
  const NamedBlock* row = LibraryBlockRow(source_);
  const BlockControl form = row != nullptr ? row->control : BlockControl::Refused;
  const bool one_control = n_ == 1;
  if (form == BlockControl::Ccx && one_control) {
    RequireSuccess(DecomposeC3x(circuit_, 0, Shifted(0), Shifted(1), Shifted(2), destination_, ""));
  } else if (form == BlockControl::C3x && one_control) {
    RequireSuccess(DecomposeC4x(circuit_, 0, Shifted(0), Shifted(1), Shifted(2), Shifted(3), destination_, ""));
  } else if (form == BlockControl::Ccx || form == BlockControl::C3x || form == BlockControl::Mcx) {
    RequireSuccess(
        AppendMultiControlledX(circuit_, ControlsWithSourceQubits(width - 1), Shifted(width - 1), destination_, ""));
  } else if (form == BlockControl::Mcphase || form == BlockControl::Mcrx || form == BlockControl::Mcry ||
             form == BlockControl::Mcrz) {
    const std::vector<int64_t> controls = ControlsWithSourceQubits(width - 1);
    const uint64_t target = Shifted(width - 1);
    angle_or_parameter(
        [&](const auto& angle, const std::vector<int64_t>& c, uint64_t t) {
          switch (form) {
            case BlockControl::Mcphase:
              return DecomposeMcphase(circuit_, angle, c, t, destination_, "");
            case BlockControl::Mcrx:
              return DecomposeMcrx(circuit_, angle, c, t, destination_, "");
            case BlockControl::Mcry:
              return DecomposeMcry(circuit_, angle, c, t, destination_, "");
            default:
              return DecomposeMcrz(circuit_, angle, c, t, destination_, "");
          }
        },
        controls, target);
  } else {
    // Any other block: the same block with n more controls, its body translated
    // into the new body.
    std::vector<int64_t> qubits = Controls();
    for (size_t k = 0; k < width; ++k) qubits.push_back(static_cast<int64_t>(Shifted(k)));
    InstructionPtr block =
        MakeCompositeBlock(circuit_, source_.label + "_" + std::to_string(n_), "", qubits, n_ + source_.control_count);
    block->params = source_.params;
    block->param_names = source_.param_names;
    // The block's phase is a phase on the controls once they decide whether the body runs.
    if (source_.global_phase != 0.0) AppendControlsPhase(circuit_, n_, source_.global_phase, block->nested);
    BuildMultiControlledGate(n_, source_.nested, circuit_, block->nested);
    destination_.push_back(std::move(block));
  }
}

// The row's controlled kind on (control 0, the source qubit), with its values or names.
void ControlledOperation::AppendGate() const {
  const GateKind& row = GateKindOf(source_.opcode);
  const ControlledOf& control = row.control;
  const uint64_t target = Shifted(0);
  if (row.numeric != GateUnset) {
    AppendGateKindPlaceholder(circuit_, control.kind, {0, target},
                              MapNames(control.values, LeadingValues(source_.param_names, row.values)), destination_,
                              "");
  } else {
    AppendGateKind(circuit_, control.kind, {0, target},
                   MapValues(control.values, LeadingValues(source_.params, row.values)), destination_, "");
  }
}

// The form's gates: the new controls first, then the source's qubits moved up;
// a synthesis controls the last of them by all the others.
void ControlledOperation::AppendForm(ControlForm form) const {
  QuantumCircuit& c = circuit_;
  InstructionList& d = destination_;
  const size_t width = source_.qubits.size();
  std::vector<uint64_t> all;
  for (int64_t k = 0; k < n_; ++k) all.push_back(static_cast<uint64_t>(k));
  for (size_t k = 0; k < width; ++k) all.push_back(Shifted(k));
  if (!FormTakesWidth(form, all.size())) RefuseOperation(source_);
  const bool named = GateKindOf(source_.opcode).numeric != GateUnset;
  auto synthesise = [&](auto&& decompose) {
    const std::vector<int64_t> controls = ControlsWithSourceQubits(width - 1);
    const uint64_t target = Shifted(width - 1);
    if (named) {
      decompose(c, Parameter(Name(0)), controls, target, d, "");
    } else {
      decompose(c, Angle(0), controls, target, d, "");
    }
  };
  switch (form) {
    case ControlForm::Nothing:
      return;
    case ControlForm::Gate:
      AppendGate();
      return;
    case ControlForm::Ccx:
      RequireSuccess(DecomposeCcx(c, all[0], all[1], all[2], d, ""));
      return;
    case ControlForm::Ccz:
      RequireSuccess(DecomposeCcz(c, all[0], all[1], all[2], d, ""));
      return;
    case ControlForm::Cswap:
      RequireSuccess(DecomposeCswap(c, all[0], all[1], all[2], d, ""));
      return;
    case ControlForm::C3x:
      RequireSuccess(DecomposeC3x(c, all[0], all[1], all[2], all[3], d, ""));
      return;
    case ControlForm::Mcx:
      RequireSuccess(AppendMultiControlledX(c, ControlsWithSourceQubits(width - 1), Shifted(width - 1), d, ""));
      return;
    case ControlForm::Mcphase:
      synthesise([](auto&&... a) { return DecomposeMcphase(a...); });
      return;
    case ControlForm::Mcrx:
      synthesise([](auto&&... a) { return DecomposeMcrx(a...); });
      return;
    case ControlForm::Mcry:
      synthesise([](auto&&... a) { return DecomposeMcry(a...); });
      return;
    case ControlForm::Mcrz:
      synthesise([](auto&&... a) { return DecomposeMcrz(a...); });
      AppendRzCorrection(ControlsWithSourceQubits(width - 1));
      return;
    default:
      RefuseOperation(source_);
  }
}

// The characters of ctrl_state from the last to the first: the k-th belongs to
// control k, which an X gate turns into a control firing on 0 when it is '1'.
void AppendControlStateGates(QuantumCircuit& result, const std::string& ctrl_state) {
  for (size_t k = 0; k < ctrl_state.size(); ++k) {
    const char state = ctrl_state[ctrl_state.size() - 1 - k];
    std::cout << state << ' ';
    if (state == '1') result.x(static_cast<uint64_t>(k), "");
  }
  std::cout.flush();
}

std::unique_ptr<QuantumCircuit> MakeControlledResult(const QuantumCircuit& source, int64_t num_controls,
                                                     const std::string& name) {
  const int64_t width = num_controls + source.total_qubits;
  RequireCircuitQubitCount(static_cast<uint64_t>(width));
  if (source.num_clbits > kMaxControlledClbits) {
    throw std::range_error("Invalid number of classical bits passed.");
  }
  if (source.num_clbits == 0) return MakeCircuitFromQubitCount(static_cast<uint64_t>(width), name, 0.0);
  return MakeCircuitFromCounts(static_cast<uint64_t>(width), source.num_clbits, name, 0.0);
}

}  // namespace

void BuildMultiControlledGate(int64_t num_controls, const InstructionList& source, QuantumCircuit& circuit,
                              InstructionList& destination) {
  for (const InstructionPtr& instruction : source) {
    ControlledOperation(num_controls, *instruction, circuit, destination).Append();
  }
}

std::unique_ptr<QuantumCircuit> ControlCircuit(const QuantumCircuit& source, int32_t num_ctrl_qubits,
                                               const std::string& label, const std::string& ctrl_state) {
  if (num_ctrl_qubits < 1) throw RunTimeError("Atleast one control qubit is expected.");
  const int64_t n = num_ctrl_qubits;
  if (!ctrl_state.empty()) {
    if (ctrl_state.size() != static_cast<size_t>(n)) {
      throw RunTimeError("Number of control qubits should match the length of control state string");
    }
    if (ctrl_state.find_first_not_of("01") != std::string::npos) {
      throw RunTimeError("Control state string has illegal characters.");
    }
  }
  for (const InstructionPtr& instruction : source.instruction_list) {
    if (instruction->condition.is_set) RefuseCondition(*instruction);
    if (const Instruction* conditioned = FirstConditioned(instruction->nested)) RefuseCondition(*conditioned);
    if (!IsControllable(*instruction, n)) RefuseOperation(*instruction);
  }
  const std::string name = label.empty() ? "circuit_" + std::to_string(CircuitNameCounter.fetch_add(1)) : label;
  std::unique_ptr<QuantumCircuit> result = MakeControlledResult(source, n, name);
  result->num_ctrl_qubits = n;

  AppendControlStateGates(*result, ctrl_state);
  if (source.global_phase != 0.0) AppendControlsPhase(*result, n, source.global_phase, result->instruction_list);
  BuildMultiControlledGate(n, source.instruction_list, *result, result->instruction_list);
  AppendControlStateGates(*result, ctrl_state);
  return result;
}

}  // namespace zentrix
