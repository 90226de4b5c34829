#pragma once
// The OpenQASM 3 reader's gate words: what DispatchGate does with each token
// kind. What a gate is (its qubits, its values, its inverse partner or rule)
// is read from the gate table; this table keeps only what belongs to the
// reader: which gate a word becomes and the shape its operands must have.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "gates/gate_kinds.hpp"
#include "qasm/qasm2_gate_words.hpp"

namespace zentrix {

// How a gate word's record becomes gates.
enum class GateRoute : uint8_t {
  OnEachQubit,  // every listed qubit in turn; operands and parameters are not checked
  Operands,     // operands of one common size, position by position, with the gate's value count
  Barrier,      // one barrier over every listed qubit
  Reset,        // a reset on every listed qubit
  Delay,        // one operand, one duration in nanoseconds
  Nop,          // nothing
  GlobalPhase,  // no operand, one angle added to the circuit's phase
  Matrix,       // one operand, each listed qubit, a 2x2 matrix's entries as (re, im) row by row
  UserGate,     // the body, once per broadcast position
};

// What "inv" does to a gate word.
enum class WordInverse : uint8_t {
  GateTable,  // the inverse rule of the gate's row
  Itself,     // its own inverse (a gate built from basis gates, which has no row to say so)
  Refused,    // E95: no gate undoes it here
  Unread,     // the flag is not read
};

// One gate as it reaches the circuit: a row of the gate table, appended by
// AppendGateKind, or, for a gate built from basis gates (or a statement word
// such as reset), the call of its circuit method.
struct CircuitGate {
  Gates kind = GateUnset;
  QASM2GateCall call = nullptr;
  std::string_view method;  // the call's circuit method; empty for a row

  static constexpr CircuitGate Row(Gates kind) { return {kind, nullptr, {}}; }
  // The method's name, or the row's QASM name.
  std::string_view Name() const;
};

// What "ctrl" (or "negctrl") under one control does to a gate word.
enum class WordControl : uint8_t {
  Refused,    // E96
  GateTable,  // the one-control form of the row (of control_row where set), values mapped as it says
};

struct OpenQASMGateWord {
  int32_t kind;  // token kind
  GateRoute route;
  Gates gate;          // the row the word becomes; GateUnset when it is appended by its QASM 2 word's call
  WordInverse inverse;
  WordControl control = WordControl::Refused;
  // The row whose controlled form the word takes where it is not `gate` (u3
  // appends u, and takes cu3 under a control).
  Gates control_row = GateUnset;
};

// The token kind of a gate's name: its keyword's, or that of a word the reader
// alone knows ("unitary", which writers emit for a caller's matrix); TokenNone
// for any other name.
int32_t GateWordKind(std::string_view name);
// The word of a gate's name (FindOpenQASMGateWord of GateWordKind), or nullptr.
const OpenQASMGateWord* FindGateWordNamed(std::string_view name);
// Whether a gate word takes a matrix's complex entries rather than angles.
bool TakesMatrixEntries(int32_t kind);
// The gate a Matrix word appends on one qubit, from its entries (re, im) row by row.
extern const CircuitGate kUnitaryFromEntries;

// The row of a token kind, or nullptr for a kind the dispatcher has no handler for.
const OpenQASMGateWord* FindOpenQASMGateWord(int32_t kind);

// The word of a gate's form under one control (ch for h), or nullptr when the
// word takes no control.
const OpenQASMGateWord* ControlledGateWord(int32_t kind);
// The values of that form from the gate's (u gains the global phase 0 of cu);
// a count the gate does not take stays wrong, for the dispatcher to refuse.
std::vector<double> ControlledGateValues(int32_t kind, std::vector<double> values);

// A gate word that a program may define itself (a gate applier or a direct
// gate method; not barrier, reset, delay, nop or gphase).
bool IsBuiltinGateSignatureKind(int32_t kind);
// One of the gates stdgates.inc defines (the reader's other words are its own).
bool IsStdgatesName(std::string_view name);
// Such a definition has the built-in's numbers of parameters and qubits.
bool MatchesBuiltinGateSignature(int32_t kind, size_t parameters, size_t qubits);

// Qubits and values of one application: the row's, or for a word without a row
// its QASM 2 word's (the multi-qubit gates take no values).
size_t WordQubitCount(const OpenQASMGateWord& word);
size_t WordValueCount(const OpenQASMGateWord& word);

// The gate a word's call appends before any modifier changes it.
CircuitGate WordGate(const OpenQASMGateWord& word);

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
