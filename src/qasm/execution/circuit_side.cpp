#include "qasm/execution/circuit_side.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"
#include "circuit/registers.hpp"
#include "qasm/execution/gate_modifiers.hpp"
#include "qasm/gate_vocabulary.hpp"
#include "qasm/qasm_common.hpp"
#include "qasm/qasm_interrupt.hpp"

namespace zentrix::qasm_execution {

namespace {

// Every qubit and bit a program may declare, so that any of its instructions fits.
std::unique_ptr<QuantumCircuit> WorkingCircuit(double starting_phase) {
  std::vector<QuantumRegisterPtr> quantum{
      std::make_shared<QuantumRegister>(static_cast<int32_t>(QASMCommon::kMaxQubits), QASMCommon::kReaderQubitsName)};
  std::vector<ClassicalRegisterPtr> classical{
      std::make_shared<ClassicalRegister>(static_cast<int32_t>(QASMCommon::kMaxClbits), QASMCommon::kReaderBitsName)};
  return std::make_unique<QuantumCircuit>(std::move(quantum), std::vector<AncillaRegisterPtr>{}, std::move(classical),
                                          "working", starting_phase);
}

// gphase under a control is the phase gate on that control: the last control
// becomes the gate's qubit.
void PhaseOnControl(ResolvedGateCall& call) {
  for (auto modifier = call.modifiers.rbegin(); modifier != call.modifiers.rend(); ++modifier) {
    if (modifier->kind != syntax::ModifierKind::Ctrl) {
      if (modifier->kind == syntax::ModifierKind::Negctrl) return;
      continue;
    }
    if (--modifier->count == 0) call.modifiers.erase(std::next(modifier).base());
    call.word = FindGateWord("phase");
    return;
  }
}

}  // namespace

// What a kept operation holds beyond the working circuit's instructions, which
// the builder has paid: its record (twice over while the list grows) with its
// lists, and the instructions made again on the program's circuit at its end.
uint64_t KeptBytes(const ResolvedGateCall& call, uint64_t appended, uint64_t builder_spent) {
  const uint64_t lists = sizeof(int64_t) * (call.qubits.size() + call.operand_sizes.size()) +
                         sizeof(double) * call.parameters.size() + sizeof(WrittenModifier) * call.modifiers.size();
  const uint64_t instructions = appended * QASMCommon::kInstructionBytes;
  return 2 * sizeof(ResolvedGateCall) + lists + (instructions - std::min(instructions, builder_spent));
}

Diagnostic BeyondBudget(uint64_t spent, uint64_t kept, SourceSpan span) {
  return Diagnostic{code::kInsufficientMemory, span, {}, BudgetReachedText(SaturatingSum(spent, kept))};
}

std::optional<Diagnostic> GatesPastBudget(uint64_t spent, uint64_t gates, SourceSpan span) {
  static const uint64_t kLeastGateBytes = [] {
    ResolvedGateCall least;
    least.qubits = {0};
    least.operand_sizes = {1};
    const uint64_t made = QASMCommon::kInstructionBytes + QASMCommon::kOperandBytes;
    return made + KeptBytes(least, 1, made);
  }();
  const uint64_t budget = QASMCommon::ProgramByteBudget();
  if (gates <= (budget - std::min(spent, budget)) / kLeastGateBytes) return std::nullopt;
  return BeyondBudget(spent, SaturatingProduct(gates, kLeastGateBytes), span);
}

Checked<ResolvedGateCall> ResolveGateCall(const GateApplication& application) {
  const GateWord* word = FindGateWord(application.name);
  // A name that is no gate at all is refused as the name a statement lacks.
  if (word == nullptr) return Fail(code::kIdentifierExpected, application.span);
  if (word->route == GateRoute::UserGate) return Fail(code::kUserGateNotFound, application.span);
  ResolvedGateCall call;
  call.word = word;
  call.span = application.span;
  call.parameters = application.parameters;
  for (const WrittenModifier& modifier : application.modifiers) {
    if (modifier.count < 0) return Fail(code::kNonNegativeIntegerExpected, application.span);
  }
  call.modifiers = application.modifiers;
  size_t qubits = 0;
  for (const std::vector<int64_t>& operand : application.operands) qubits += operand.size();
  call.operand_sizes.reserve(application.operands.size());
  call.qubits.reserve(qubits);
  for (const std::vector<int64_t>& operand : application.operands) {
    call.operand_sizes.push_back(static_cast<int64_t>(operand.size()));
    call.qubits.insert(call.qubits.end(), operand.begin(), operand.end());
  }
  if (word->route == GateRoute::GlobalPhase) PhaseOnControl(call);
  // Without operands gphase takes none; any other gate needs its qubits.
  if (application.operands.empty()) {
    if (word->route != GateRoute::GlobalPhase) return Fail(code::kMissingArguments, application.span);
    call.operand_sizes = {0};
  }
  return call;
}

Checked<bool> ApplyGateCall(QuantumCircuit& circuit, CircuitBuilder& builder, const GateApplication& application) {
  Checked<ResolvedGateCall> resolved = ResolveGateCall(application);
  if (!resolved) return resolved.failure();
  ResolvedGateCall call = std::move(resolved).value();
  return ApplyResolvedCall(circuit, builder, call);
}

Checked<bool> ApplyResolvedCall(QuantumCircuit& circuit, CircuitBuilder& builder, ResolvedGateCall& call) {
  return call.word->route == GateRoute::Reset ? builder.ApplyReset(circuit, call)
                                              : builder.ApplyGateModifiers(circuit, call);
}

CircuitSide::CircuitSide(double starting_phase)
    : starting_phase_(starting_phase),
      working_(WorkingCircuit(starting_phase)),
      builder_({gate_applications_, hook_, pending_}, CircuitBuilder::BudgetOwner(program_bytes_, interrupt_check_)) {}

CircuitSide::~CircuitSide() = default;

void CircuitSide::Attach(ExecutionOptions& options) {
  options.gate = [this](const GateApplication& application) { return ApplyGate(application); };
  interrupt_check_ = options.interrupt_check;
  options.spend_bytes = CircuitBuilder::BudgetOwner(program_bytes_, interrupt_check_).spend_bytes;
  options.refuse_gates = [this](uint64_t gates, SourceSpan span) {
    return GatesPastBudget(program_bytes_, gates, span);
  };
  options.spent_bytes = [this] { return program_bytes_; };
  options.measure_into = [this](std::span<const int64_t> qubits, std::span<const int64_t> clbits, SourceSpan span) {
    return MeasureInto(qubits, clbits, span);
  };
}

Made CircuitSide::Make(QuantumCircuit& circuit, CircuitBuilder& builder, Operation& operation) {
  if (operation.measure) {
    return builder.Measure(circuit, operation.call.qubits.front(), operation.measured_bit, operation.call.span);
  }
  if (operation.reset) return builder.ApplyReset(circuit, operation.call);
  // The builder rewrites only a call with modifiers: the kept call is copied for those alone.
  if (operation.call.modifiers.empty()) return builder.DispatchGuarded(circuit, operation.call);
  ResolvedGateCall call = operation.call;
  return builder.ApplyGateModifiers(circuit, call);
}

Checked<bool> CircuitSide::ApplyGate(const GateApplication& application) {
  Checked<ResolvedGateCall> call = ResolveGateCall(application);
  if (!call) return call.failure();
  Operation operation{std::move(call).value()};
  operation.reset = operation.call.word->route == GateRoute::Reset;
  return MakeAndKeep(std::move(operation), 0, application.span);
}

Checked<bool> CircuitSide::MakeAndKeep(Operation operation, int32_t refusal, SourceSpan span) {
  const uint64_t before = working_->instruction_list.size();
  const uint64_t bytesBefore = program_bytes_;
  const Made made = Make(*working_, builder_, operation);
  NoteAppended(before);
  if (!made) return refusal != 0 ? Fail(refusal, span) : made.failure();
  const uint64_t appended = working_->instruction_list.size() - std::min(before, working_->instruction_list.size());
  const uint64_t kept = KeptBytes(operation.call, appended, program_bytes_ - bytesBefore);
  if (!QASMCommon::SpendBudgetBytes(program_bytes_, kept)) return BeyondBudget(program_bytes_, kept, span);
  made_.push_back(std::move(operation));
  return true;
}

Checked<bool> CircuitSide::MeasureInto(std::span<const int64_t> qubits, std::span<const int64_t> clbits,
                                       SourceSpan span) {
  for (std::size_t k = 0; k < qubits.size(); ++k) {
    Operation operation;
    operation.measure = true;
    operation.call.qubits = {qubits[k]};
    operation.call.span = span;
    operation.measured_bit = clbits[k];
    const Checked<bool> kept = MakeAndKeep(std::move(operation), code::kInvalidInstruction, span);
    if (!kept) return kept;
  }
  return true;
}

// The working circuit's instructions are those the records would make again
// (the same builder, the same precision), so where every qubit and bit they
// name is one of the program's, they move over instead of being made twice;
// the qubits they mark as used and the phase of gphase come with them. That
// phase was summed onto the program's starting phase, in order, as a remake
// sums it. A block body still kept as its walk stays so: its block's own
// qubits are checked.
void CircuitSide::NoteAppended(uint64_t before) {
  const InstructionList& list = working_->instruction_list;
  const uint64_t appended = list.size() - std::min<uint64_t>(before, list.size());
  auto instruction = list.rbegin();
  for (uint64_t k = 0; k < appended; ++k, ++instruction) {
    for (const int64_t q : (*instruction)->qubits) named_qubits_.Add(q);
    for (const int64_t c : (*instruction)->clbits) named_clbits_.Add(c);
    if (!(*instruction)->nested.empty() || (*instruction)->nested.PendingWalk() != nullptr) holds_nested_ = true;
  }
}

bool CircuitSide::MoveWorkingInstructions(QuantumCircuit& circuit) {
  if (!(circuit.global_phase == starting_phase_)) return false;
  // Flat instructions were measured as they were made: no walk over a long program again.
  if (!holds_nested_ && (!named_qubits_.Within(circuit.total_qubits) ||
                         !named_clbits_.Within(static_cast<int64_t>(circuit.num_clbits)))) {
    return false;
  }
  const auto qubitFits = [&](int64_t q) { return q >= 0 && q < circuit.total_qubits; };
  const auto clbitFits = [&](int64_t c) { return c >= 0 && static_cast<uint64_t>(c) < circuit.num_clbits; };
  const auto listFits = [&](const auto& self, const InstructionList& list) -> bool {
    return std::ranges::all_of(list, [&](const InstructionPtr& instruction) {
      return std::ranges::all_of(instruction->qubits, qubitFits) &&
             std::ranges::all_of(instruction->clbits, clbitFits) &&
             (instruction->nested.PendingWalk() != nullptr || self(self, instruction->nested));
    });
  };
  if (holds_nested_ && !listFits(listFits, working_->instruction_list)) return false;
  circuit.instruction_list.splice_back(working_->instruction_list);
  circuit.global_phase = working_->global_phase;
  const size_t marked = std::min(circuit.qubit_used.size(), working_->qubit_used.size());
  std::copy_n(working_->qubit_used.begin(), marked, circuit.qubit_used.begin());
  made_.clear();
  return true;
}

Checked<std::unique_ptr<QuantumCircuit>> CircuitSide::TakeCircuit(const ExecutionResult& result,
                                                                 const std::string& name,
                                                                 int64_t reservedQubits) {
  std::vector<QuantumRegisterPtr> quantum;
  int64_t declared = 0;
  for (const RegisterRecord& record : result.qubitRegisters) {
    quantum.push_back(std::make_shared<QuantumRegister>(static_cast<int32_t>(record.size), record.name));
    declared += record.size;
  }
  // Without a declared qubit (no register, or only empty ones) the circuit takes the reserved register.
  if (declared == 0) {
    if (result.qubit_count > reservedQubits) return Fail(code::kPhysicalQubitError, SourceSpan{});
    quantum.push_back(
        std::make_shared<QuantumRegister>(static_cast<int32_t>(reservedQubits), QASMCommon::kReservedQubitsName));
  }
  std::vector<ClassicalRegisterPtr> classical;
  for (const RegisterRecord& record : result.bit_registers) {
    classical.push_back(std::make_shared<ClassicalRegister>(static_cast<int32_t>(record.size), record.name));
    classical.back()->is_output = record.output;
  }
  auto circuit = std::make_unique<QuantumCircuit>(std::move(quantum), std::vector<AncillaRegisterPtr>{},
                                                  std::move(classical), name, starting_phase_);
  if (MoveWorkingInstructions(*circuit)) return circuit;
  // Made again with counters of its own: the same records pass the same bounds.
  ScratchBuilder builder;
  // A refusal here names no statement: the program's registers, not a statement, refuse it.
  for (Operation& operation : made_) {
    if (const Made made = Make(*circuit, *builder, operation); !made) return Fail(made.failure().code, SourceSpan{});
  }
  return circuit;
}

}  // namespace zentrix::qasm_execution
