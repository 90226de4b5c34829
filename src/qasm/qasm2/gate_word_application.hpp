// The one place an OpenQASM 2 gate word reaches the circuit: the word is looked
// up by its text and its gate-table row appended, or its circuit method called.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "qasm/qasm2_gate_words.hpp"

namespace zentrix {

class Gate;
class QuantumCircuit;

namespace qasm2_import {

// The vocabulary row of a gate word as written, or nullptr for a word that is
// no gate word of OpenQASM 2 (a user gate's name, say).
const QASM2GateWord* FindGateWord(std::string_view text);

// Appends one gate of the word (qubits in operand order, values in parameter
// order). Returns the new gate, or nullptr when the circuit refused it.
std::unique_ptr<Gate> ApplyGateWord(QuantumCircuit& circuit, const QASM2GateWord& word,
                                    std::span<const int64_t> qubits, std::span<const double> params);

}  // namespace qasm2_import
}  // namespace zentrix
