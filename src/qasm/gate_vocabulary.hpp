#pragma once
// The QASM readers' gate words, keyed by the word as written. What a gate is
// (its qubits, its values, its inverse partner or rule, its controlled form)
// is read from its row of the gate table; a word keeps only what belongs to
// the readers: which row (or circuit method) it becomes, how its operands are
// read, what "inv" and "ctrl" do to it, and which dialects know it.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "gates/gate_kinds.hpp"
#include "qasm/gate_word_calls.hpp"

namespace zentrix {

// How a gate word's call becomes gates.
enum class GateRoute : uint8_t {
  OnEachQubit,  // every listed qubit in turn; operands and parameters are not checked
  Operands,     // operands of one common size, position by position, with the gate's value count
  Barrier,      // one barrier over every listed qubit
  Reset,        // a reset on every listed qubit
  Delay,        // one operand, one duration in nanoseconds
  Nop,          // nothing
  GlobalPhase,  // no operand, one angle added to the circuit's phase
  Matrix,       // one operand, each listed qubit, a 2x2 matrix's entries as (re, im) row by row
  UserGate,     // a word reserved for a program's gate: no built-in of that name
  Measure,      // OpenQASM 2's measurement as a word: the qubit, then its classical bit
};

// What "inv" does to a gate word.
enum class WordInverse : uint8_t {
  GateTable,  // the inverse rule of the gate's row
  Itself,     // its own inverse (a gate built from basis gates, which has no row to say so)
  Refused,    // E95: no gate undoes it here
  Unread,     // the flag is not read
};

// What "ctrl" (or "negctrl") under one control does to a gate word.
enum class WordControl : uint8_t {
  Refused,    // E96
  GateTable,  // the one-control form of the row (of control_row where set), values mapped as it says
};

// One gate as it reaches the circuit: a row of the gate table, appended by
// AppendGateKind, or, for a gate built from basis gates (or a statement word
// such as reset), the call of its circuit method.
struct CircuitGate {
  Gates kind = GateUnset;
  GateWordCall call = nullptr;
  std::string_view method;  // the call's circuit method; empty for a row

  static constexpr CircuitGate Row(Gates kind) { return {kind, nullptr, {}}; }
  // The method's name, or the row's QASM name.
  std::string_view Name() const;
};

// Dialect bits of a word: which readers know it.
inline constexpr uint8_t kWordInQASM2 = 1;
inline constexpr uint8_t kWordInOpenQASM3 = 2;

struct GateWord {
  std::string_view name;  // the word as written, compared byte for byte
  GateRoute route;
  Gates gate;        // the row the word becomes; GateUnset when its circuit method appends it
  CircuitGate call;  // the method's call for a word without a row
  uint8_t qubits;    // qubits of a call without a row
  WordInverse inverse;
  WordControl control;
  // The row whose controlled form the word takes where it is not `gate` (u3
  // appends u, and takes cu3 under a control).
  Gates control_row;
  bool stdgates;     // one of the gates stdgates.inc defines
  uint8_t dialects;  // kWordInQASM2 | kWordInOpenQASM3
  // Values of a call whose method takes the counts of a row (delay's duration).
  uint8_t values = 0;
  // OpenQASM 2: a word outside qelib1.inc that a source may only call once it
  // declares the gate itself (as other tools write it: "gate ryy(theta) a,b { ... }").
  bool needs_declaration = false;
};

// The OpenQASM 3 word of a gate's name, or nullptr for a name that is no gate word.
const GateWord* FindGateWord(std::string_view name);
// The word of a gate's name in one dialect (kWordInQASM2 or kWordInOpenQASM3).
const GateWord* FindGateWord(std::string_view name, uint8_t dialect);
// Every word of the vocabulary, in the table's order.
std::span<const GateWord> GateWords();
// The gate a Matrix word appends on one qubit, from its entries (re, im) row by row.
extern const CircuitGate kUnitaryFromEntries;

// The word of a gate's form under one control (ch for h), or nullptr when the
// word takes no control.
const GateWord* ControlledGateWord(const GateWord& word);
// The values of that form from the gate's (u gains the global phase 0 of cu);
// a count the gate does not take stays wrong, for the dispatcher to refuse.
std::vector<double> ControlledGateValues(const GateWord& word, std::vector<double> values);

// A gate word that a program may define itself (a gate applier or a direct
// gate method; not barrier, reset, delay, nop or gphase).
bool IsDefinableGateWord(const GateWord& word);
// One of the gates stdgates.inc defines (the reader's other words are its own).
bool IsStdgatesName(std::string_view name);
// Such a definition has the built-in's numbers of parameters and qubits.
bool MatchesBuiltinGateSignature(const GateWord& word, size_t parameters, size_t qubits);

// Qubits and values of one application: the row's, or for a word without a row
// `qubits` and `values`.
size_t WordQubitCount(const GateWord& word);
size_t WordValueCount(const GateWord& word);

// The gate a word's call appends before any modifier changes it.
CircuitGate WordGate(const GateWord& word);

// One gate of an inverse sequence: the positions of its qubits in the broadcast
// position (0 the first operand, 1 the second; kNoQubit when it has one qubit)
// and its one value, if the gate takes one.
struct InverseStep {
  static constexpr uint8_t kNoQubit = 255;
  CircuitGate gate;
  uint8_t first;
  uint8_t second = kNoQubit;
  double value = 0.0;
  bool has_value = false;
};

// The gates, in order, that undo one position of a csx, dcx or iswap (the gate
// table's steps); empty for any other rule.
std::span<const InverseStep> InverseSequence(InverseRule rule);

}  // namespace zentrix
