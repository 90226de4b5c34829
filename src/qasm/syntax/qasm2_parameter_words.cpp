#include "qasm/syntax/qasm2_parameter_words.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace zentrix::qasm_syntax {

const qasm::BuiltinFunction* FindQasm2Function(std::string_view name) {
  return qasm::FindBuiltinFunction(name, qasm::kBuiltinInQasm2);
}

std::optional<double> Qasm2Constant(std::string_view name) {
  const qasm::ClassicalValue* constant = qasm::FindBuiltinConstant(name, qasm::kBuiltinInQasm2);
  if (constant == nullptr) return std::nullopt;
  return constant->AsFloat();
}

std::optional<double> Qasm2NumberValue(const std::string& text) {
  // The C library flags a subnormal result (1e-320) as out of range too, though
  // it is the double nearest the text; only a value past the largest double, or
  // one too small for the least subnormal, is out of range.
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || (errno == ERANGE && (value == 0.0 || std::isinf(value)))) return std::nullopt;
  return value;
}

}  // namespace zentrix::qasm_syntax
