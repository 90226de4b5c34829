// Results of the executor: a value, or the numbered code and the span of the
// node that failed. The syntax layer's diagnostic is the one failure value of
// the whole front end, so that the entry points report parse and run failures
// alike.
#pragma once
#include <cstdint>
#include <optional>
#include <utility>

#include "qasm/syntax/syntax_diagnostic.hpp"
#include "qasm/values/value_outcome.hpp"

namespace zentrix::qasm_execution {

namespace syntax = qasm_syntax;
namespace code = qasm_code;

using Diagnostic = qasm_syntax::SyntaxDiagnostic;
using qasm_syntax::SourceSpan;

template <class T>
class Checked {
 public:
  // A copy or a move straight into place: a value parameter cost one more
  // move and destruction on every result of the evaluator.
  Checked(const T& value) : value_(value) {}                   // NOLINT: implicit on purpose
  Checked(T&& value) : value_(std::move(value)) {}             // NOLINT: implicit on purpose
  Checked(Diagnostic failure) : failure_(std::move(failure)) {}  // NOLINT: implicit on purpose

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  const T& value() const& { return value_.value(); }
  T&& value() && { return std::move(value_).value(); }
  const T& operator*() const& { return value(); }
  T& operator*() & { return value_.value(); }
  const T* operator->() const { return &value(); }
  const Diagnostic& failure() const { return failure_.value(); }

 private:
  // Two optionals, not a variant: destroying or moving a result is a test
  // inline, where a variant dispatched through a table on every result.
  std::optional<T> value_;
  std::optional<Diagnostic> failure_;
};

inline Diagnostic Fail(int32_t code, SourceSpan span) { return Diagnostic{code, span, {}}; }

// A value-layer result placed at the node it was computed for.
template <class T>
Checked<T> At(qasm::Outcome<T> outcome, SourceSpan span) {
  if (!outcome) return Fail(outcome.code(), span);
  return std::move(outcome).value();
}

}  // namespace zentrix::qasm_execution
