// The value of an OpenQASM 2 gate parameter, read by the shared parser, with
// a user gate's formal parameters bound to a call's values.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qasm/execution/checked.hpp"
#include "qasm/syntax/expression.hpp"

namespace zentrix {

// Formal names and the call's values, position for position; both empty in a
// top-level gate call.
struct Qasm2ParameterBinding {
  const std::vector<std::string>& names;
  const std::vector<double>& values;

  // A constant's value, else the value at the position of the name's last
  // occurrence, where the call supplies one; nothing otherwise.
  std::optional<double> ValueOf(std::string_view name) const;
};

// Signs, "+", "-", "*", "/" (IEEE: a zero divisor is no error), "%" (the IEEE
// remainder: 5 % 3 is -1), functions, constants and formal names. A name that
// the binding does not resolve fails with E18 at its span.
qasm_execution::Checked<double> EvaluateQasm2Parameter(const qasm_syntax::Expression& expression,
                                                       const Qasm2ParameterBinding& binding);

}  // namespace zentrix
