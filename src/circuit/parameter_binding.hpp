#pragma once
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "circuit/instruction_list.hpp"
#include "circuit/quantum_circuit.hpp"

namespace zentrix {

// Values for parameter names, in the caller's order: names are compared as
// bytes, exactly (same length, same bytes).
using ParameterValuePairs = std::vector<std::pair<std::string, double>>;

// The value of each stored parameter text during one binding. A text that is a
// number as a whole (after leading white space: "0.5", "-0.25", "1e-05", "inf",
// "nan", "0x1p-3") is that number, whatever the pairs say; this is how the
// numbers stored beside the names (a delay's unit, a multi-controlled step's
// control count and sign) become values. Any other text takes the value of the
// first pair with that name. Lookups are constant time.
class ParameterValues {
 public:
  explicit ParameterValues(const ParameterValuePairs& pairs);

  std::optional<double> Find(const std::string& text) const;

 private:
  std::unordered_map<std::string, double> by_name_;
};

// The parameter names a binding would need values for, at any depth, each once
// in the order of first use; texts that bind to themselves as numbers are left
// out.
std::vector<std::string> UnboundParameterNames(const InstructionList& list);

// Binds every instruction of the list, in order, composite bodies first and to
// any depth. An instruction with names gets all their values appended to its
// params and its names removed, and is then resolved to its numeric kind
// (Instruction::ResolveParameters; composite blocks keep their opcode). An
// instruction whose names do not all have a value, or which would hold fewer
// values than its kind reads, is refused with RunTimeError "Parameter not found
// for gate: " + its display name, unchanged; the instructions bound before it
// stay bound. Instructions without names are left untouched.
void AssignParametersInList(InstructionList& list, const ParameterValues& values);

// QuantumCircuit.assign_parameters: binds the circuit itself (inplace; returns
// nullptr) or a copy made as copy makes it with an empty name (returned; the
// circuit is unchanged, also when binding fails). A value that is not finite,
// for a name the circuit uses, is refused with NonFiniteValueError before
// anything is bound.
std::unique_ptr<QuantumCircuit> AssignParameters(QuantumCircuit& circuit, const ParameterValuePairs& values,
                                                 bool inplace);

}  // namespace zentrix
