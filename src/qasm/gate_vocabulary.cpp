#include "qasm/gate_vocabulary.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

#include "circuit/gate.hpp"
#include "circuit/quantum_circuit.hpp"
#include "gates/composite_gates.hpp"
#include "transforms/multi_qubit_gate_methods.hpp"

namespace zentrix {

// Named rather than anonymous: the table spells the enumerators unqualified,
// and those names must not meet other files' in a unity batch.
namespace gate_vocabulary_rows {

using enum GateRoute;
using enum WordInverse;
using namespace gate_word_calls;

constexpr uint8_t kBoth = kWordInQASM2 | kWordInOpenQASM3;
constexpr WordControl kNoControl = WordControl::Refused;
constexpr WordControl kControl = WordControl::GateTable;

// One word as the table spells it. `row` (a QASM name of the gate table) is
// the row the word appends or, for a word its circuit method appends, the row
// whose qubits it takes; both rows are found when the vocabulary is first read.
struct WordForm {
  GateWord word;
  std::string_view row;
  std::string_view control_row;
};

// A word that appends the gate table's row named `row` (its own name when empty).
constexpr WordForm Row(std::string_view name, std::string_view row, GateRoute route, WordInverse inverse,
                       WordControl control = kNoControl, std::string_view controlRow = {}) {
  return {{name, route, GateUnset, {}, 0, inverse, control, GateUnset, false, kBoth},
          row.empty() ? name : row,
          controlRow};
}
// A word appended by the call of its circuit method, over `qubits` qubits or
// those of the row named `row`.
constexpr WordForm Call(std::string_view name, GateRoute route, WordInverse inverse, GateWordCall call,
                        uint8_t qubits, std::string_view row = {}) {
  return {{name, route, GateUnset, {GateUnset, call, name}, qubits, inverse, kNoControl, GateUnset, false, kBoth},
          row,
          {}};
}
// A word appended by the call of its circuit method that builds a composite
// gate; its qubits and inverse are the composite's row's.
constexpr WordForm Composite(std::string_view name, GateWordCall call) {
  const CompositeGate& row = CompositeGateNamed(name);
  return Call(name, Operands, row.inverse == CompositeInverse::Itself ? Itself : Refused, call, row.qubits);
}
// A word with no gate of its own.
constexpr WordForm Bare(std::string_view name, GateRoute route, WordInverse inverse, uint8_t dialects = kBoth) {
  return {{name, route, GateUnset, {}, 0, inverse, kNoControl, GateUnset, false, dialects}, {}, {}};
}
// A word stdgates.inc defines.
constexpr WordForm Std(WordForm form) {
  form.word.stdgates = true;
  return form;
}
// A word an OpenQASM 2 source calls only once it declares the gate.
constexpr WordForm Declared(WordForm form) {
  form.word.needs_declaration = true;
  return form;
}
// A word of one dialect alone.
constexpr WordForm Only(uint8_t dialects, WordForm form) {
  form.word.dialects = dialects;
  return form;
}

// Where several words become one row, the first is the one "ctrl" of a
// smaller gate leads to (cx before cnot and CX).
constexpr std::array kWordForms = {
    Bare("E", UserGate, Unread, kWordInOpenQASM3),
    Bare("e", UserGate, Unread, kWordInOpenQASM3),
    Call("barrier", Barrier, Unread, BarrierOver, 0),
    Composite("c3sqrtx", C3sqrtx),
    Composite("c3x", C3x),
    Composite("c4x", C4x),
    Std(Call("ccx", Operands, Itself, Ccx, 0, "ccx")),
    Std(Row("ch", {}, Operands, GateTable)),
    Std(Row("cp", {}, Operands, GateTable)),
    Std(Row("cphase", "cp", Operands, GateTable)),
    Std(Row("crx", {}, Operands, GateTable)),
    Std(Row("cry", {}, Operands, GateTable)),
    Std(Row("crz", {}, Operands, GateTable)),
    Std(Call("cswap", Operands, Itself, Cswap, 0, "cswap")),
    Row("csx", {}, Operands, GateTable),
    Std(Row("cu", {}, Operands, GateTable)),
    Row("cu1", {}, Operands, GateTable),
    Row("cu3", {}, Operands, GateTable),
    Declared(Row("cs", {}, Operands, GateTable)),
    Declared(Row("csdg", {}, Operands, GateTable)),
    Declared(Row("ct", {}, Operands, Refused)),
    Std(Row("cx", {}, Operands, GateTable)),
    Row("cnot", "cx", Operands, GateTable),
    Std(Row("CX", "cx", Operands, GateTable)),
    Std(Row("cy", {}, Operands, GateTable)),
    Std(Row("cz", {}, Operands, GateTable)),
    Row("ecr", {}, Operands, GateTable),
    Declared(Row("dcx", {}, Operands, GateTable)),
    Std(Row("h", {}, OnEachQubit, GateTable, kControl)),
    Std(Row("id", "i", OnEachQubit, GateTable)),
    // OpenQASM 3 measures by a statement of its own.
    Only(kWordInQASM2, Call("measure", Measure, Unread, MeasureInto, 0)),
    Std(Row("phase", "p", Operands, GateTable, kControl)),
    Std(Row("p", {}, Operands, GateTable, kControl)),
    Composite("rc3x", Rc3x),
    Composite("rccx", Rccx),
    // A reset cannot be undone; the reset statement never sets the flag.
    Call("reset", Reset, Refused, gate_word_calls::Reset, 0),
    Std(Row("rx", {}, Operands, GateTable, kControl)),
    Row("rxx", {}, Operands, GateTable),
    Std(Row("ry", {}, Operands, GateTable, kControl)),
    Std(Row("rz", {}, Operands, GateTable, kControl)),
    Declared(Row("rv", {}, Operands, GateTable)),
    Declared(Row("ryy", {}, Operands, GateTable)),
    Declared(Row("rzx", {}, Operands, GateTable)),
    Row("rzz", {}, Operands, GateTable),
    Std(Row("s", {}, OnEachQubit, GateTable, kControl)),
    Std(Row("sdg", {}, OnEachQubit, GateTable, kControl)),
    Std(Row("swap", {}, Operands, GateTable)),
    Std(Row("sx", {}, OnEachQubit, GateTable, kControl)),
    Row("sxdg", {}, OnEachQubit, GateTable),
    Std(Row("t", {}, OnEachQubit, GateTable, kControl)),
    Std(Row("tdg", {}, OnEachQubit, GateTable)),
    Row("u", {}, Operands, GateTable, kControl),
    Row("U", "u", Operands, GateTable),
    Row("u0", {}, Operands, GateTable),
    Std(Row("u1", {}, Operands, GateTable, kControl)),
    Std(Row("u2", {}, Operands, GateTable)),
    Std(Row("u3", "u", Operands, GateTable, kControl, "u3")),
    Std(Row("x", {}, OnEachQubit, GateTable, kControl)),
    Std(Row("y", {}, OnEachQubit, GateTable, kControl)),
    Std(Row("z", {}, OnEachQubit, GateTable, kControl)),
    Row("iswap", {}, Operands, GateTable),
    Call("delay", Delay, Unread, DelayNs, 0, "delay"),
    Bare("nop", Nop, Unread, kWordInOpenQASM3),
    Bare("gphase", GlobalPhase, Unread, kWordInOpenQASM3),
    Declared(Row("r", {}, Operands, GateTable)),
    // What writers emit for a caller's matrix: a word of this reader alone.
    Bare("unitary", Matrix, Refused, kWordInOpenQASM3),
};

Gates RowNamed(std::string_view name) {
  const GateKind* row = name.empty() ? nullptr : FindGateKindByName(name);
  return row != nullptr ? row->opcode : GateUnset;
}

const std::array<GateWord, kWordForms.size()>& Words() {
  static const auto words = [] {
    std::array<GateWord, kWordForms.size()> filled{};
    for (size_t k = 0; k < kWordForms.size(); ++k) {
      const WordForm& form = kWordForms[k];
      filled[k] = form.word;
      const Gates row = RowNamed(form.row);
      if (form.word.call.call == nullptr) filled[k].gate = row;
      if (form.word.call.call != nullptr && row != GateUnset) {
        filled[k].qubits = GateKindOf(row).qubits;
        filled[k].values = GateKindOf(row).values;
      }
      filled[k].control_row = RowNamed(form.control_row);
    }
    return filled;
  }();
  return words;
}

std::unique_ptr<Gate> UnitaryFromEntries(QuantumCircuit& circuit, std::span<const int64_t> qubits,
                                         std::span<const double> v) {
  return circuit.unitary({v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, {v[6], v[7]}, static_cast<uint64_t>(qubits[0]), "");
}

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

// The row whose one-control form a word takes.
const GateKind& ControlRow(const GateWord& word) {
  return GateKindOf(word.control_row != GateUnset ? word.control_row : word.gate);
}

}  // namespace gate_vocabulary_rows

using gate_vocabulary_rows::Words;

const CircuitGate kUnitaryFromEntries{GateUnitary, gate_vocabulary_rows::UnitaryFromEntries, "unitary"};

namespace gate_vocabulary_rows {

using WordsByName = std::unordered_map<std::string_view, const GateWord*>;

WordsByName IndexWords(uint8_t dialect) {
  WordsByName words;
  for (const GateWord& word : Words()) {
    if ((word.dialects & dialect) != 0) words.try_emplace(word.name, &word);
  }
  return words;
}

}  // namespace gate_vocabulary_rows

const GateWord* FindGateWord(std::string_view name, uint8_t dialect) {
  // Every gate application looks its word up: one hash per dialect instead of a walk over the table.
  static const auto qasm2 = gate_vocabulary_rows::IndexWords(kWordInQASM2);
  static const auto openqasm3 = gate_vocabulary_rows::IndexWords(kWordInOpenQASM3);
  const auto& byName = dialect == kWordInQASM2 ? qasm2 : openqasm3;
  const auto found = byName.find(name);
  return found == byName.end() ? nullptr : found->second;
}

const GateWord* FindGateWord(std::string_view name) { return FindGateWord(name, kWordInOpenQASM3); }

std::span<const GateWord> GateWords() { return Words(); }

std::string_view CircuitGate::Name() const { return call != nullptr ? method : GateQasmName(kind); }

bool IsStdgatesName(std::string_view name) {
  const GateWord* word = FindGateWord(name);
  return word != nullptr && word->stdgates;
}

const GateWord* ControlledGateWord(const GateWord& word) {
  if (word.control != WordControl::GateTable) return nullptr;
  const ControlledOf& control = gate_vocabulary_rows::ControlRow(word).control;
  if (control.one != ControlForm::Gate) return nullptr;
  const auto& words = Words();
  const auto* controlled =
      std::find_if(words.begin(), words.end(), [&](const GateWord& row) { return row.gate == control.kind; });
  return controlled == words.end() ? nullptr : &*controlled;
}

std::vector<double> ControlledGateValues(const GateWord& word, std::vector<double> values) {
  return MapValues(gate_vocabulary_rows::ControlRow(word).control.values, values);
}

bool IsDefinableGateWord(const GateWord& word) {
  return word.route == GateRoute::OnEachQubit || word.route == GateRoute::Operands;
}

bool MatchesBuiltinGateSignature(const GateWord& word, size_t parameters, size_t qubits) {
  if (!IsDefinableGateWord(word)) return false;
  if (word.route == GateRoute::OnEachQubit) return parameters == 0 && qubits == 1;
  return parameters == WordValueCount(word) && qubits == WordQubitCount(word);
}

size_t WordQubitCount(const GateWord& word) {
  return word.gate != GateUnset ? GateKindOf(word.gate).qubits : word.qubits;
}

size_t WordValueCount(const GateWord& word) {
  return word.gate != GateUnset ? GateKindOf(word.gate).values : word.values;
}

CircuitGate WordGate(const GateWord& word) {
  return word.gate != GateUnset ? CircuitGate::Row(word.gate) : word.call;
}

std::span<const InverseStep> InverseSequence(InverseRule rule) {
  static const std::vector<InverseStep> kCsx = gate_vocabulary_rows::ReaderSteps(InverseRule::CsxSequence);
  static const std::vector<InverseStep> kDcx = gate_vocabulary_rows::ReaderSteps(InverseRule::DcxSequence);
  static const std::vector<InverseStep> kIswap = gate_vocabulary_rows::ReaderSteps(InverseRule::IswapSequence);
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
