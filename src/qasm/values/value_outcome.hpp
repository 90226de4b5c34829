#pragma once
#include <cstdint>
#include <optional>
#include <utility>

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
  // A copy or a move straight into place, as Checked's.
  Outcome(const T& value) : value_(value) {}        // NOLINT: implicit on purpose
  Outcome(T&& value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose
  Outcome(ValueError error) : code_(error.code) {}  // NOLINT: implicit on purpose

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }
  const T& value() const& { return value_.value(); }
  T&& value() && { return std::move(value_).value(); }
  const T& operator*() const& { return value(); }
  const T* operator->() const { return &value(); }
  int32_t code() const { return ok() ? qasm_code::kNoError : code_; }
  ValueError error() const { return ValueError{code()}; }

 private:
  // An optional, not a variant: destroying or moving a result is a test inline.
  std::optional<T> value_;
  int32_t code_ = qasm_code::kNoError;
};

inline ValueError Refuse(int32_t code) { return ValueError{code}; }

}  // namespace zentrix::qasm
