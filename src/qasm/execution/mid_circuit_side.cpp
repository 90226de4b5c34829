/*
 * Builds one shot's circuit while the program runs and answers measurements at once. Attach routes
 * the executor's gate, measure and budget hooks to this object. ApplyGate resolves each gate and
 * appends it through the CircuitBuilder. Measure appends measurements, then RunRest has the runner
 * execute only the instructions appended since its previous run, and the bits are read back. The
 * byte budget and application count are shared with the builder, and instructions reused from the
 * cache are charged as if made. With a cache, BeginShot here and EndShot in TakeCircuit bracket
 * the shot, and TakeCircuit, which moves the circuit out, comes last.
 */
#include "qasm/execution/mid_circuit_side.hpp"

#include <algorithm>

#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"
#include "qasm/execution/circuit_side.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/qasm_common.hpp"
#include "qasm/qasm_interrupt.hpp"

namespace zentrix::qasm_execution {

// builder_ is declared after the counters, hook and pending list it is handed, so those members
// exist before it is built.
MidCircuitSide::MidCircuitSide(std::unique_ptr<QuantumCircuit> circuit, ShotPlace place)
    : circuit_(std::move(circuit)),
      place_(std::move(place)),
      builder_({gate_applications_, hook_, pending_}, CircuitBuilder::BudgetOwner(program_bytes_, interrupt_check_)) {
  if (place_.cache != nullptr) place_.cache->BeginShot();
  // Each bit is pending at most once: the list is sized once, not grown bit by bit.
  pending_.reserve(circuit_->num_clbits);
}

MidCircuitSide::~MidCircuitSide() = default;

void MidCircuitSide::Attach(ExecutionOptions& options) {
  // Both lambdas capture this, which is why the side must outlive every run that uses these
  // options.
  options.gate = [this](const GateApplication& application) { return ApplyGate(application); };
  options.measure = [this](std::span<const int64_t> qubits, SourceSpan span) { return Measure(qubits, span); };
  interrupt_check_ = options.interrupt_check;
  options.spend_bytes = CircuitBuilder::BudgetOwner(program_bytes_, interrupt_check_).spend_bytes;
  options.refuse_gates = [this](uint64_t gates, SourceSpan span) {
    return GatesPastBudget(program_bytes_, gates, span);
  };
  options.spent_bytes = [this] { return program_bytes_; };
}

Checked<bool> MidCircuitSide::ApplyGate(const GateApplication& application) {
  const bool inDouble = DoublePrecisionEnabled.load();
  // The cache key carries the precision flag, so instructions made in one precision are not reused
  // in the other.
  if (place_.cache != nullptr && TakeMade({&application, 0, inDouble})) return true;
  Checked<ResolvedGateCall> resolved = ResolveGateCall(application);
  if (!resolved) return resolved.failure();
  ResolvedGateCall call = std::move(resolved).value();
  const uint64_t before = circuit_->instruction_list.size();
  const uint64_t bytesBefore = program_bytes_;
  const uint64_t applicationsBefore = gate_applications_;
  const double phaseBefore = circuit_->global_phase;
  const Checked<bool> applied = ApplyResolvedCall(*circuit_, builder_, call);
  if (!applied) return applied;
  // If the list is shorter than before, the min keeps appended at 0 rather than wrapping around.
  const uint64_t appended = circuit_->instruction_list.size() - std::min(before, circuit_->instruction_list.size());
  const uint64_t kept = KeptBytes(call, appended, program_bytes_ - bytesBefore);
  if (!QASMCommon::SpendBudgetBytes(program_bytes_, kept)) return BeyondBudget(program_bytes_, kept, application.span);
  // A call that moves the circuit's phase does more than append: it is made every time.
  if (place_.cache != nullptr && circuit_->global_phase == phaseBefore) {
    CallInstructionCache::MadeCall made = CallInstructionCache::MadeCall::Gate(application, inDouble);
    made.bytes = program_bytes_ - bytesBefore;
    made.applications = gate_applications_ - applicationsBefore;
    place_.cache->Note(std::move(made), appended);
  }
  return true;
}

bool MidCircuitSide::TakeMade(const CallInstructionCache::Call& call) {
  InstructionList& list = circuit_->instruction_list;
  // The callback vets the reuse against the bounds; a negative result means nothing was taken and
  // the gate is made normally.
  const int64_t taken = place_.cache->Take(call, list, [&](const CallInstructionCache::MadeCall& made) {
    // The min stops the subtraction from wrapping once the count has reached the maximum.
    const uint64_t countLeft =
        QASMCommon::kMaxProgramElements - std::min(gate_applications_, QASMCommon::kMaxProgramElements);
    if (made.applications > countLeft) return false;
    uint64_t spent = program_bytes_;
    if (!QASMCommon::SpendBudgetBytes(spent, made.bytes)) return false;
    // Making them would have asked the interrupt check at every kInterruptInterval-th application.
    const uint64_t applications = gate_applications_ + made.applications;
    // Dividing by the interval detects a crossed boundary. For example, with an interval of 1000,
    // going from 990 to 1010 applications gives quotients 0 and 1, so the check is asked.
    if (applications / kInterruptInterval != gate_applications_ / kInterruptInterval && interrupt_check_ &&
        interrupt_check_()) {
      throw QASMInterrupt();
    }
    // Both counters are committed only after every bound and the interrupt check have passed.
    program_bytes_ = spent;
    gate_applications_ = applications;
    return true;
  });
  if (taken < 0) return false;
  // The taken instructions are the last taken entries of the list, so they are walked from the
  // back to mark their qubits used.
  auto instruction = list.rbegin();
  for (int64_t k = 0; k < taken; ++k, ++instruction) {
    for (const int64_t qubit : (*instruction)->qubits) circuit_->qubit_used[static_cast<size_t>(qubit)] = 1;
  }
  return true;
}

Checked<qasm::ClassicalValue> MidCircuitSide::Measure(std::span<const int64_t> qubits, SourceSpan span) {
  const bool inDouble = DoublePrecisionEnabled.load();
  for (const int64_t qubit : qubits) {
    if (place_.cache != nullptr && TakeMade({nullptr, qubit, inDouble})) {
      // Each qubit is kept once here, which keeps the list within the reserve made in the
      // constructor.
      if (std::find(pending_.begin(), pending_.end(), qubit) == pending_.end()) pending_.push_back(qubit);
      continue;
    }
    // Qubit k is measured into bit k, matching the one-bit-per-qubit layout the constructor
    // expects.
    if (const Made measured = builder_.Measure(*circuit_, qubit, qubit, span); !measured) return measured.failure();
    if (place_.cache != nullptr) place_.cache->Note(CallInstructionCache::MadeCall::Measurement(qubit, inDouble), 1);
  }
  const std::string& bits = RunRest().bits;
  BitArray measured;
  measured.bits.reserve(qubits.size());
  for (const int64_t qubit : qubits) {
    const auto at = static_cast<size_t>(qubit);
    // A bit index past the end of the outcome string reads as 0.
    measured.bits.push_back(at < bits.size() && bits[at] == '1' ? 1 : 0);
  }
  if (measured.bits.size() == 1) return qasm::ClassicalValue::Bit(measured.bits.front() != 0);
  return qasm::ClassicalValue::BitRegister(std::move(measured));
}

std::unique_ptr<QuantumCircuit> MidCircuitSide::TakeCircuit() {
  if (place_.cache != nullptr && circuit_) place_.cache->EndShot(circuit_->instruction_list);
  return std::move(circuit_);
}

const MidCircuitRunOutcome& MidCircuitSide::RunRest() {
  const uint64_t end = circuit_->instruction_list.size();
  // Nothing appended since the last run: the state, and so its outcome, is as that run left it.
  if (ran_ && end == executed_) return last_;
  ran_ = true;
  last_ = place_.runner.RunInstructions(*circuit_, executed_, end, place_.shot, place_.settings, place_.data_file);
  executed_ = end;
  return last_;
}

}  // namespace zentrix::qasm_execution
