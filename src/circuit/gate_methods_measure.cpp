// measure, measure_all and measure_active. A measurement is built here rather
// than by an append primitive: it has no matrix, reads a classical bit, and
// leaves the qubit's used flag alone.
#include <algorithm>

#include "circuit/circuit_copy.hpp"
#include "circuit/gate_method_frame.hpp"
#include "circuit/instruction.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

namespace {

// qubit_of(i) into clbit_of(i) for i below count, all named by one gate, which
// is tied to the circuit whatever the count.
template <class QubitOf, class ClbitOf>
std::unique_ptr<MeasGate> MeasurePairs(QuantumCircuit& circuit, size_t count, QubitOf&& qubit_of, ClbitOf&& clbit_of,
                                       const std::string& label) {
  auto gate = std::make_unique<MeasGate>(label);
  for (size_t i = 0; i < count; ++i) {
    circuit.AppendMeasurement(qubit_of(i), clbit_of(i), label);
    gate->AddInstruction(circuit.instruction_list.back());
  }
  gate->name = label;
  gate->num_qubits = static_cast<int32_t>(count);
  gate->num_clbits = static_cast<int32_t>(count);
  gate->SetCircuit(circuit);
  return gate;
}

size_t RegisterSize(int32_t size) { return size > 0 ? static_cast<size_t>(size) : 0; }

// Qubit start+i into clbit start+i: the register's own numbers on both sides.
template <class Register>
std::unique_ptr<MeasGate> MeasureRegisterInPlace(QuantumCircuit& circuit, const Register& reg,
                                                 const std::string& label) {
  const auto same = [&](size_t i) { return static_cast<uint64_t>(int64_t{reg.start} + static_cast<int64_t>(i)); };
  return MeasurePairs(circuit, RegisterSize(reg.size), same, same, label);
}

template <class Register>
std::unique_ptr<MeasGate> MeasureRegisterInto(QuantumCircuit& circuit, const Register& reg, const ClassicalRegister& cr,
                                              const std::string& size_message, const std::string& label) {
  if (reg.size != cr.size) throw RunTimeError(size_message);
  return MeasurePairs(
      circuit, RegisterSize(reg.size),
      [&](size_t i) { return static_cast<uint64_t>(int64_t{reg.start} + static_cast<int64_t>(i)); },
      [&](size_t i) { return static_cast<uint64_t>(int64_t{cr.start} + static_cast<int64_t>(i)); }, label);
}

// "meas", else meas_0 .. meas_999: the first name no register of the circuit
// has. All classical registers are examined, also on a copy, whose register
// counter starts at 0 although it holds its source's registers.
std::string FreeMeasurementRegisterName(const QuantumCircuit& circuit) {
  const auto is_free = [&](const std::string& name) {
    return !circuit.IsRegisterNameUsed(name, circuit.classical_registers.size());
  };
  if (is_free("meas")) return "meas";
  for (int n = 0; n <= 999; ++n) {
    std::string name = "meas_" + std::to_string(n);
    if (is_free(name)) return name;
  }
  throw RunTimeError("Unable to create additional classical register. Limit exceeded.");
}

// Gives the circuit classical bits for all its qubits when it has fewer. The
// new register continues the circuit's bit numbering, and an attached engine
// follows the new count so that its classical bits always cover the circuit's.
void AddMeasurementRegisterIfShort(QuantumCircuit& circuit) {
  if (circuit.total_qubits <= 0 || circuit.num_clbits >= static_cast<uint64_t>(circuit.total_qubits)) return;
  const uint64_t missing = static_cast<uint64_t>(circuit.total_qubits) - circuit.num_clbits;
  const std::string name = FreeMeasurementRegisterName(circuit);
  auto reg = std::make_shared<ClassicalRegister>(static_cast<int32_t>(missing), name);
  reg->start = static_cast<int32_t>(circuit.num_clbits);
  circuit.classical_registers.push_back(std::move(reg));
  circuit.classical_register_counter += 1;
  circuit.num_clbits += missing;
  circuit.classical_layout_total += missing;
  circuit.clbit_values.resize(circuit.num_clbits, 0);
  if (const std::shared_ptr<AttachedEngine> engine = circuit.LockAttachedEngine()) {
    engine->SetNumClbits(circuit.num_clbits);
  }
}

// measure_all and measure_active: the qubits are chosen on the source before
// anything changes; the source is left alone unless in_place.
std::unique_ptr<QuantumCircuit> MeasureIntoSameIndices(QuantumCircuit& source, bool in_place,
                                                       const std::vector<uint64_t>& qubits) {
  std::unique_ptr<QuantumCircuit> copy = in_place ? nullptr : CopyCircuit(source, "");
  QuantumCircuit& target = in_place ? source : *copy;
  AddMeasurementRegisterIfShort(target);
  for (uint64_t qubit : qubits) target.AppendMeasurement(qubit, qubit, "");
  return copy;
}

std::vector<uint64_t> AllQubits(const QuantumCircuit& circuit) {
  std::vector<uint64_t> qubits(static_cast<size_t>(std::max<int64_t>(circuit.total_qubits, 0)));
  for (size_t q = 0; q < qubits.size(); ++q) qubits[q] = q;
  return qubits;
}

// Qubits an append primitive, pauli or a multi-controlled construction has used.
std::vector<uint64_t> ActiveQubits(const QuantumCircuit& circuit) {
  std::vector<uint64_t> qubits;
  for (uint64_t q : AllQubits(circuit)) {
    if (q < circuit.qubit_used.size() && circuit.qubit_used[q] == 1) qubits.push_back(q);
  }
  return qubits;
}

}  // namespace

