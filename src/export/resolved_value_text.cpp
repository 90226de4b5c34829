#include "export/resolved_value_text.hpp"

#include <cmath>
#include <optional>
#include <utility>

#include "circuit/instruction.hpp"
#include "circuit/parameter_binding.hpp"
#include "circuit/parameter_resolution.hpp"
#include "foundation/text_formatting.hpp"
#include "gates/gate_kinds.hpp"

namespace zentrix {

namespace {

// One angle of the resolved gate: a number plus names times coefficients.
struct LinearAngle {
  double constant = 0.0;
  std::vector<std::pair<double, std::string>> terms;
};

// "t", "-t", "t/4", "-t/4", or "t*c" for a coefficient that is no reciprocal of a whole number.
std::string TermText(double coefficient, const std::string& name) {
  const std::string sign = coefficient < 0 ? "-" : "";
  const double divisor = 1.0 / std::fabs(coefficient);
  if (divisor == 1.0) return sign + name;
  if (divisor == std::trunc(divisor) && divisor < 0x1p53) return sign + name + "/" + DoubleToString(divisor);
  return name + "*" + DoubleToString(coefficient);
}

std::string AngleText(const LinearAngle& angle) {
  std::string text;
  for (const auto& [coefficient, name] : angle.terms) text += (text.empty() ? "" : " + ") + TermText(coefficient, name);
  // + 0.0 writes a zero that negation left as -0 as 0.
  if (text.empty() || angle.constant != 0.0) {
    text += (text.empty() ? "" : " + ") + FormatAngleAsPi(angle.constant + 0.0);
  }
  return text;
}

// How many of a resolution's last values are the numbers it resolves the others by.
size_t FollowingNumbers(Resolution resolution) {
  switch (resolution) {
    case Resolution::ControlledStep:
      return 2;  // the control count and the sign
    case Resolution::DelayNanoseconds:
      return 1;  // the unit
    default:
      return 0;
  }
}

}  // namespace

bool IsUnboundLinearResolution(const Instruction& instruction) {
  return !instruction.param_names.empty() && !instruction.IsComposite() &&
         FollowingNumbers(GateKindOf(instruction.opcode).resolution) > 0;
}

// The resolution scales, negates and reorders the values by the numbers that
// follow them, so each value it gives is linear in the others: the
// coefficients are read by resolving unit values, and the numbers among the
// instruction's texts are folded into the constant.
std::vector<std::string> ResolvedValueTexts(const Instruction& instruction, const ParameterNameMap& parameter_name) {
  std::vector<std::string> texts;
  for (double value : instruction.params) texts.push_back(DoubleToString(value));
  texts.insert(texts.end(), instruction.param_names.begin(), instruction.param_names.end());
  const size_t count = ResolutionValueCount(instruction.opcode);
  const size_t following = FollowingNumbers(GateKindOf(instruction.opcode).resolution);
  if (following == 0 || count < following || texts.size() != count) return {};
  const ParameterValues numbers({});
  std::vector<double> probe(count, 0.0);
  for (size_t k = count - following; k < count; ++k) {
    const std::optional<double> number = numbers.Find(texts[k]);
    if (!number) return {};
    probe[k] = *number;
  }
  const std::vector<double> offset = ResolvedValues(instruction.opcode, probe);
  std::vector<LinearAngle> angles(offset.size());
  for (size_t i = 0; i < offset.size(); ++i) angles[i].constant = offset[i];
  for (size_t k = 0; k + following < count; ++k) {
    probe[k] = 1.0;
    const std::vector<double> unit = ResolvedValues(instruction.opcode, probe);
    probe[k] = 0.0;
    const std::optional<double> number = numbers.Find(texts[k]);
    for (size_t i = 0; i < angles.size(); ++i) {
      const double coefficient = unit[i] - offset[i];
      if (coefficient == 0.0) continue;
      if (number) {
        angles[i].constant += coefficient * *number;
      } else {
        angles[i].terms.emplace_back(coefficient, parameter_name ? parameter_name(texts[k]) : texts[k]);
      }
    }
  }
  std::vector<std::string> written;
  for (const LinearAngle& angle : angles) written.push_back(AngleText(angle));
  return written;
}

}  // namespace zentrix
