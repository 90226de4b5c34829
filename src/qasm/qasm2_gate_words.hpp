#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace zentrix {

class Gate;
class QuantumCircuit;

// How a statement's operands become calls of a gate method.
enum class QASM2Application : uint8_t {
  Fixed,      // exactly qubit_count indexed operands and param_count parameters, one call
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
  int32_t qubit_count;  // Fixed and Delay
  int32_t param_count;  // Fixed and Delay
  std::string_view method;  // the circuit's gate method it calls
  QASM2GateCall call;       // nullptr while the circuit lacks that method
  // A word outside qelib1.inc that a source may only call once it declares the
  // gate itself (as other tools write it: "gate ryy(theta) a,b { ... }").
  bool needs_declaration = false;
};

// The row of a token kind, or nullptr for a word the importer cannot apply.
const QASM2GateWord* FindQASM2GateWord(int32_t kind);

}  // namespace zentrix
