#pragma once
// The OpenQASM 2 reader's gate words: what each word's token kind applies and
// how its operands are read. What a gate is (its qubit and value counts, its
// matrix) is read from the gate table; a word that is a row of it is appended
// through AppendGateKind, and only the statement words and the gates built from
// basis gates keep the call of their circuit method.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "foundation/gates.hpp"

namespace zentrix {

class Gate;
class QuantumCircuit;

// How a statement's operands become calls of a gate method.
enum class QASM2Application : uint8_t {
  Fixed,      // exactly qubit_count() indexed operands and param_count() parameters, one call
  Broadcast,  // one call per listed qubit, or per qubit of one whole register; parameters ignored
  Delay,      // Fixed (1, 1), the duration truncated to a 32-bit integer
  Barrier,    // one call over every operand qubit in order
  Measure,    // one call per measured qubit; the span holds the qubit, then the classical bit
};

// Calls the circuit's gate method for one gate: qubits in operand order, angles
// in parameter order, label "". Returns the new gate, or nullptr when the circuit
// refused it; the method's own exceptions pass.
using QASM2GateCall = std::unique_ptr<Gate> (*)(QuantumCircuit& circuit, std::span<const int64_t> qubits,
                                                std::span<const double> params);

// One gate word of the QASM 2 vocabulary.
struct QASM2GateWord {
  int32_t kind;  // token kind of the word
  QASM2Application application;
  // The gate-table row the word appends, or whose counts its call takes;
  // GateUnset for a word without a row.
  Gates gate;
  uint8_t operands;  // qubits of a Fixed call without a row
  // The circuit method that appends the word instead of its row; nullptr for a row.
  QASM2GateCall call;
  std::string_view method;  // the call's circuit method
  // A word outside qelib1.inc that a source may only call once it declares the
  // gate itself (as other tools write it: "gate ryy(theta) a,b { ... }").
  bool needs_declaration;

  // Qubits and parameters of a Fixed or Delay statement: the row's, or
  // `operands` and none.
  int32_t qubit_count() const;
  int32_t param_count() const;
  // The call's circuit method, or the row's QASM name.
  std::string_view name() const;
};

// The gate-table row a gate word names: the row of its keyword's text, or of the
// name it is an alias of (CX, U, u3, id, phase); GateUnset when none has it.
Gates GateOfWord(int32_t kind);

// The row of a token kind, or nullptr for a word the importer cannot apply.
const QASM2GateWord* FindQASM2GateWord(int32_t kind);

// Appends one gate of the word: its call, or its row through AppendGateKind
// (qubits in operand order, the control first; values in parameter order;
// label ""). Returns the new gate, or nullptr when the circuit refused it; the
// circuit's own exceptions pass. NotImplemented for a word with neither.
std::unique_ptr<Gate> AppendQASM2GateWord(QuantumCircuit& circuit, const QASM2GateWord& word,
                                          std::span<const int64_t> qubits, std::span<const double> params);

}  // namespace zentrix
