#include "qasm/syntax/qasm2_parameter_words.hpp"

#include <cerrno>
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
  // As std::stod reads it: a value out of range (ERANGE, underflow included) is refused.
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || errno == ERANGE) return std::nullopt;
  return value;
}

}  // namespace zentrix::qasm_syntax
