// The one evaluator of the front end: every expression node becomes a
// ClassicalValue through the value layer (operator table, conversion table,
// built-in functions, value access).
#pragma once
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "qasm/execution/checked.hpp"
#include "qasm/execution/execution_context.hpp"
#include "qasm/syntax/statement.hpp"
#include "qasm/syntax/syntax_limits.hpp"
#include "qasm/values/classical_value.hpp"
#include "qasm/values/value_outcome.hpp"

namespace zentrix::qasm_execution {

using qasm::ClassicalType;
using qasm::ClassicalValue;
using qasm_syntax::Expression;

Checked<ClassicalValue> Evaluate(ExecutionContext& context, const Expression& expression);

// An expression's value made where it is to be held: an optional that holds
// it converts from this (emplace), so the result is not moved once more.
struct Evaluation {
  ExecutionContext& context;
  const Expression& expression;
  operator Checked<ClassicalValue>() const { return Evaluate(context, expression); }  // NOLINT: implicit on purpose
};

// How deep statements, calls and expressions may nest (DepthGuard's bound).
// An OpenQASM 2 parameter is as deep as its parser lets it be (a thousand
// levels, each a few nodes deep): no bound there.
inline uint32_t NestingBound(const ExecutionContext& context) {
  return context.dialect == qasm_syntax::Dialect::OpenQasm2 ? std::numeric_limits<uint32_t>::max()
                                                             : qasm_syntax::kMaxSyntaxNesting;
}

// The value of an integer literal as written: an int, or a uint when only 64 unsigned bits hold it.
qasm::Outcome<ClassicalValue> IntegerLiteralNodeValue(const qasm_syntax::IntegerLiteral& literal);

// The value as one of `type`, converted as an assignment converts; a brace
// list becomes an array of that type.
Checked<ClassicalValue> EvaluateAs(ExecutionContext& context, const Expression& expression, const ClassicalType& type);

// The conversion of an assignment or initialisation to `type`: the value
// layer's implicit conversion, and a bit[n] into a one-dimensional array of n
// numbers (see the definition for the order of its bits).
Checked<ClassicalValue> ConvertForAssignment(const ClassicalValue& value, const ClassicalType& type, SourceSpan span);

// Literals, constants and what operators and built-in functions make of them.
bool IsConstantExpression(ExecutionContext& context, const Expression& expression);

// Integer literals and what operators make of them (1, -2, 2 * 3): no names, no calls.
bool IsWrittenInteger(const Expression& expression);

// An integer written out in numbers (1, -2, 2 * 3) where an angle is due, as
// the real it writes: an angle takes it as radians. Any other value as it is
// (the integer value of a name or call does not become an angle).
ClassicalValue WrittenIntegerAsReal(const ClassicalValue& value, const Expression& expression,
                                    const ClassicalType& type);

// An OpenQASM 2 gate parameter, read as a real; a value of another kind
// (which that dialect's parser never makes) fails with E18 at the expression.
Checked<double> EvaluateReal(ExecutionContext& context, const Expression& expression);

// An integer where the language wants one: designators, indices, sizes.
Checked<int64_t> EvaluateInteger(ExecutionContext& context, const Expression& expression);

// The truth of a condition.
Checked<bool> EvaluateCondition(ExecutionContext& context, const Expression& expression);

// The positions one index of a value of n elements selects: an integer (one
// position), a range (open bounds run to the ends, inclusive end) or a set.
// Positions are offsets in [0, n). single tells an integer from a selection.
struct Selection {
  std::vector<int64_t> positions;
  bool single = false;
};
Checked<Selection> SelectPositions(ExecutionContext& context, const Expression& index, uint64_t n);

// The integers a loop range names, in order. Step 0 is refused.
Checked<std::vector<int64_t>> RangeValues(ExecutionContext& context, const qasm_syntax::RangeExpression& range,
                                          SourceSpan span);

// target[...] read from a value.
Checked<ClassicalValue> IndexValue(ExecutionContext& context, ClassicalValue target,
                                   const qasm_syntax::IndexExpression& index);

// The circuit qubits a quantum operand names: a register or qubit name, an
// alias, an indexed or sliced register.
Checked<std::vector<int64_t>> QubitOperand(ExecutionContext& context, const Expression& operand);
// The same into qubits, whose storage is reused (a gate call's working lists).
Checked<bool> QubitOperandInto(ExecutionContext& context, const Expression& operand, std::vector<int64_t>& qubits);

// A type node with its designators evaluated.
Checked<ClassicalType> ResolveType(ExecutionContext& context, const qasm_syntax::TypeNode& type);
// The same for a declaration's type, where a width that cannot be evaluated
// is refused as no non-negative integer (E12).
Checked<ClassicalType> ResolveDeclaredType(ExecutionContext& context, const qasm_syntax::TypeNode& type);
// The value a declaration without initialiser holds: zero of every kind.
ClassicalValue ZeroValue(const ClassicalType& type);

// A call of a subroutine: its value, or none for a subroutine without
// return type. Defined with the statements, which its body runs.
Checked<std::optional<ClassicalValue>> CallSubroutine(ExecutionContext& context,
                                                      const qasm_syntax::CallExpression& call, SourceSpan span);
// The same call with its arguments as written elsewhere: a subroutine called
// in the form of a gate call.
using CallArguments = std::span<const Expression* const>;
Checked<std::optional<ClassicalValue>> CallSubroutine(ExecutionContext& context, const std::string& name,
                                                      CallArguments arguments, SourceSpan span);

}  // namespace zentrix::qasm_execution
