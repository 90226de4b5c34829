#include "qasm/qasm2/gate_word_application.hpp"

#include "circuit/gate.hpp"
#include "foundation/qasm_keyword_table.hpp"

namespace zentrix::qasm2_import {

const QASM2GateWord* FindGateWord(std::string_view text) {
  const QASMKeyword* keyword = FindQASMKeyword(text, kQASM2Dialect);
  return keyword != nullptr ? FindQASM2GateWord(keyword->kind) : nullptr;
}

std::unique_ptr<Gate> ApplyGateWord(QuantumCircuit& circuit, const QASM2GateWord& word,
                                    std::span<const int64_t> qubits, std::span<const double> params) {
  return AppendQASM2GateWord(circuit, word, qubits, params);
}

}  // namespace zentrix::qasm2_import
