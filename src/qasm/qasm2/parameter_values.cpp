/*
 * Computes the double value of an OpenQASM 2 parameter expression by visiting the shared syntax
 * tree, one Of overload per node kind. Operands are evaluated left to right, and the first failure
 * is returned as it stands. Names resolve through a Qasm2ParameterBinding, which checks the
 * language constants first and then a user gate's formal names bound to a call's values. Any node,
 * operator, literal base or function outside OpenQASM 2 fails with kUndefinedOrInvalidParameter at
 * that node's span.
 */
#include "qasm/qasm2/parameter_values.hpp"

#include <cmath>
#include <cstdlib>
#include <type_traits>

#include "qasm/openqasm_error_codes.hpp"
#include "qasm/syntax/qasm2_parameter_words.hpp"

namespace zentrix {

namespace qasm2_parameter_values {

using qasm_execution::Checked;
using qasm_execution::Fail;
namespace syntax = qasm_syntax;

// Division follows IEEE rules, so a zero divisor gives an infinity or NaN rather than a failure.
// Modulo uses std::remainder, which rounds the quotient to the nearest integer: 7 % 4 is 7 - 2*4 =
// -1.
Checked<double> Apply(qasm::BinaryOperator op, double left, double right, const syntax::SourceSpan& span) {
  switch (op) {
    case qasm::BinaryOperator::Add: return left + right;
    case qasm::BinaryOperator::Subtract: return left - right;
    case qasm::BinaryOperator::Multiply: return left * right;
    case qasm::BinaryOperator::Divide: return left / right;
    case qasm::BinaryOperator::Modulo: return std::remainder(left, right);
    default: return Fail(qasm_code::kUndefinedOrInvalidParameter, span);  // no operator of the language
  }
}

class Evaluator {
 public:
  explicit Evaluator(const Qasm2ParameterBinding& binding) : binding_(binding) {}

  // Operands left to right, so that the first failure is the leftmost.
  Checked<double> Evaluate(const syntax::Expression& expression) const {
    // std::visit picks the Of overload that matches the held alternative. A non-template overload
    // beats the catch-all template, so only kinds without their own overload reach that template.
    return std::visit([&](const auto& node) { return Of(node, expression.span); }, expression.node);
  }

 private:
  Checked<double> Of(const syntax::FloatLiteral& literal, const syntax::SourceSpan&) const { return literal.value; }

  // A number written without point or exponent, where a parser keeps it an integer.
  Checked<double> Of(const syntax::IntegerLiteral& literal, const syntax::SourceSpan& span) const {
    // Only decimal integers are accepted, so any other base fails. strtod then reads the digits,
    // and an integer too large for a double becomes infinity rather than a failure.
    if (literal.base != 10) return Fail(qasm_code::kUndefinedOrInvalidParameter, span);
    return std::strtod(literal.digits.c_str(), nullptr);
  }

  Checked<double> Of(const syntax::Identifier& name, const syntax::SourceSpan& span) const {
    if (const auto value = binding_.ValueOf(name.name)) return *value;
    return Fail(qasm_code::kUndefinedOrInvalidParameter, span);
  }

  Checked<double> Of(const syntax::UnaryExpression& unary, const syntax::SourceSpan& span) const {
    Checked<double> operand = Evaluate(*unary.operand);
    if (!operand) return operand;
    // The operand is evaluated before the operator is checked, so a failure inside the operand is
    // reported ahead of an unsupported sign.
    if (unary.op != qasm::UnaryOperator::Negate) return Fail(qasm_code::kUndefinedOrInvalidParameter, span);
    return -*operand;
  }

  Checked<double> Of(const syntax::BinaryExpression& binary, const syntax::SourceSpan& span) const {
    Checked<double> left = Evaluate(*binary.left);
    if (!left) return left;
    Checked<double> right = Evaluate(*binary.right);
    if (!right) return right;
    return Apply(binary.op, *left, *right, span);
  }

  Checked<double> Of(const syntax::CallExpression& call, const syntax::SourceSpan& span) const {
    const syntax::Qasm2Function* function = syntax::FindQasm2Function(call.name);
    // A known function name with no argument or with several arguments fails at the call's span,
    // just as an unknown name does.
    if (function == nullptr || call.arguments.size() != 1) {
      return Fail(qasm_code::kUndefinedOrInvalidParameter, span);
    }
    Checked<double> argument = Evaluate(*call.arguments.front());
    if (!argument) return argument;
    return function->apply(*argument);
  }

  // Nothing else stands in an OpenQASM 2 parameter.
  template <class Node>
  Checked<double> Of(const Node&, const syntax::SourceSpan& span) const {
    return Fail(qasm_code::kUndefinedOrInvalidParameter, span);
  }

  // Held by reference, so the binding must outlive the evaluator; EvaluateQasm2Parameter keeps it
  // only for one call.
  const Qasm2ParameterBinding& binding_;
};

}  // namespace qasm2_parameter_values

// Constants are looked up before formal names, so a formal parameter spelled like a constant never
// receives the call's value.
std::optional<double> Qasm2ParameterBinding::ValueOf(std::string_view name) const {
  if (const auto constant = qasm_syntax::Qasm2Constant(name)) return constant;
  // Scans from the back so that a repeated formal name resolves to its last position. For example,
  // names {a, b, a} with values {1, 2} find a at index 2, which is past both values, and so yield
  // nothing rather than 1.
  for (size_t i = names.size(); i-- > 0;) {
    if (names[i] != name) continue;
    if (i < values.size()) return values[i];
    return std::nullopt;  // the last name of that text wins, even when the call leaves it unbound
  }
  return std::nullopt;
}

qasm_execution::Checked<double> EvaluateQasm2Parameter(const qasm_syntax::Expression& expression,
                                                       const Qasm2ParameterBinding& binding) {
  return qasm2_parameter_values::Evaluator(binding).Evaluate(expression);
}

}  // namespace zentrix
