/*
 * Holds the OpenQASM 3 reader's table of gate words and the lookups built on it. kWordForms gives
 * each token kind its route, its "inv" behaviour and its "ctrl" behaviour. Words() copies that
 * table once and fills in each row's gate from the QASM 2 word wherever that word appends a row
 * rather than calling a method. FindOpenQASMGateWord indexes the filled copy by kind through a
 * hash map built on first use, and the controlled-form, signature, count and WordGate helpers all
 * go through it. InverseSequence converts the gate table's csx, dcx and iswap inverse steps into
 * CircuitGate steps once and keeps them in static vectors for the life of the program.
 */
#include "qasm/openqasm_gate_words.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

#include "circuit/gate.hpp"
#include "gates/composite_gates.hpp"
#include "circuit/quantum_circuit.hpp"
#include "qasm/qasm_token.hpp"
#include "transforms/multi_qubit_gate_methods.hpp"

namespace zentrix {

// Named rather than anonymous: the table spells the enumerators unqualified,
// and those names must not meet other files' in a unity batch.
namespace openqasm_word_rows {

using enum GateRoute;
using enum WordInverse;

// A word whose row is filled in from its QASM 2 word.
constexpr OpenQASMGateWord Word(int32_t kind, GateRoute route, WordInverse inverse,
                                WordControl control = WordControl::Refused, Gates controlRow = GateUnset) {
  // gate starts as GateUnset here; Words() overwrites it when the QASM 2 word appends a row.
  return {kind, route, GateUnset, inverse, control, controlRow};
}

// A word of a composite gate (appended by its QASM 2 word's call), inverted as
// the composite's row says.
constexpr OpenQASMGateWord CompositeWord(int32_t kind, std::string_view name) {
  // A composite whose row says it is its own inverse accepts inv; every other composite refuses
  // it.
  const bool itself = CompositeGateNamed(name).inverse == CompositeInverse::Itself;
  return Word(kind, Operands, itself ? Itself : Refused);
}

// The kind of "unitary", a gate word of this reader with no keyword: a program
// may still name anything so.
constexpr int32_t kUnitaryWordKind = TokenEmpty + 1;

// Token kind, route, what "inv" does and what "ctrl" does; the gate row is
// filled in from the word's QASM 2 word (GateUnset where that word appends by a
// call).
constexpr std::array kWordForms = {
    Word(TokenIdentifier, UserGate, Unread),
    Word(TokenE, UserGate, Unread),
    Word(TokenBarrier, Barrier, Unread),
    CompositeWord(TokenC3sqrtx, "c3sqrtx"),
    CompositeWord(TokenC3x, "c3x"),
    CompositeWord(TokenC4x, "c4x"),
    Word(TokenCcx, Operands, Itself),
    Word(TokenCh, Operands, GateTable),
    Word(TokenCp, Operands, GateTable),
    Word(TokenCrx, Operands, GateTable),
    Word(TokenCry, Operands, GateTable),
    Word(TokenCrz, Operands, GateTable),
    Word(TokenCswap, Operands, Itself),
    Word(TokenCsx, Operands, GateTable),
    Word(TokenCu, Operands, GateTable),
    Word(TokenCu1, Operands, GateTable),
    Word(TokenCu3, Operands, GateTable),
    Word(TokenCs, Operands, GateTable),
    Word(TokenCsdg, Operands, GateTable),
    Word(TokenCt, Operands, Refused),
    Word(TokenCx, Operands, GateTable),
    Word(TokenCxUpper, Operands, GateTable),
    Word(TokenCy, Operands, GateTable),
    Word(TokenCz, Operands, GateTable),
    Word(TokenEcr, Operands, GateTable),
    Word(TokenDcx, Operands, GateTable),
    Word(TokenH, OnEachQubit, GateTable, WordControl::GateTable),
    Word(TokenId, OnEachQubit, GateTable),
    Word(TokenPhase, Operands, GateTable, WordControl::GateTable),
    CompositeWord(TokenRc3x, "rc3x"),
    CompositeWord(TokenRccx, "rccx"),
    // A reset cannot be undone; the reset statement never sets the flag.
    Word(TokenReset, Reset, Refused),
    Word(TokenRx, Operands, GateTable, WordControl::GateTable),
    Word(TokenRxx, Operands, GateTable),
    Word(TokenRy, Operands, GateTable, WordControl::GateTable),
    Word(TokenRz, Operands, GateTable, WordControl::GateTable),
    Word(TokenRv, Operands, GateTable),
    Word(TokenRyy, Operands, GateTable),
    Word(TokenRzx, Operands, GateTable),
    Word(TokenRzz, Operands, GateTable),
    Word(TokenS, OnEachQubit, GateTable, WordControl::GateTable),
    Word(TokenSdg, OnEachQubit, GateTable, WordControl::GateTable),
    Word(TokenSwap, Operands, GateTable),
    Word(TokenSx, OnEachQubit, GateTable, WordControl::GateTable),
    Word(TokenSxdg, OnEachQubit, GateTable),
    Word(TokenT, OnEachQubit, GateTable, WordControl::GateTable),
    Word(TokenTdg, OnEachQubit, GateTable),
    Word(TokenU, Operands, GateTable, WordControl::GateTable),
    Word(TokenUUpper, Operands, GateTable),
    Word(TokenU0, Operands, GateTable),
    Word(TokenU1, Operands, GateTable, WordControl::GateTable),
    Word(TokenU2, Operands, GateTable),
    Word(TokenU3, Operands, GateTable, WordControl::GateTable, GateU3),
    Word(TokenX, OnEachQubit, GateTable, WordControl::GateTable),
    Word(TokenY, OnEachQubit, GateTable, WordControl::GateTable),
    Word(TokenZ, OnEachQubit, GateTable, WordControl::GateTable),
    Word(TokenIswap, Operands, GateTable),
    Word(TokenDelay, Delay, Unread),
    Word(TokenNop, Nop, Unread),
    Word(TokenGphase, GlobalPhase, Unread),
    Word(TokenR, Operands, GateTable),
    Word(kUnitaryWordKind, Matrix, Refused),
};

struct OwnWord {
  std::string_view name;
  int32_t kind;
};
// Names the reader resolves itself, consulted only after the keyword lookup fails.
constexpr OwnWord kOwnWords[] = {{"unitary", kUnitaryWordKind}};

std::unique_ptr<Gate> UnitaryFromEntries(QuantumCircuit& circuit, std::span<const int64_t> qubits,
                                         std::span<const double> v) {
  // Unchecked indexing: the caller must pass eight values, the four entries as (re, im) row by
  // row, and at least one qubit, of which only qubits[0] is used.
  return circuit.unitary({v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, {v[6], v[7]}, static_cast<uint64_t>(qubits[0]), "");
}

// The controlled phase of the csx sequence, through the multi-controlled phase
// method with its one control.
std::unique_ptr<Gate> ControlledPhase(QuantumCircuit& circuit, std::span<const int64_t> qubits,
                                      std::span<const double> values) {
  // qubits[0] is the one control, qubits[1] the target, and values[0] the phase angle.
  return mcp(circuit, values[0], {qubits[0]}, static_cast<uint64_t>(qubits[1]), "");
}

// With no row, Name() gives "mcp" for this gate.
constexpr CircuitGate kControlledPhase{GateUnset, ControlledPhase, "mcp"};

const std::array<OpenQASMGateWord, kWordForms.size()>& Words() {
  static const auto words = [] {
    // The constexpr table is copied and then filled in at run time, because the QASM 2 words are
    // looked up here.
    auto filled = kWordForms;
    for (OpenQASMGateWord& word : filled) {
      const QASM2GateWord* qasm2Word = FindQASM2GateWord(word.kind);
      // A row is taken only when the QASM 2 word has no call; words with a call, or with no QASM 2
      // word, keep GateUnset and are appended through WordGate's call.
      if (qasm2Word != nullptr && qasm2Word->call == nullptr) word.gate = qasm2Word->gate;
    }
    return filled;
  }();
  // Built once as a function-local static, so the pointers that other lookups hand out into this
  // array stay valid.
  return words;
}

// Qubit positions are copied across unchanged, so the two "no second qubit" markers must agree.
static_assert(InverseStep::kNoQubit == SequenceStep::kNoQubit);

// The reader's form of the gate table's inverse steps.
std::vector<InverseStep> ReaderSteps(InverseRule rule) {
  std::vector<InverseStep> steps;
  for (const SequenceStep& step : InverseSteps(rule)) {
    // A step is either the controlled-phase call or the plain row of its kind, and its positions
    // and value are kept as they are.
    const CircuitGate gate = step.form == StepForm::ControlledPhase ? kControlledPhase : CircuitGate::Row(step.kind);
    steps.push_back({gate, step.first, step.second, step.value, step.has_value});
  }
  return steps;
}

}  // namespace openqasm_word_rows

// The call is set, so Name() reports "unitary" rather than the row's QASM name.
const CircuitGate kUnitaryFromEntries{GateUnitary, openqasm_word_rows::UnitaryFromEntries, "unitary"};

int32_t GateWordKind(std::string_view name) {
  // The dialect's keywords are checked first, so an own word is reached only for a name that is
  // not a keyword.
  const QASMKeyword* keyword = FindQASMKeyword(name, kOpenQASM3Dialect);
  if (keyword != nullptr) return keyword->kind;
  for (const openqasm_word_rows::OwnWord& word : openqasm_word_rows::kOwnWords) {
    if (word.name == name) return word.kind;
  }
  return TokenNone;
}

const OpenQASMGateWord* FindGateWordNamed(std::string_view name) { return FindOpenQASMGateWord(GateWordKind(name)); }

bool TakesMatrixEntries(int32_t kind) {
  const OpenQASMGateWord* word = FindOpenQASMGateWord(kind);
  // In the table only the unitary word's row has the Matrix route.
  return word != nullptr && word->route == GateRoute::Matrix;
}

// A gate appended by a call is named by its method, and a row by its QASM name.
std::string_view CircuitGate::Name() const { return call != nullptr ? method : GateQasmName(kind); }

bool IsStdgatesName(std::string_view name) {
  // The gates stdgates.inc defines; the reader's other gate words are its own.
  static constexpr std::string_view kStdgates[] = {
      "p",   "x",   "y",   "z",  "h",   "s",     "sdg", "t",  "tdg", "sx",    "rx",     "ry", "rz", "cx", "cy", "cz",
      "cp",  "crx", "cry", "crz", "ch", "swap", "ccx", "cswap", "cu", "CX", "phase", "cphase", "id", "u1", "u2", "u3"};
  // Exact, case-sensitive match, which is why both "cx" and "CX" are listed.
  return std::find(std::begin(kStdgates), std::end(kStdgates), name) != std::end(kStdgates);
}

const OpenQASMGateWord* FindOpenQASMGateWord(int32_t kind) {
  // Every gate application looks its word up, several times: the first row of
  // each kind is found by one hash instead of a walk over the table.
  static const std::unordered_map<int32_t, const OpenQASMGateWord*> firstRowOfKind = [] {
    std::unordered_map<int32_t, const OpenQASMGateWord*> rows;
    // try_emplace keeps the first row of each kind, so any later row of the same kind is never
    // returned.
    for (const OpenQASMGateWord& word : openqasm_word_rows::Words()) rows.try_emplace(word.kind, &word);
    return rows;
  }();
  const auto row = firstRowOfKind.find(kind);
  return row == firstRowOfKind.end() ? nullptr : row->second;
}

namespace {

// The row whose one-control form a word takes.
const GateKind& ControlRow(const OpenQASMGateWord& word) {
  // control_row wins when set: u3's row appends u but names GateU3 here, so it takes cu3 under a
  // control.
  return GateKindOf(word.control_row != GateUnset ? word.control_row : word.gate);
}

}  // namespace

const OpenQASMGateWord* ControlledGateWord(int32_t kind) {
  const OpenQASMGateWord* word = FindOpenQASMGateWord(kind);
  if (word == nullptr || word->control != WordControl::GateTable) return nullptr;
  const ControlledOf& control = ControlRow(*word).control;
  // The row's one-control form must itself be a gate row; otherwise the word takes no control.
  if (control.one != ControlForm::Gate) return nullptr;
  const auto& words = openqasm_word_rows::Words();
  const auto* controlled = std::find_if(words.begin(), words.end(),
                                        [&](const OpenQASMGateWord& row) { return row.gate == control.kind; });
  return controlled == words.end() ? nullptr : &*controlled;
}

std::vector<double> ControlledGateValues(int32_t kind, std::vector<double> values) {
  const OpenQASMGateWord* word = FindOpenQASMGateWord(kind);
  // An unknown kind returns the values unchanged; otherwise the row's control mapping rewrites
  // them.
  return word == nullptr ? values : MapValues(ControlRow(*word).control.values, values);
}

bool IsBuiltinGateSignatureKind(int32_t kind) {
  const OpenQASMGateWord* word = FindOpenQASMGateWord(kind);
  return word != nullptr && (word->route == GateRoute::OnEachQubit || word->route == GateRoute::Operands);
}

bool MatchesBuiltinGateSignature(int32_t kind, size_t parameters, size_t qubits) {
  if (!IsBuiltinGateSignatureKind(kind)) return false;
  const OpenQASMGateWord& word = *FindOpenQASMGateWord(kind);
  // An OnEachQubit word is defined with no parameters and one qubit, whatever its row takes.
  if (word.route == GateRoute::OnEachQubit) return parameters == 0 && qubits == 1;
  // A word without a row matches only with zero parameters and its QASM 2 word's qubit count.
  return parameters == WordValueCount(word) && qubits == WordQubitCount(word);
}

size_t WordQubitCount(const OpenQASMGateWord& word) {
  if (word.gate != GateUnset) return GateKindOf(word.gate).qubits;
  const QASM2GateWord* qasm2Word = FindQASM2GateWord(word.kind);
  // A word with neither a row nor a QASM 2 word counts zero qubits.
  return qasm2Word != nullptr ? static_cast<size_t>(qasm2Word->qubit_count()) : 0;
}

size_t WordValueCount(const OpenQASMGateWord& word) {
  return word.gate != GateUnset ? GateKindOf(word.gate).values : 0;
}

CircuitGate WordGate(const OpenQASMGateWord& word) {
  if (word.gate != GateUnset) return CircuitGate::Row(word.gate);
  const QASM2GateWord* qasm2Word = FindQASM2GateWord(word.kind);
  // With neither a row nor a QASM 2 word, the result is an empty gate with no kind and no call.
  if (qasm2Word == nullptr) return {};
  return CircuitGate{GateUnset, qasm2Word->call, qasm2Word->method};
}

std::span<const InverseStep> InverseSequence(InverseRule rule) {
  // Each sequence is converted on first call, and the returned spans point into these statics.
  static const std::vector<InverseStep> kCsx = openqasm_word_rows::ReaderSteps(InverseRule::CsxSequence);
  static const std::vector<InverseStep> kDcx = openqasm_word_rows::ReaderSteps(InverseRule::DcxSequence);
  static const std::vector<InverseStep> kIswap = openqasm_word_rows::ReaderSteps(InverseRule::IswapSequence);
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
