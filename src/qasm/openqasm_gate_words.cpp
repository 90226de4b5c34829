#include "qasm/openqasm_gate_words.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "circuit/gate.hpp"
#include "gates/composite_gates.hpp"
#include "circuit/quantum_circuit.hpp"
#include "qasm/qasm_token.hpp"
#include "transforms/multi_qubit_gate_methods.hpp"

namespace zentrix {

namespace {

using enum GateRoute;
using enum WordInverse;

// A word of a composite gate (appended by its QASM 2 word's call), inverted as
// the composite's row says.
constexpr OpenQASMGateWord CompositeWord(int32_t kind, std::string_view name) {
  const bool itself = CompositeGateNamed(name).inverse == CompositeInverse::Itself;
  return {kind, Operands, GateUnset, itself ? Itself : Refused};
}

// Token kind, route, gate row (GateUnset: the QASM 2 word's call), what "inv"
// does and what "ctrl" does. u3 and U append the row u, as the
// circuit's u3 method does; id appends i.
constexpr std::array kWords = {
    OpenQASMGateWord{TokenIdentifier, UserGate, GateUnset, Unread},
    OpenQASMGateWord{TokenE, UserGate, GateUnset, Unread},
    OpenQASMGateWord{TokenBarrier, Barrier, GateUnset, Unread},
    CompositeWord(TokenC3sqrtx, "c3sqrtx"),
    CompositeWord(TokenC3x, "c3x"),
    CompositeWord(TokenC4x, "c4x"),
    OpenQASMGateWord{TokenCcx, Operands, GateUnset, Itself},
    OpenQASMGateWord{TokenCh, Operands, GateCh, GateTable},
    OpenQASMGateWord{TokenCp, Operands, GateCp, GateTable},
    OpenQASMGateWord{TokenCrx, Operands, GateCrx, GateTable},
    OpenQASMGateWord{TokenCry, Operands, GateCry, GateTable},
    OpenQASMGateWord{TokenCrz, Operands, GateCrz, GateTable},
    OpenQASMGateWord{TokenCswap, Operands, GateUnset, Itself},
    OpenQASMGateWord{TokenCsx, Operands, GateCsx, GateTable},
    OpenQASMGateWord{TokenCu, Operands, GateCu, GateTable},
    OpenQASMGateWord{TokenCu1, Operands, GateCu1, GateTable},
    OpenQASMGateWord{TokenCu3, Operands, GateCu3, GateTable},
    OpenQASMGateWord{TokenCs, Operands, GateCs, GateTable},
    OpenQASMGateWord{TokenCsdg, Operands, GateCsdg, GateTable},
    OpenQASMGateWord{TokenCt, Operands, GateCt, Refused},
    OpenQASMGateWord{TokenCx, Operands, GateCx, GateTable},
    OpenQASMGateWord{TokenCxUpper, Operands, GateCx, GateTable},
    OpenQASMGateWord{TokenCy, Operands, GateCy, GateTable},
    OpenQASMGateWord{TokenCz, Operands, GateCz, GateTable},
    OpenQASMGateWord{TokenEcr, Operands, GateEcr, GateTable},
    OpenQASMGateWord{TokenDcx, Operands, GateDcx, GateTable},
    OpenQASMGateWord{TokenH, OnEachQubit, GateH, GateTable, WordControl::GateTable},
    OpenQASMGateWord{TokenId, OnEachQubit, GateI, GateTable},
    OpenQASMGateWord{TokenPhase, Operands, GateP, GateTable, WordControl::GateTable},
    CompositeWord(TokenRc3x, "rc3x"),
    CompositeWord(TokenRccx, "rccx"),
    // A reset cannot be undone; the reset statement never sets the flag.
    OpenQASMGateWord{TokenReset, Reset, GateUnset, Refused},
    OpenQASMGateWord{TokenRx, Operands, GateRx, GateTable, WordControl::GateTable},
    OpenQASMGateWord{TokenRxx, Operands, GateRxx, GateTable},
    OpenQASMGateWord{TokenRy, Operands, GateRy, GateTable, WordControl::GateTable},
    OpenQASMGateWord{TokenRz, Operands, GateRz, GateTable, WordControl::GateTable},
    OpenQASMGateWord{TokenRv, Operands, GateRv, GateTable},
    OpenQASMGateWord{TokenRyy, Operands, GateRyy, GateTable},
    OpenQASMGateWord{TokenRzx, Operands, GateRzx, GateTable},
    OpenQASMGateWord{TokenRzz, Operands, GateRzz, GateTable},
    OpenQASMGateWord{TokenS, OnEachQubit, GateS, GateTable, WordControl::GateTable},
    OpenQASMGateWord{TokenSdg, OnEachQubit, GateSdg, GateTable, WordControl::GateTable},
    OpenQASMGateWord{TokenSwap, Operands, GateSwap, GateTable},
    OpenQASMGateWord{TokenSx, OnEachQubit, GateSx, GateTable, WordControl::GateTable},
    OpenQASMGateWord{TokenSxdg, OnEachQubit, GateSxdg, GateTable},
    OpenQASMGateWord{TokenT, OnEachQubit, GateT, GateTable, WordControl::GateTable},
    OpenQASMGateWord{TokenTdg, OnEachQubit, GateTdg, GateTable},
    OpenQASMGateWord{TokenU, Operands, GateU, GateTable, WordControl::GateTable},
    OpenQASMGateWord{TokenUUpper, Operands, GateU, GateTable},
    OpenQASMGateWord{TokenU0, Operands, GateU0, GateTable},
    OpenQASMGateWord{TokenU1, Operands, GateU1, GateTable, WordControl::GateTable},
    OpenQASMGateWord{TokenU2, Operands, GateU2, GateTable},
    OpenQASMGateWord{TokenU3, Operands, GateU, GateTable, WordControl::GateTable, GateU3},
    OpenQASMGateWord{TokenX, OnEachQubit, GateX, GateTable, WordControl::GateTable},
    OpenQASMGateWord{TokenY, OnEachQubit, GateY, GateTable, WordControl::GateTable},
    OpenQASMGateWord{TokenZ, OnEachQubit, GateZ, GateTable, WordControl::GateTable},
    OpenQASMGateWord{TokenIswap, Operands, GateIswap, GateTable},
    OpenQASMGateWord{TokenDelay, Delay, GateUnset, Unread},
    OpenQASMGateWord{TokenNop, Nop, GateUnset, Unread},
    OpenQASMGateWord{TokenGphase, GlobalPhase, GateUnset, Unread},
    OpenQASMGateWord{TokenR, Operands, GateR, GateTable},
};

// The controlled phase of the csx sequence, through the multi-controlled phase
// method with its one control.
std::unique_ptr<Gate> ControlledPhase(QuantumCircuit& circuit, std::span<const int64_t> qubits,
                                      std::span<const double> values) {
  return mcp(circuit, values[0], {qubits[0]}, static_cast<uint64_t>(qubits[1]), "");
}

constexpr CircuitGate kControlledPhase{GateUnset, ControlledPhase, "mcp"};

static_assert(InverseStep::kNoQubit == SequenceStep::kNoQubit);

// The reader's form of the gate table's inverse steps.
std::vector<InverseStep> ReaderSteps(InverseRule rule) {
  std::vector<InverseStep> steps;
  for (const SequenceStep& step : InverseSteps(rule)) {
    const CircuitGate gate = step.form == StepForm::ControlledPhase ? kControlledPhase : CircuitGate::Row(step.kind);
    steps.push_back({gate, step.first, step.second, step.value, step.has_value});
  }
  return steps;
}

}  // namespace

std::string_view CircuitGate::Name() const { return call != nullptr ? method : GateQasmName(kind); }

bool IsStdgatesName(std::string_view name) {
  // The gates stdgates.inc defines; the reader's other gate words are its own.
  static constexpr std::string_view kStdgates[] = {
      "p",   "x",   "y",   "z",  "h",   "s",     "sdg", "t",  "tdg", "sx",    "rx",     "ry", "rz", "cx", "cy", "cz",
      "cp",  "crx", "cry", "crz", "ch", "swap", "ccx", "cswap", "cu", "CX", "phase", "cphase", "id", "u1", "u2", "u3"};
  return std::find(std::begin(kStdgates), std::end(kStdgates), name) != std::end(kStdgates);
}

const OpenQASMGateWord* FindOpenQASMGateWord(int32_t kind) {
  const auto* word = std::find_if(kWords.begin(), kWords.end(),
                                  [&](const OpenQASMGateWord& row) { return row.kind == kind; });
  return word == kWords.end() ? nullptr : &*word;
}

namespace {

// The row whose one-control form a word takes.
const GateKind& ControlRow(const OpenQASMGateWord& word) {
  return GateKindOf(word.control_row != GateUnset ? word.control_row : word.gate);
}

}  // namespace

const OpenQASMGateWord* ControlledGateWord(int32_t kind) {
  const OpenQASMGateWord* word = FindOpenQASMGateWord(kind);
  if (word == nullptr || word->control != WordControl::GateTable) return nullptr;
  const ControlledOf& control = ControlRow(*word).control;
  if (control.one != ControlForm::Gate) return nullptr;
  const auto* controlled = std::find_if(kWords.begin(), kWords.end(),
                                        [&](const OpenQASMGateWord& row) { return row.gate == control.kind; });
  return controlled == kWords.end() ? nullptr : &*controlled;
}

std::vector<double> ControlledGateValues(int32_t kind, std::vector<double> values) {
  const OpenQASMGateWord* word = FindOpenQASMGateWord(kind);
  return word == nullptr ? values : MapValues(ControlRow(*word).control.values, values);
}

bool IsBuiltinGateSignatureKind(int32_t kind) {
  const OpenQASMGateWord* word = FindOpenQASMGateWord(kind);
  return word != nullptr && (word->route == OnEachQubit || word->route == Operands);
}

bool MatchesBuiltinGateSignature(int32_t kind, size_t parameters, size_t qubits) {
  if (!IsBuiltinGateSignatureKind(kind)) return false;
  const OpenQASMGateWord& word = *FindOpenQASMGateWord(kind);
  if (word.route == OnEachQubit) return parameters == 0 && qubits == 1;
  return parameters == WordValueCount(word) && qubits == WordQubitCount(word);
}

size_t WordQubitCount(const OpenQASMGateWord& word) {
  if (word.gate != GateUnset) return GateKindOf(word.gate).qubits;
  const QASM2GateWord* qasm2Word = FindQASM2GateWord(word.kind);
  return qasm2Word != nullptr ? static_cast<size_t>(qasm2Word->qubit_count()) : 0;
}

size_t WordValueCount(const OpenQASMGateWord& word) {
  return word.gate != GateUnset ? GateKindOf(word.gate).values : 0;
}

CircuitGate WordGate(const OpenQASMGateWord& word) {
  if (word.gate != GateUnset) return CircuitGate::Row(word.gate);
  const QASM2GateWord* qasm2Word = FindQASM2GateWord(word.kind);
  if (qasm2Word == nullptr) return {};
  return CircuitGate{GateUnset, qasm2Word->call, qasm2Word->method};
}

std::span<const InverseStep> InverseSequence(InverseRule rule) {
  static const std::vector<InverseStep> kCsx = ReaderSteps(InverseRule::CsxSequence);
  static const std::vector<InverseStep> kDcx = ReaderSteps(InverseRule::DcxSequence);
  static const std::vector<InverseStep> kIswap = ReaderSteps(InverseRule::IswapSequence);
  switch (rule) {
    case InverseRule::CsxSequence:
      return kCsx;
    case InverseRule::DcxSequence:
      return kDcx;
    case InverseRule::IswapSequence:
      return kIswap;
    default:
      return {};
  }
}

}  // namespace zentrix
