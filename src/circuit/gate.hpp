#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "circuit/instruction_list.hpp"

namespace zentrix {

class ClassicalRegister;
class QuantumCircuit;

// The handle a gate method hands back: it names the Instructions that call
// appended and the circuit that holds them, owning neither. It keeps weak
// references, so once an Instruction is removed (clear, removal of final
// measurements, destruction of the circuit) the gate simply no longer acts on
// it. The Python binding keeps the circuit alive while the gate lives.
class Gate {
 public:
  Gate() = default;
  explicit Gate(std::string label) : label(std::move(label)) {}
  virtual ~Gate() = default;
  Gate(const Gate&) = default;
  Gate& operator=(const Gate&) = default;

  // Names an Instruction held by an InstructionList of the gate's circuit.
  void AddInstruction(const InstructionPtr& instruction);
  // Names and keeps an Instruction that belongs to no list (a block made for the gate itself).
  void AdoptInstruction(InstructionPtr instruction);
  // The named Instructions that still exist, in the order they were added.
  std::vector<InstructionPtr> LiveInstructions() const;

  void SetCircuit(const QuantumCircuit& circuit);
  // The gate's circuit, or nullptr when it has none or the circuit is gone.
  const QuantumCircuit* circuit() const;

  bool is_parameterized() const { return parameterized; }

  // Conditions every named Instruction on the integer of the register's bits
  // (the register's name, start and size as they are now) or on one clbit.
  // Nothing is checked; a gate naming no Instruction is left alone.
  void c_if(const ClassicalRegister& reg, uint64_t value);
  // The same with bits 64 and up of the value (ClassicalCondition::high_words).
  void c_if(const ClassicalRegister& reg, uint64_t value, const std::vector<uint64_t>& high_words);
  void c_if(int64_t clbit, uint64_t value);
  // Text of the first named Instruction's condition ("c == 5", "c[2] == 1", or
  // empty). std::out_of_range when no named Instruction is left.
  std::string condition() const;
  // Clbits the first named Instruction's condition reads; std::out_of_range as above.
  std::vector<int64_t> condition_bits() const;
  // Gate(label = ..,name = ..,unit = ..,...,'parameters': [...])
  std::string repr() const;

  std::string label;
  std::string name;
  std::vector<double> params;
  // Texts of the gate method's parameter arguments, in argument order.
  std::vector<std::string> param_texts;
  int32_t num_qubits = 0;
  int32_t num_clbits = 0;
  bool is_mutable = true;
  std::string unit = "dt";
  int32_t duration = 0;
  bool parameterized = false;

 private:
  InstructionPtr FirstLiveInstruction() const;

  std::vector<std::weak_ptr<Instruction>> instructions_;
  std::vector<InstructionPtr> adopted_;
  const QuantumCircuit* circuit_ = nullptr;
  std::weak_ptr<const void> circuit_alive_;
};

}  // namespace zentrix
