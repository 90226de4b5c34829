/*
 * Turns a circuit into a Gate that holds one composite block instruction. BuildGate fills the
 * block's parameters through a callback, maps its qubits as the identity 0 .. n-1, and copies the
 * clbits, phase and a deep copy of the instruction list into the body. It then names the block and
 * hands it to the gate. The two public builders differ only in whether they fill param values or
 * param names.
 */
#include "circuit/circuit_to_gate.hpp"

#include <numeric>

#include "circuit/instruction.hpp"

namespace zentrix {

namespace {

// Only the top level is searched, and the lengthened name is not compared again.
std::string GateName(const QuantumCircuit& circuit, const std::string& label) {
  // The name is the label, or the circuit's name when the label is empty. The suffix is appended
  // when a top-level composite block carries this exact label, including an empty one. For
  // example, label "sub" with the counter at 7 gives "sub7", and the counter advances.
  std::string name = label.empty() ? circuit.name : label;
  for (const InstructionPtr& instruction : circuit.instruction_list) {
    if (instruction->IsComposite() && instruction->label == label) {
      name += std::to_string(CircuitNameCounter.fetch_add(1));
      break;
    }
  }
  return name;
}

template <class FillParameters>
std::unique_ptr<Gate> BuildGate(const QuantumCircuit& circuit, const std::string& label, FillParameters fill) {
  auto block = std::make_shared<Instruction>();
  block->opcode = GateComposite;
  fill(*block);
  block->qubits.resize(static_cast<size_t>(circuit.total_qubits));
  // Identity qubit list: 3 qubits give {0,1,2}, so body qubit q sits at position q.
  std::iota(block->qubits.begin(), block->qubits.end(), int64_t{0});
  block->clbits = circuit.clbit_values;  // only its length matters when the gate is attached
  block->global_phase = circuit.global_phase;
  CopyInstructionList(circuit.instruction_list, block->nested);

  auto gate = std::make_unique<Gate>(label);
  block->label = GateName(circuit, label);
  // The label given to the Gate constructor is replaced here by the block's label, which may carry
  // the counter suffix.
  gate->label = block->label;
  gate->name = block->label;
  gate->num_qubits = static_cast<int32_t>(circuit.total_qubits);
  gate->num_clbits = static_cast<int32_t>(circuit.num_clbits);
  // Adopted last, so the gate receives the block with every field already set.
  gate->AdoptInstruction(std::move(block));
  return gate;
}

}  // namespace

std::unique_ptr<Gate> BuildCompositeGate(const QuantumCircuit& circuit, const std::vector<double>& param_values,
                                         const std::string& label) {
  return BuildGate(circuit, label, [&](Instruction& block) { block.params = param_values; });
}

std::unique_ptr<Gate> BuildParameterizedCompositeGate(const QuantumCircuit& circuit,
                                                      const std::vector<std::string>& param_names,
                                                      const std::string& label) {
  return BuildGate(circuit, label, [&](Instruction& block) { block.param_names = param_names; });
}

}  // namespace zentrix