int32_t QuantumCircuit::AppendMeasurement(uint64_t qubit, uint64_t clbit, const std::string& label) {
  if (!IsValidQubit(qubit)) throw RunTimeError("Invalid qubit passed to the gate instruction.");
  if (num_clbits == 0 || clbit >= num_clbits) {
    throw RunTimeError("Invalid classical bit passed to the gate instruction.");
  }
  auto instruction = std::make_shared<Instruction>();
  instruction->opcode = GateMeasure;
  instruction->qubits = {static_cast<int64_t>(qubit)};
  instruction->clbits = {static_cast<int64_t>(clbit)};
  instruction->label = label;
  instruction_list.push_back(std::move(instruction));
  return 0;
}

std::unique_ptr<MeasGate> QuantumCircuit::measure(uint64_t qubit, uint64_t classical_bit, const std::string& label) {
  return MeasurePairs(
      *this, 1, [&](size_t) { return qubit; }, [&](size_t) { return classical_bit; }, label);
}

std::unique_ptr<MeasGate> QuantumCircuit::measure(uint64_t qubit, const std::string& label) {
  return measure(qubit, qubit, label);
}

std::unique_ptr<MeasGate> QuantumCircuit::measure(const QuantumRegister& qr, const std::string& label) {
  return MeasureRegisterInPlace(*this, qr, label);
}

std::unique_ptr<MeasGate> QuantumCircuit::measure(const QuantumRegister& qr, const ClassicalRegister& cr,
                                                  const std::string& label) {
  return MeasureRegisterInto(
      *this, qr, cr, "The size of the QuantumRegister does not match the size of the ClassicalRegister.", label);
}

std::unique_ptr<MeasGate> QuantumCircuit::measure(const AncillaRegister& ar, const std::string& label) {
  return MeasureRegisterInPlace(*this, ar, label);
}

std::unique_ptr<MeasGate> QuantumCircuit::measure(const AncillaRegister& ar, const ClassicalRegister& cr,
                                                  const std::string& label) {
  return MeasureRegisterInto(
      *this, ar, cr, "The size of the AncillaRegister does not match the size of the ClassicalRegister.", label);
}

std::unique_ptr<MeasGate> QuantumCircuit::measure(const std::vector<int64_t>& qubit_list, const std::string& label) {
  const auto same = [&](size_t i) { return static_cast<uint64_t>(qubit_list[i]); };
  return MeasurePairs(*this, qubit_list.size(), same, same, label);
}

std::unique_ptr<MeasGate> QuantumCircuit::measure(const std::vector<int64_t>& qubit_list,
                                                  const std::vector<int64_t>& cbit_list, const std::string& label) {
  if (qubit_list.size() != cbit_list.size()) {
    throw RunTimeError("The length of the qubits list and the classical bits list are not the same.");
  }
  return MeasurePairs(
      *this, qubit_list.size(), [&](size_t i) { return static_cast<uint64_t>(qubit_list[i]); },
      [&](size_t i) { return static_cast<uint64_t>(cbit_list[i]); }, label);
}

std::unique_ptr<QuantumCircuit> QuantumCircuit::measure_all(bool in_place, bool /*add_bits*/) {
  return MeasureIntoSameIndices(*this, in_place, AllQubits(*this));
}

std::unique_ptr<QuantumCircuit> QuantumCircuit::measure_active(bool in_place) {
  return MeasureIntoSameIndices(*this, in_place, ActiveQubits(*this));
}

}  // namespace zentrix
