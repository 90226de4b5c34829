#pragma once
#include <cstdint>
#include <utility>
#include <variant>

#include "qasm/openqasm_error_codes.hpp"

namespace zentrix::qasm {

// A refusal of the value layer: a code of the named table. The evaluator adds
// the span of the node that failed; nothing here knows about source text.
struct ValueError {
  int32_t code = qasm_code::kNoError;
  bool operator==(const ValueError&) const = default;
};

// A result or the refusal that replaced it. Failures travel as values, never as
// exceptions, so that only the entry points decide how a code is reported.
template <class T>
class Outcome {
 public:
  Outcome(T value) : state_(std::move(value)) {}  // NOLINT: implicit on purpose
  Outcome(ValueError error) : state_(error) {}     // NOLINT: implicit on purpose

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  const T& operator*() const& { return value(); }
  const T* operator->() const { return &value(); }
  int32_t code() const { return ok() ? qasm_code::kNoError : std::get<1>(state_).code; }
  ValueError error() const { return ValueError{code()}; }

 private:
  std::variant<T, ValueError> state_;
};

inline ValueError Refuse(int32_t code) { return ValueError{code}; }

}  // namespace zentrix::qasm
