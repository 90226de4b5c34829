#include "qasm/execution/mid_circuit_side.hpp"

#include <algorithm>

#include "circuit/quantum_circuit.hpp"
#include "qasm/execution/circuit_side.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/qasm_common.hpp"

namespace zentrix::qasm_execution {

MidCircuitSide::MidCircuitSide(std::unique_ptr<QuantumCircuit> circuit, ShotPlace place)
    : circuit_(std::move(circuit)),
      place_(std::move(place)),
      builder_({gate_applications_, hook_, pending_}, CircuitBuilder::BudgetOwner(program_bytes_, interrupt_check_)) {}

MidCircuitSide::~MidCircuitSide() = default;

void MidCircuitSide::Attach(ExecutionOptions& options) {
  options.gate = [this](const GateApplication& application) { return ApplyGate(application); };
  options.measure = [this](std::span<const int64_t> qubits, SourceSpan span) { return Measure(qubits, span); };
  interrupt_check_ = options.interrupt_check;
  options.spend_bytes = CircuitBuilder::BudgetOwner(program_bytes_, interrupt_check_).spend_bytes;
  options.gates_left = [this] { return GatesLeft(program_bytes_); };
}

Checked<bool> MidCircuitSide::ApplyGate(const GateApplication& application) {
  Checked<ResolvedGateCall> resolved = ResolveGateCall(application);
  if (!resolved) return resolved.failure();
  ResolvedGateCall call = std::move(resolved).value();
  const uint64_t before = circuit_->instruction_list.size();
  const Checked<bool> applied = ApplyResolvedCall(*circuit_, builder_, call);
  if (!applied) return applied;
  const uint64_t appended = circuit_->instruction_list.size() - std::min(before, circuit_->instruction_list.size());
  if (!QASMCommon::SpendBudgetBytes(program_bytes_, KeptBytes(call, appended))) {
    return Fail(code::kNumberOutOfRange, application.span);
  }
  return true;
}

Checked<qasm::ClassicalValue> MidCircuitSide::Measure(std::span<const int64_t> qubits, SourceSpan span) {
  for (const int64_t qubit : qubits) {
    if (const Made measured = builder_.Measure(*circuit_, qubit, qubit, span); !measured) return measured.failure();
  }
  const std::string& bits = RunRest().bits;
  BitArray measured;
  for (const int64_t qubit : qubits) {
    const auto at = static_cast<size_t>(qubit);
    measured.bits.push_back(at < bits.size() && bits[at] == '1' ? 1 : 0);
  }
  if (measured.bits.size() == 1) return qasm::ClassicalValue::Bit(measured.bits.front() != 0);
  return qasm::ClassicalValue::BitRegister(std::move(measured));
}

const MidCircuitRunOutcome& MidCircuitSide::RunRest() {
  const uint64_t end = circuit_->instruction_list.size();
  last_ = place_.runner.RunInstructions(*circuit_, executed_, end, place_.shot, place_.settings, place_.data_file);
  executed_ = end;
  return last_;
}

}  // namespace zentrix::qasm_execution
