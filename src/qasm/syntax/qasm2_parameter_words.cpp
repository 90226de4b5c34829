#include "qasm/syntax/qasm2_parameter_words.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace zentrix::qasm_syntax {
namespace {

constexpr Qasm2Function kQasm2Functions[] = {
    {"sin", [](double x) { return std::sin(x); }},     {"cos", [](double x) { return std::cos(x); }},
    {"tan", [](double x) { return std::tan(x); }},     {"ln", [](double x) { return std::log(x); }},
    {"exp", [](double x) { return std::exp(x); }},     {"sqrt", [](double x) { return std::sqrt(x); }},
    {"cbrt", [](double x) { return std::cbrt(x); }},   {"asin", [](double x) { return std::asin(x); }},
    {"arcsin", [](double x) { return std::asin(x); }}, {"acos", [](double x) { return std::acos(x); }},
    {"arccos", [](double x) { return std::acos(x); }}, {"atan", [](double x) { return std::atan(x); }},
    {"arctan", [](double x) { return std::atan(x); }},
};

struct Qasm2ConstantWord {
  std::string_view name;
  double value;
};
constexpr Qasm2ConstantWord kQasm2Constants[] = {
    {"pi", std::numbers::pi}, {"PI", std::numbers::pi}, {"Pi", std::numbers::pi}};

}  // namespace

const Qasm2Function* FindQasm2Function(std::string_view name) {
  for (const Qasm2Function& function : kQasm2Functions) {
    if (function.name == name) return &function;
  }
  return nullptr;
}

std::optional<double> Qasm2Constant(std::string_view name) {
  for (const Qasm2ConstantWord& constant : kQasm2Constants) {
    if (constant.name == name) return constant.value;
  }
  return std::nullopt;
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
