#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "qasm/values/classical_value.hpp"
#include "qasm/values/value_outcome.hpp"

namespace zentrix::qasm {

// Dialect bits of a built-in: which readers know it.
inline constexpr uint8_t kBuiltinInOpenQasm3 = 1;
inline constexpr uint8_t kBuiltinInQasm2 = 2;

// One built-in function of the language: its name, how many arguments it
// takes, and what computes it. Each function picks its overload from its
// arguments' types, the first that the arguments convert to implicitly, as the
// language chooses overloads; none fits: kInvalidDataType.
struct BuiltinFunction {
  std::string_view name;
  uint8_t min_arguments;
  uint8_t max_arguments;
  Outcome<ClassicalValue> (*call)(std::span<const ClassicalValue> arguments);
  uint8_t dialects;  // kBuiltinInOpenQasm3 | kBuiltinInQasm2
};

std::span<const BuiltinFunction> BuiltinFunctionTable();

// The row named `name` when the dialect knows it, or null.
const BuiltinFunction* FindBuiltinFunction(std::string_view name, uint8_t dialect = kBuiltinInOpenQasm3);

// `name(arguments...)`. Refused: an unknown name (kFunctionNotDefined), a wrong
// number of arguments (kIncorrectParameterCount), argument types no overload
// takes (kInvalidDataType), mod of integers by 0 (kDivideByZero), sizeof of a
// value that is no array (kArrayExpected) or of a dimension it lacks
// (kInvalidArrayIndex).
Outcome<ClassicalValue> CallBuiltinFunction(std::string_view name, std::span<const ClassicalValue> arguments);
// The same for a row already found.
Outcome<ClassicalValue> CallBuiltinFunction(const BuiltinFunction& function, std::span<const ClassicalValue> arguments);

// The built-in constants "pi", "tau", "euler" and their one-letter spellings
// (and "PI", "Pi"), as float[64] values; none for other names, nor for those
// the dialect does not know.
const ClassicalValue* FindBuiltinConstant(std::string_view name, uint8_t dialect = kBuiltinInOpenQasm3);

}  // namespace zentrix::qasm
