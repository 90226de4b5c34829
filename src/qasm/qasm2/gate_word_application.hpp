// The one place an OpenQASM 2 gate word reaches the circuit: the word is looked
// up by its text in the gate vocabulary and its gate-table row appended, or its
// circuit method called.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "qasm/gate_vocabulary.hpp"

namespace zentrix {

class Gate;
class QuantumCircuit;

namespace qasm2_import {

// How an OpenQASM 2 statement's operands become calls of a gate word.
enum class QASM2Application : uint8_t {
  Fixed,      // exactly the word's qubits as indexed operands and its values, one call
  Broadcast,  // one call per listed qubit, or per qubit of one whole register; parameters ignored
  Delay,      // Fixed (1, 1), the duration truncated to a 32-bit integer
  Barrier,    // one call over every operand qubit in order
  Measure,    // one call per measured qubit; the span holds the qubit, then the classical bit
  None,       // no word of OpenQASM 2
};

// The word of OpenQASM 2 written so, or nullptr for a word that is no gate
// word there (a user gate's name, say).
const GateWord* FindGateWord(std::string_view text);

// How the word's statement reads its operands, from the word's route.
QASM2Application ApplicationOf(const GateWord& word);

// Appends one gate of the word (qubits in operand order, the control first;
// values in parameter order; label ""). Returns the new gate, or nullptr when
// the circuit refused it; the circuit's own exceptions pass.
std::unique_ptr<Gate> ApplyGateWord(QuantumCircuit& circuit, const GateWord& word, std::span<const int64_t> qubits,
                                    std::span<const double> params);

}  // namespace qasm2_import
}  // namespace zentrix
