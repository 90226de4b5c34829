#include "qasm/qasm2_gate_words.hpp"

#include <array>
#include <utility>
#include <string>
#include <vector>

#include "circuit/gate.hpp"
#include "gates/composite_gates.hpp"
#include "gates/gate_kinds.hpp"
#include "circuit/gate_method_frame.hpp"
#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/qasm_keyword_table.hpp"
#include "qasm/gate_word_calls.hpp"
#include "qasm/qasm_token.hpp"

namespace zentrix {

namespace {

using enum QASM2Application;
using namespace gate_word_calls;
using GatePtr = std::unique_ptr<Gate>;
using Qubits = std::span<const int64_t>;
using Angles = std::span<const double>;

// One qubit of a call as the gate methods take it.
uint64_t Q(Qubits qubits, size_t n) { return static_cast<uint64_t>(qubits[n]); }

// The span holds the measured qubit, then its classical bit.
GatePtr MeasureInto(QuantumCircuit& c, Qubits q, Angles) { return c.measure(Q(q, 0), Q(q, 1), ""); }

// A word that appends the gate table's row its keyword names (GateOfWord);
// `declared` when a source must declare the gate before calling it.
constexpr QASM2GateWord Row(int32_t kind, QASM2Application application, bool declared = false) {
  return {kind, application, GateUnset, 0, nullptr, {}, declared};
}
// A word appended by the call of its circuit method; `gate` the row whose
// counts it takes, or GateUnset and `operands` its qubits.
constexpr QASM2GateWord Call(int32_t kind, QASM2Application application, Gates gate, uint8_t operands,
                             std::string_view method, QASM2GateCall call) {
  return {kind, application, gate, operands, call, method, false};
}

// A word appended by the call of its circuit method that builds a composite
// gate; its qubits are the composite's row's.
constexpr QASM2GateWord Composite(int32_t kind, std::string_view name, QASM2GateCall call) {
  return Call(kind, Fixed, GateUnset, CompositeGateNamed(name).qubits, name, call);
}

// The gate words whose text is not the QASM name of the row they append. "CX"
// and "U", the primitives of OpenQASM 2.0 itself, are cx and u; u3 appends u as
// the circuit's u3 method does, and id appends i.
constexpr std::pair<std::string_view, std::string_view> kWordAliases[] = {
    {"CX", "cx"}, {"U", "u"}, {"u3", "u"}, {"id", "i"}, {"phase", "p"}};

// The QASM 2 gate vocabulary in token order; a row's gate is filled in from its word.
constexpr std::array kGateWordForms = {
    Call(TokenBarrier, Barrier, GateUnset, 0, "barrier", BarrierOver),
    Composite(TokenC3sqrtx, "c3sqrtx", C3sqrtx),
    Composite(TokenC3x, "c3x", C3x),
    Composite(TokenC4x, "c4x", C4x),
    Call(TokenCcx, Fixed, GateCcx, 0, "ccx", Ccx),
    Row(TokenCh, Fixed),
    Row(TokenCp, Fixed),
    Row(TokenCrx, Fixed),
    Row(TokenCry, Fixed),
    Row(TokenCrz, Fixed),
    Call(TokenCswap, Fixed, GateCswap, 0, "cswap", Cswap),
    Row(TokenCsx, Fixed),
    Row(TokenCu, Fixed),
    Row(TokenCu1, Fixed),
    Row(TokenCu3, Fixed),
    Row(TokenCs, Fixed, true),
    Row(TokenCsdg, Fixed, true),
    Row(TokenCt, Fixed, true),
    Row(TokenCx, Fixed),
    Row(TokenCxUpper, Fixed),
    Row(TokenCy, Fixed),
    Row(TokenCz, Fixed),
    Row(TokenEcr, Fixed),
    Row(TokenDcx, Fixed, true),
    Row(TokenH, Broadcast),
    Row(TokenId, Broadcast),
    Call(TokenMeasure, Measure, GateUnset, 0, "measure", MeasureInto),
    Row(TokenPhase, Fixed),
    Composite(TokenRc3x, "rc3x", Rc3x),
    Composite(TokenRccx, "rccx", Rccx),
    Call(TokenReset, Broadcast, GateUnset, 0, "reset", Reset),
    Row(TokenRx, Fixed),
    Row(TokenRxx, Fixed),
    Row(TokenRy, Fixed),
    Row(TokenRz, Fixed),
    Row(TokenRv, Fixed, true),
    Row(TokenRyy, Fixed, true),
    Row(TokenRzx, Fixed, true),
    Row(TokenRzz, Fixed),
    Row(TokenS, Broadcast),
    Row(TokenSdg, Broadcast),
    Row(TokenSwap, Fixed),
    Row(TokenSx, Broadcast),
    Row(TokenSxdg, Broadcast),
    Row(TokenT, Broadcast),
    Row(TokenTdg, Broadcast),
    Row(TokenU, Fixed),
    Row(TokenUUpper, Fixed),
    Row(TokenU0, Fixed),
    Row(TokenU1, Fixed),
    Row(TokenU2, Fixed),
    Row(TokenU3, Fixed),
    Row(TokenX, Broadcast),
    Row(TokenY, Broadcast),
    Row(TokenZ, Broadcast),
    Row(TokenIswap, Fixed),
    Call(TokenDelay, Delay, GateDelay, 0, "delay", DelayNs),
    Row(TokenR, Fixed, true),
};

const std::array<QASM2GateWord, kGateWordForms.size()>& GateWords() {
  static const auto words = [] {
    auto filled = kGateWordForms;
    for (QASM2GateWord& word : filled) {
      if (word.call == nullptr) word.gate = GateOfWord(word.kind);
    }
    return filled;
  }();
  return words;
}

}  // namespace

Gates GateOfWord(int32_t kind) {
  std::string_view name = QASMKeywordText(kind);
  for (const auto& [word, alias] : kWordAliases) {
    if (word == name) name = alias;
  }
  const GateKind* row = FindGateKindByName(name);
  return row != nullptr ? row->opcode : GateUnset;
}

int32_t QASM2GateWord::qubit_count() const { return gate != GateUnset ? GateKindOf(gate).qubits : operands; }

int32_t QASM2GateWord::param_count() const { return gate != GateUnset ? GateKindOf(gate).values : 0; }

std::string_view QASM2GateWord::name() const { return call != nullptr ? method : GateQasmName(gate); }

const QASM2GateWord* FindQASM2GateWord(int32_t kind) {
  for (const QASM2GateWord& word : GateWords()) {
    if (word.kind == kind) return &word;
  }
  return nullptr;
}

std::unique_ptr<Gate> AppendQASM2GateWord(QuantumCircuit& circuit, const QASM2GateWord& word,
                                          std::span<const int64_t> qubits, std::span<const double> params) {
  if (word.call != nullptr) return word.call(circuit, qubits, params);
  if (word.gate == GateUnset) throw NotImplemented("QuantumCircuit." + std::string(word.method));
  std::vector<uint64_t> rowQubits;
  for (const int64_t qubit : qubits) rowQubits.push_back(static_cast<uint64_t>(qubit));
  return AppendGateKindGate(circuit, word.gate, rowQubits, std::vector<double>(params.begin(), params.end()), "");
}

}  // namespace zentrix
