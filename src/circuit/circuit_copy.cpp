/*
 * Makes copies of a circuit from one shared routine that takes the common members. CopyCircuit,
 * CopyCircuitForRun and RepeatCircuit then append instructions through CopyInstructionList, while
 * the empty-like copy stops after the common members. The register lists are copied as vectors of
 * shared pointers, so a copy and its source share the same register records. The run copy draws no
 * default name and, for a restored source, also carries the restored state and the attached
 * engine.
 */
#include "circuit/circuit_copy.hpp"

#include "foundation/exceptions.hpp"

namespace zentrix {

namespace {

// The members both kinds of copy take.
std::unique_ptr<QuantumCircuit> CopyCommonMembers(const QuantumCircuit& source, const std::string& name,
                                                  bool drawName = true) {
  // SetDefaultName runs even though the name assignment below always overwrites it, so each copy
  // made with drawName advances the default-name counter.
  auto copy = std::make_unique<QuantumCircuit>();
  if (drawName) copy->SetDefaultName();
  copy->total_qubits = source.total_qubits;
  copy->shots = source.shots;
  copy->clbit_values = source.clbit_values;
  copy->qubit_used = source.qubit_used;
  copy->quantum_registers = source.quantum_registers;
  copy->classical_registers = source.classical_registers;
  copy->ancilla_registers = source.ancilla_registers;
  copy->num_qubits = source.num_qubits;
  copy->num_ancillas = source.num_ancillas;
  copy->num_clbits = source.num_clbits;
  copy->num_ctrl_qubits = source.num_ctrl_qubits;
  copy->global_phase = source.global_phase;
  copy->asynchronous_run = source.asynchronous_run;
  // An empty name keeps the source's name, so a copy is never left with the drawn default.
  copy->name = name.empty() ? source.name : name;
  copy->max_bond_dimension = source.max_bond_dimension;
  copy->first_measure_index = source.first_measure_index;
  copy->terminal_measurements = source.terminal_measurements;
  copy->sequential_measurements = source.sequential_measurements;
  copy->qasm_program = source.qasm_program;
  return copy;
}

}  // namespace

std::unique_ptr<QuantumCircuit> CopyCircuit(const QuantumCircuit& source, const std::string& name) {
  std::unique_ptr<QuantumCircuit> copy = CopyCommonMembers(source, name);
  // CopyInstructionList appends to the destination list; RepeatCircuit relies on this to stack
  // repetitions.
  CopyInstructionList(source.instruction_list, copy->instruction_list);
  copy->final_layout = source.final_layout;
  copy->optimized_layout = source.optimized_layout;
  copy->performance_mode = source.performance_mode;
  return copy;
}

std::unique_ptr<QuantumCircuit> CopyCircuitForRun(const QuantumCircuit& source) {
  std::unique_ptr<QuantumCircuit> copy = CopyCommonMembers(source, "", false);
  CopyInstructionList(source.instruction_list, copy->instruction_list);
  copy->final_layout = source.final_layout;
  copy->optimized_layout = source.optimized_layout;
  copy->performance_mode = source.performance_mode;
  copy->restored_state = source.restored_state;
  copy->restored_engine = source.restored_engine;
  // The engine is attached only when the source still holds one and restored_state is set;
  // otherwise the copy has no engine attached.
  if (auto engine = source.LockAttachedEngine(); engine && source.restored_state) copy->AttachEngine(engine);
  return copy;
}

std::unique_ptr<QuantumCircuit> CopyCircuitEmptyLike(const QuantumCircuit& source, const std::string& name) {
  return CopyCommonMembers(source, name);
}

// A negative count is refused before any copy is made, and 0 returns nullptr. The loop starts at 1
// because CopyCircuit already holds the first repetition. For example, 3 repetitions of a circuit
// with phase 0.5 give three copies of the list and phase 1.5.
std::unique_ptr<QuantumCircuit> RepeatCircuit(const QuantumCircuit& source, int32_t repetitions) {
  if (repetitions < 0) throw RunTimeError("Invalid number of repetitions passed.");
  if (repetitions == 0) return nullptr;
  std::unique_ptr<QuantumCircuit> result = CopyCircuit(source, "");
  for (int32_t k = 1; k < repetitions; ++k) CopyInstructionList(source.instruction_list, result->instruction_list);
  result->global_phase = source.global_phase * repetitions;
  return result;
}

}  // namespace zentrix
