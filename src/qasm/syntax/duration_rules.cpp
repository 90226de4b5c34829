// The kinds of timing expressions, bottom-up over the tree.
#include "qasm/syntax/duration_rules.hpp"

namespace zentrix::qasm_syntax {

namespace {

using K = TimingKind;

// The kind of `left op right` for the operators durations take part in;
// nothing where the language leaves the pair undefined.
std::optional<K> ArithmeticKind(BinaryOperator op, K left, K right) {
  const bool leftDuration = left == K::Duration;
  const bool rightDuration = right == K::Duration;
  // Without a duration operand the pair is plain arithmetic: for example, 2 * 3 is a Number for
  // any operator.
  if (!leftDuration && !rightDuration) return K::Number;
  switch (op) {
    case BinaryOperator::Add:
    case BinaryOperator::Subtract:
      // Only duration plus or minus duration is defined; 10ns + 2 is refused.
      if (leftDuration && rightDuration) return K::Duration;
      return std::nullopt;
    case BinaryOperator::Multiply:
      if (leftDuration && rightDuration) return std::nullopt;
      // dt * 2 and 2 * dt are durations; dt * dt is refused.
      return K::Duration;
    case BinaryOperator::Divide:
      if (!leftDuration) return std::nullopt;
      // dt / dt is a ratio (Number), dt / 2 is a Duration, and 2 / dt is refused.
      return rightDuration ? K::Number : K::Duration;
    case BinaryOperator::Modulo:
    case BinaryOperator::Power:
      return std::nullopt;
    default:
      // These operators give Unknown rather than nothing, so they record no fault.
      return K::Unknown;  // comparisons and the rest: not timing arithmetic
  }
}

class Checker {
 public:
  explicit Checker(const NameTimingKind& nameKind) : name_kind_(nameKind) {}

  K Kind(const Expression& e) {
    if (e.As<TimingLiteral>()) return K::Duration;
    if (e.As<IntegerLiteral>() || e.As<FloatLiteral>()) return K::Number;
    // An empty nameKind leaves every name Unknown.
    if (const auto* name = e.As<Identifier>()) return name_kind_ ? name_kind_(*name) : K::Unknown;
    if (const auto* unary = e.As<UnaryExpression>()) {
      const K operand = Kind(*unary->operand);
      // Only negation keeps its operand's kind.
      return unary->op == UnaryOperator::Negate ? operand : K::Unknown;
    }
    if (const auto* binary = e.As<BinaryExpression>()) return Binary(e, *binary);
    return K::Unknown;
  }

  std::optional<SourceSpan> fault;

 private:
  K Binary(const Expression& e, const BinaryExpression& binary) {
    const K left = Kind(*binary.left);
    const K right = Kind(*binary.right);
    // Unknown spreads upward without a fault, so an unresolved name never causes one.
    if (left == K::Unknown || right == K::Unknown) return K::Unknown;
    const std::optional<K> kind = ArithmeticKind(binary.op, left, right);
    if (!kind) {
      // Only the first fault is kept, and the left operand is visited before the right.
      if (!fault) fault = e.span;
      return K::Unknown;
    }
    return *kind;
  }

  // Held by reference, so the caller's nameKind must outlive the checker.
  const NameTimingKind& name_kind_;
};

}  // namespace

TimingCheck CheckTimingExpression(const Expression& expression, const NameTimingKind& nameKind) {
  Checker checker(nameKind);
  const K kind = checker.Kind(expression);
  return {kind, checker.fault};
}

std::optional<SourceSpan> FindNonDuration(const Expression& expression, const NameTimingKind& nameKind) {
  const TimingCheck check = CheckTimingExpression(expression, nameKind);
  // A fault takes precedence. Otherwise an expression that is wholly a Number is reported at its
  // own span, and Unknown gives nothing.
  if (check.fault) return check.fault;
  if (check.kind == K::Number) return expression.span;
  return std::nullopt;
}

bool IsNegativeTimingLiteral(const Expression& expression) {
  const auto* negation = expression.As<UnaryExpression>();
  if (negation == nullptr || negation->op != UnaryOperator::Negate) return false;
  const auto* literal = negation->operand->As<TimingLiteral>();
  // Only a negation applied directly to a literal with a positive value counts; -(-5ns) and -0ns
  // do not.
  return literal != nullptr && literal->value > 0;
}

}  // namespace zentrix::qasm_syntax
