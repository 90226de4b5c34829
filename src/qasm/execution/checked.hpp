// Results of the executor: a value, or the numbered code and the span of the
// node that failed. The syntax layer's diagnostic is the one failure value of
// the whole front end, so that the entry points report parse and run failures
// alike.
#pragma once
#include <cstdint>
#include <utility>
#include <variant>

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
  Checked(T value) : state_(std::move(value)) {}         // NOLINT: implicit on purpose
  Checked(Diagnostic failure) : state_(std::move(failure)) {}  // NOLINT: implicit on purpose

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const T& operator*() const& { return value(); }
  T& operator*() & { return std::get<0>(state_); }
  const T* operator->() const { return &value(); }
  const Diagnostic& failure() const { return std::get<1>(state_); }

 private:
  std::variant<T, Diagnostic> state_;
};

inline Diagnostic Fail(int32_t code, SourceSpan span) { return Diagnostic{code, span, {}}; }

// A value-layer result placed at the node it was computed for.
template <class T>
Checked<T> At(qasm::Outcome<T> outcome, SourceSpan span) {
  if (!outcome) return Fail(outcome.code(), span);
  return std::move(outcome).value();
}

}  // namespace zentrix::qasm_execution
