#include "qasm/qasm2/gate_word_application.hpp"

#include <string>
#include <unordered_map>

#include "circuit/gate.hpp"
#include "foundation/qasm_keyword_table.hpp"

namespace zentrix::qasm2_import {

const QASM2GateWord* FindGateWord(std::string_view text) {
  // Every gate call looks its word up: one hash of the text, built once from the keyword table.
  static const std::unordered_map<std::string_view, const QASM2GateWord*> words = [] {
    std::unordered_map<std::string_view, const QASM2GateWord*> byText;
    for (const QASMKeyword& keyword : QASMKeywordTable) {
      if (FindQASMKeyword(keyword.text, kQASM2Dialect) != &keyword) continue;  // the first row of a text wins
      if (const QASM2GateWord* word = FindQASM2GateWord(keyword.kind)) byText.emplace(keyword.text, word);
    }
    return byText;
  }();
  const auto found = words.find(text);
  return found == words.end() ? nullptr : found->second;
}

std::unique_ptr<Gate> ApplyGateWord(QuantumCircuit& circuit, const QASM2GateWord& word,
                                    std::span<const int64_t> qubits, std::span<const double> params) {
  return AppendQASM2GateWord(circuit, word, qubits, params);
}

}  // namespace zentrix::qasm2_import
