// What a timing expression is, from its form: a duration, a plain number, or
// not known without the declarations its names refer to. Durations take a
// unit; they add to and subtract from durations, scale by numbers, and a
// duration divided by a duration is a number.
#pragma once
#include <functional>
#include <optional>

#include "qasm/syntax/expression.hpp"

namespace zentrix::qasm_syntax {

enum class TimingKind : uint8_t { Duration, Number, Unknown };

// The kind of an identifier: Unknown where no declarations are at hand.
using NameTimingKind = std::function<TimingKind(const Identifier&)>;

struct TimingCheck {
  TimingKind kind = TimingKind::Unknown;
  std::optional<SourceSpan> fault;  // an operator the language does not define on its operands
};

TimingCheck CheckTimingExpression(const Expression& expression, const NameTimingKind& nameKind = {});

// Where an expression that must be a duration is not one (a unitless number,
// or arithmetic that durations do not allow); nothing when it is, or may be.
std::optional<SourceSpan> FindNonDuration(const Expression& expression, const NameTimingKind& nameKind = {});

// A written duration below zero (-22ns), which no delay or box lasts.
bool IsNegativeTimingLiteral(const Expression& expression);

}  // namespace zentrix::qasm_syntax
