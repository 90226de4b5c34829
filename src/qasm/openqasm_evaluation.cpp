/*
 * Shared helpers of the expression evaluators. They raise errors as exceptions with the reader's
 * errorCode set, guard nesting depth through reader.nesting_depth, turn a zero divisor seen in an
 * integer-valued float64 evaluation into a failure, and compare doubles with tolerance. The
 * remaining helpers give bit-string literal values and random six-character names.
 */
#include "qasm/openqasm_evaluation.hpp"

#include <algorithm>
#include <cmath>
#include <random>

#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

void RaiseEvaluationError(OpenQASM& reader, int32_t code, const char* text) {
  if (code != 0) reader.errorCode = code;
  throw std::runtime_error(text);
}

EvaluationResult<double> EvaluateIntegerValue(OpenQASM& reader, QuantumCircuit* circuit, QASMToken& token) {
  // Cleared first, so only a zero divisor inside this expression can fail it.
  reader.zero_divisor_seen = false;
  EvaluationResult<double> result = EvaluateFloat64Expression(reader, circuit, token, {});
  if (result.ok && reader.zero_divisor_seen) {
    result.ok = false;
    reader.Fail(qasm_code::kDivideByZero, token.text.size());
  }
  return result;
}

NestingLevel::NestingLevel(OpenQASM& reader) : reader_(reader) {
  // Checked before the increment, so a failed construction leaves the depth unchanged and needs no
  // destructor.
  if (reader_.nesting_depth >= OpenQASM::kMaxNestingDepth) {
    RaiseEvaluationError(reader_, 19, "Error in arithmetic expression.\n");
  }
  ++reader_.nesting_depth;
}

NestingLevel::~NestingLevel() { --reader_.nesting_depth; }

bool ApproximatelyEqual(double a, double b) {
  // With a = 1e6 and b = 1e6 + 1e-7 the tolerance is 1e-6, so they compare equal; near zero the
  // floor of 1e-15 applies.
  const double tolerance = std::max(std::max(std::fabs(a), std::fabs(b)) * 1e-12, 1e-15);
  return std::fabs(a - b) <= tolerance;
}

double ParseBitStringLiteral(std::string_view text) {
  double value = 0.0;
  for (const char c : text) {
    if (c == '_') continue;
    // "1_01" gives ((1)·2 + 0)·2 + 1 = 5.
    value = value * 2.0 + (c == '1' ? 1.0 : 0.0);
  }
  return value;
}

std::string MakeRandomName() {
  static constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::random_device device;
  std::mt19937 generator(device());
  std::uniform_int_distribution<int> pick(0, 35);
  std::string name;
  for (int i = 0; i < 6; ++i) name.push_back(kAlphabet[pick(generator)]);
  return name;
}

}  // namespace zentrix
