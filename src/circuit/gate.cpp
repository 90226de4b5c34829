/*
 * Implements the Gate handle, which reaches its circuit's Instructions through weak pointers, so
 * an Instruction removed from its list silently drops out of every call here. Adopted Instructions
 * are also held strongly, which keeps a block owned only by the gate alive. The circuit pointer is
 * paired with a lifetime token and is hidden once the token expires. c_if writes into every live
 * Instruction, while condition() and condition_bits() read only the first one.
 */
#include "circuit/gate.hpp"

#include <cstdio>
#include <stdexcept>

#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"
#include "circuit/registers.hpp"

namespace zentrix {

void Gate::AddInstruction(const InstructionPtr& instruction) { instructions_.push_back(instruction); }

// The weak reference is taken before the move, because the move empties instruction.
void Gate::AdoptInstruction(InstructionPtr instruction) {
  instructions_.push_back(instruction);
  adopted_.push_back(std::move(instruction));
}

std::vector<InstructionPtr> Gate::LiveInstructions() const {
  std::vector<InstructionPtr> live;
  live.reserve(instructions_.size());
  for (const std::weak_ptr<Instruction>& reference : instructions_) {
    if (InstructionPtr instruction = reference.lock()) live.push_back(std::move(instruction));
  }
  return live;
}

InstructionPtr Gate::FirstLiveInstruction() const {
  for (const std::weak_ptr<Instruction>& reference : instructions_) {
    if (InstructionPtr instruction = reference.lock()) return instruction;
  }
  throw std::out_of_range("The gate has no instruction.");
}

void Gate::SetCircuit(const QuantumCircuit& circuit) {
  circuit_ = &circuit;
  circuit_alive_ = circuit.LifetimeWatch();
}

const QuantumCircuit* Gate::circuit() const { return circuit_alive_.expired() ? nullptr : circuit_; }

void Gate::c_if(const ClassicalRegister& reg, uint64_t value) { c_if(reg, value, {}); }

// The register's name, start and size are copied as they are now. high_words is replaced, so a
// call without it clears any earlier high words.
void Gate::c_if(const ClassicalRegister& reg, uint64_t value, const std::vector<uint64_t>& high_words) {
  for (const InstructionPtr& instruction : LiveInstructions()) {
    ClassicalCondition& condition = instruction->condition;
    condition.is_set = true;
    condition.kind = ConditionOnRegister;
    condition.classical_register = {reg.name, reg.start, reg.size};
    condition.value = value;
    condition.high_words = high_words;
  }
}

// Register fields from an earlier register condition stay, but they are not read while kind is
// clbit.
void Gate::c_if(int64_t clbit, uint64_t value) {
  for (const InstructionPtr& instruction : LiveInstructions()) {
    ClassicalCondition& condition = instruction->condition;
    condition.is_set = true;
    condition.kind = ConditionOnClbit;
    condition.clbit = clbit;
    condition.value = value;
    condition.high_words.clear();
  }
}

std::string Gate::condition() const {
  const ClassicalCondition& condition = FirstLiveInstruction()->condition;
  if (!condition.is_set) return "";
  const std::string compared = " == " + ConditionValueText(condition);
  if (condition.kind == ConditionOnRegister) return condition.classical_register.name + compared;
  // A clbit condition needs the circuit to name the bit. With the circuit gone only " == 1"
  // remains; with it, clbit 2 of register c gives "c[2] == 1".
  const QuantumCircuit* owner = circuit();
  if (owner == nullptr) return compared;
  const BitLocation location = owner->GetClbitName(condition.clbit);
  return location.register_name + "[" + std::to_string(static_cast<uint64_t>(location.index)) + "]" + compared;
}

std::vector<int64_t> Gate::condition_bits() const {
  const ClassicalCondition& condition = FirstLiveInstruction()->condition;
  if (!condition.is_set) return {};
  if (condition.kind != ConditionOnRegister) return {condition.clbit};
  std::vector<int64_t> bits;
  const ConditionRegister& reg = condition.classical_register;
  // Register bits run from start upward: start 3 and size 2 give {3, 4}.
  for (int32_t n = 0; n < reg.size; ++n) bits.push_back(int64_t{reg.start} + n);
  return bits;
}

std::string Gate::repr() const {
  auto flag = [](bool value) { return value ? "True," : "False,"; };
  std::string text = "Gate(";
  text += "label = " + label + ",";
  text += "name = " + name + ",";
  text += "unit = " + unit + ",";
  text += std::string("mutable = ") + flag(is_mutable);
  text += std::string("parameterized = ") + flag(parameterized);
  text += "qubits = " + std::to_string(num_qubits) + ",";
  text += "classical_bits = " + std::to_string(num_clbits) + ",";
  text += "'parameters': [";
  std::vector<std::string> items;
  // Numbers print with %f, so 0.5 becomes 0.500000. With no numbers, the parameter texts print
  // instead.
  if (!params.empty()) {
    for (double value : params) {
      char buffer[512];
      std::snprintf(buffer, sizeof buffer, "%f", value);
      items.emplace_back(buffer);
    }
  } else {
    items = param_texts;
  }
  for (size_t i = 0; i < items.size(); ++i) text += (i == 0 ? "'" : ",'") + items[i] + "'";
  text += "])";
  return text;
}

}  // namespace zentrix
