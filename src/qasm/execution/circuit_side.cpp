#include "qasm/execution/circuit_side.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "circuit/quantum_circuit.hpp"
#include "circuit/registers.hpp"
#include "foundation/qasm_keyword_table.hpp"
#include "qasm/openqasm_gate_words.hpp"
#include "qasm/qasm_common.hpp"

namespace zentrix::qasm_execution {

namespace {

// Every qubit and bit a program may declare, so that any of its instructions fits.
std::unique_ptr<QuantumCircuit> WorkingCircuit() {
  std::vector<QuantumRegisterPtr> quantum{
      std::make_shared<QuantumRegister>(static_cast<int32_t>(QASMCommon::kMaxQubits), "q")};
  std::vector<ClassicalRegisterPtr> classical{
      std::make_shared<ClassicalRegister>(static_cast<int32_t>(QASMCommon::kMaxClbits), "c")};
  return std::make_unique<QuantumCircuit>(std::move(quantum), std::vector<AncillaRegisterPtr>{}, std::move(classical),
                                          "working", 0.0);
}

int32_t ModifierToken(syntax::ModifierKind kind) {
  switch (kind) {
    case syntax::ModifierKind::Ctrl: return TokenCtrl;
    case syntax::ModifierKind::Negctrl: return TokenNegctrl;
    case syntax::ModifierKind::Inv: return TokenInv;
    case syntax::ModifierKind::Pow: return TokenPow;
  }
  return TokenNone;
}

// gphase under a control is the phase gate on that control: the last control
// becomes the gate's qubit.
void PhaseOnControl(GateDefinition& record) {
  for (auto modifier = record.modifiers.rbegin(); modifier != record.modifiers.rend(); ++modifier) {
    if (modifier->kind != TokenCtrl) {
      if (modifier->kind == TokenNegctrl) return;
      continue;
    }
    if (--modifier->count == 0) record.modifiers.erase(std::next(modifier).base());
    record.kind = TokenPhase;
    record.gateName = "phase";
    return;
  }
}

}  // namespace

Checked<GateDefinition> GateRecordOf(const GateApplication& application) {
  const QASMKeyword* keyword = FindQASMKeyword(application.name, kOpenQASM3Dialect);
  const OpenQASMGateWord* word = keyword != nullptr ? FindOpenQASMGateWord(keyword->kind) : nullptr;
  // A name that is no gate at all is refused as the name a statement lacks.
  if (word == nullptr) return Fail(code::kIdentifierExpected, application.span);
  if (word->route == GateRoute::UserGate) return Fail(code::kUserGateNotFound, application.span);
  GateDefinition record;
  record.kind = keyword->kind;
  record.gateName = application.name;
  record.parameters = application.parameters;
  for (const GateApplication::Modifier& modifier : application.modifiers) {
    if (modifier.count < 0) return Fail(code::kNonNegativeIntegerExpected, application.span);
    record.modifiers.push_back({ModifierToken(modifier.kind), static_cast<uint64_t>(modifier.count)});
  }
  for (const std::vector<int64_t>& operand : application.operands) {
    record.operandSizes.push_back(static_cast<int64_t>(operand.size()));
    record.qubits.insert(record.qubits.end(), operand.begin(), operand.end());
  }
  if (word->route == GateRoute::GlobalPhase) PhaseOnControl(record);
  // Without operands gphase takes none; any other gate needs its qubits.
  if (application.operands.empty()) {
    if (word->route != GateRoute::GlobalPhase) return Fail(code::kMissingArguments, application.span);
    record.operandSizes = {0};
  }
  return record;
}

Checked<bool> ApplyRecord(QuantumCircuit& circuit, CircuitBuilder& builder, const GateApplication& application) {
  Checked<GateDefinition> record = GateRecordOf(application);
  if (!record) return record.failure();
  GateDefinition call = std::move(record).value();
  builder.ClearError();
  const bool made =
      call.kind == TokenReset ? builder.ApplyReset(circuit, call) : builder.ApplyGateModifiers(circuit, call);
  if (!made) return Fail(builder.ErrorCode() != 0 ? builder.ErrorCode() : code::kInvalidInstruction, application.span);
  return true;
}

CircuitSide::CircuitSide()
    : working_(WorkingCircuit()),
      builder_({error_code_, gate_applications_, hook_, pending_},
               {[this](uint64_t bytes) { return QASMCommon::SpendBudgetBytes(program_bytes_, bytes); },
                [this] { return QASMCommon::ProgramByteBudget() - std::min(program_bytes_, QASMCommon::ProgramByteBudget()); },
                {},
                {},
                {}}) {}

CircuitSide::~CircuitSide() = default;

void CircuitSide::Attach(ExecutionOptions& options) {
  options.gate = [this](const GateApplication& application) { return ApplyGate(application); };
  options.measure_into = [this](std::span<const int64_t> qubits, std::span<const int64_t> clbits, SourceSpan span) {
    return MeasureInto(qubits, clbits, span);
  };
}

bool CircuitSide::Make(QuantumCircuit& circuit, CircuitBuilder& builder, Operation& operation) {
  if (operation.measure) return builder.Measure(circuit, operation.call.qubits.front(), operation.measured_bit);
  if (operation.reset) return builder.ApplyReset(circuit, operation.call);
  GateDefinition call = operation.call;  // the builder rewrites what it is given
  return builder.ApplyGateModifiers(circuit, call);
}

Checked<bool> CircuitSide::ApplyGate(const GateApplication& application) {
  Checked<GateDefinition> record = GateRecordOf(application);
  if (!record) return record.failure();
  Operation operation{std::move(record).value()};
  operation.reset = operation.call.kind == TokenReset;
  error_code_ = 0;
  if (!Make(*working_, builder_, operation)) {
    return Fail(error_code_ != 0 ? error_code_ : code::kInvalidInstruction, application.span);
  }
  made_.push_back(std::move(operation));
  return true;
}

Checked<bool> CircuitSide::MeasureInto(std::span<const int64_t> qubits, std::span<const int64_t> clbits,
                                       SourceSpan span) {
  for (std::size_t k = 0; k < qubits.size(); ++k) {
    Operation operation;
    operation.measure = true;
    operation.call.qubits = {qubits[k]};
    operation.measured_bit = clbits[k];
    error_code_ = 0;
    if (!Make(*working_, builder_, operation)) return Fail(code::kInvalidInstruction, span);
    made_.push_back(std::move(operation));
  }
  return true;
}

Checked<std::unique_ptr<QuantumCircuit>> CircuitSide::TakeCircuit(const ExecutionResult& result,
                                                                 const std::string& name, double globalPhase,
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
    quantum.push_back(std::make_shared<QuantumRegister>(static_cast<int32_t>(reservedQubits), "$RESERVED"));
  }
  std::vector<ClassicalRegisterPtr> classical;
  for (const RegisterRecord& record : result.bit_registers) {
    classical.push_back(std::make_shared<ClassicalRegister>(static_cast<int32_t>(record.size), record.name));
    classical.back()->is_output = record.output;
  }
  auto circuit = std::make_unique<QuantumCircuit>(std::move(quantum), std::vector<AncillaRegisterPtr>{},
                                                  std::move(classical), name, globalPhase);
  // Made again with counters of its own: the same records pass the same bounds.
  ScratchBuilder builder;
  for (Operation& operation : made_) {
    if (!Make(*circuit, *builder, operation)) {
      return Fail(builder->ErrorCode() != 0 ? builder->ErrorCode() : code::kInvalidInstruction, SourceSpan{});
    }
  }
  return circuit;
}

}  // namespace zentrix::qasm_execution
