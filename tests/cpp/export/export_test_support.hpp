#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"

namespace zentrix::export_test {

// A double with every digit, as the writers' tests compare it.
inline std::string Scientific(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17e", value);
  return text;
}

// Instructions as the writers read them: only the fields a text form uses are set.
inline InstructionPtr Op(Gates opcode, std::vector<int64_t> qubits, std::vector<double> params = {},
                         std::vector<int64_t> clbits = {}) {
  auto instruction = std::make_shared<Instruction>();
  instruction->opcode = opcode;
  instruction->qubits = std::move(qubits);
  instruction->params = std::move(params);
  instruction->clbits = std::move(clbits);
  return instruction;
}

inline InstructionPtr Named(Gates opcode, std::vector<int64_t> qubits, std::vector<std::string> names) {
  InstructionPtr instruction = Op(opcode, std::move(qubits));
  instruction->param_names = std::move(names);
  return instruction;
}

inline InstructionPtr Block(const std::string& label, std::vector<int64_t> qubits, std::vector<double> params,
                            std::vector<InstructionPtr> body) {
  InstructionPtr block = Op(GateComposite, std::move(qubits), std::move(params));
  block->label = label;
  for (InstructionPtr& instruction : body) block->nested.push_back(std::move(instruction));
  return block;
}

// A block as the library's gate methods make it: called by its standard name where it has one.
inline InstructionPtr LibraryBlock(const std::string& label, std::vector<int64_t> qubits, std::vector<double> params,
                                   std::vector<InstructionPtr> body) {
  InstructionPtr block = Block(label, std::move(qubits), std::move(params), std::move(body));
  block->library_block = true;
  return block;
}

inline InstructionPtr OnRegister(InstructionPtr instruction, const ClassicalRegister& reg, uint64_t value) {
  instruction->condition.is_set = true;
  instruction->condition.kind = ConditionOnRegister;
  instruction->condition.classical_register = {reg.name, reg.start, reg.size};
  instruction->condition.value = value;
  return instruction;
}

inline InstructionPtr OnClbit(InstructionPtr instruction, int64_t clbit, uint64_t value) {
  instruction->condition.is_set = true;
  instruction->condition.kind = ConditionOnClbit;
  instruction->condition.clbit = clbit;
  instruction->condition.value = value;
  return instruction;
}

// A circuit over a quantum register q and, unless clbits is 0, a classical register c.
inline std::unique_ptr<QuantumCircuit> Circuit(int32_t qubits, int32_t clbits, const std::string& name = "demo") {
  std::vector<ClassicalRegisterPtr> classical;
  if (clbits > 0) classical.push_back(std::make_shared<ClassicalRegister>(clbits, "c"));
  return std::make_unique<QuantumCircuit>(
      std::vector<QuantumRegisterPtr>{std::make_shared<QuantumRegister>(qubits, "q")},
      std::vector<AncillaRegisterPtr>{}, classical, name, 0.0);
}

inline void Add(QuantumCircuit& circuit, std::vector<InstructionPtr> instructions) {
  for (InstructionPtr& instruction : instructions) circuit.instruction_list.push_back(std::move(instruction));
}

}  // namespace zentrix::export_test
