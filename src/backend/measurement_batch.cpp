/*
 * Gathers a run of unconditioned measure instructions into parallel qubit and clbit lists, with
 * one byte-per-index flag vector each for qubits and clbits marking which bits the batch already
 * holds. Add records an instruction's first qubit and first clbit and sets their flags, Accepts
 * tests a candidate against those flags, and Clear resets only the flags it set.
 * TerminalMeasurementBatch walks from the circuit's first measurement to the end of its list and
 * yields a batch only when every instruction joins it.
 */
#include "backend/measurement_batch.hpp"

#include <iterator>

#include "circuit/quantum_circuit.hpp"

namespace zentrix {

// Negative indices and indices past the vector count as free, so a flag vector only needs to reach
// the largest index added so far.
bool MeasurementBatch::Taken(const std::vector<char>& taken, int64_t index) {
  return index >= 0 && static_cast<size_t>(index) < taken.size() && taken[static_cast<size_t>(index)] != 0;
}

// Grows with zeros on demand: marking index 5 in an empty vector makes six entries, with only the
// last one set.
void MeasurementBatch::Mark(std::vector<char>& taken, size_t index) {
  if (index >= taken.size()) taken.resize(index + 1, 0);
  taken[index] = 1;
}

bool MeasurementBatch::Accepts(const Instruction& instruction) const {
  return instruction.opcode == GateMeasure && !instruction.condition.is_set && !instruction.qubits.empty() &&
         !instruction.clbits.empty() && !Taken(qubit_taken_, instruction.qubits[0]) &&
         !Taken(clbit_taken_, instruction.clbits[0]);
}

void MeasurementBatch::Add(const Instruction& measure) {
  const auto qubit = static_cast<size_t>(measure.qubits.at(0));
  const auto clbit = static_cast<size_t>(measure.clbits.at(0));
  qubits_.push_back(qubit);
  clbits_.push_back(clbit);
  Mark(qubit_taken_, qubit);
  Mark(clbit_taken_, clbit);
}

// Resets just the indices this batch set, so clearing costs the batch's size rather than the
// largest index; the flag vectors keep their length.
void MeasurementBatch::Clear() {
  for (size_t qubit : qubits_) qubit_taken_[qubit] = 0;
  for (size_t clbit : clbits_) clbit_taken_[clbit] = 0;
  qubits_.clear();
  clbits_.clear();
}

std::optional<MeasurementBatch> TerminalMeasurementBatch(const QuantumCircuit& circuit) {
  const InstructionList& list = circuit.instruction_list;
  const int64_t boundary = circuit.first_measure_index;
  // A negative index, meaning no measurement was recorded, or one past the list gives no batch.
  if (boundary < 0 || static_cast<size_t>(boundary) >= list.size()) return std::nullopt;
  auto at = std::next(list.begin(), boundary);
  const Instruction& first = **at;
  // The first measurement is tested against its condition before it is batched.
  if (first.opcode != GateMeasure || first.condition.is_set || first.qubits.empty() || first.clbits.empty()) {
    return std::nullopt;
  }
  MeasurementBatch batch;
  batch.Add(first);
  for (++at; at != list.end(); ++at) {
    // One instruction that does not join, such as a gate or a second measure of qubit 0, gives no
    // batch at all rather than a partial one.
    if (!batch.Accepts(**at)) return std::nullopt;
    batch.Add(**at);
  }
  return batch;
}

}  // namespace zentrix
