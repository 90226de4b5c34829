#include "export/controlled_step_text.hpp"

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

}  // namespace

bool IsUnboundControlledStep(const Instruction& instruction) {
  return !instruction.param_names.empty() && !instruction.IsComposite() &&
         GateKindOf(instruction.opcode).resolution == Resolution::ControlledStep;
}

// The resolution scales, negates and reorders the angles by the control count
// and the sign, so each angle it gives is linear in the step's angles: the
// coefficients are read by resolving unit angles, and the numbers among the
// step's texts are folded into the constant.
std::vector<std::string> ControlledStepTexts(const Instruction& step, const ParameterNameMap& parameter_name) {
  std::vector<std::string> texts;
  for (double value : step.params) texts.push_back(DoubleToString(value));
  texts.insert(texts.end(), step.param_names.begin(), step.param_names.end());
  const size_t count = ResolutionValueCount(step.opcode);
  if (count < 2 || texts.size() != count) return {};
  const ParameterValues numbers({});
  std::vector<double> probe(count, 0.0);
  for (size_t k = count - 2; k < count; ++k) {
    const std::optional<double> number = numbers.Find(texts[k]);
    if (!number) return {};
    probe[k] = *number;
  }
  const std::vector<double> offset = ResolvedValues(step.opcode, probe);
  std::vector<LinearAngle> angles(offset.size());
  for (size_t i = 0; i < offset.size(); ++i) angles[i].constant = offset[i];
  for (size_t k = 0; k + 2 < count; ++k) {
    probe[k] = 1.0;
    const std::vector<double> unit = ResolvedValues(step.opcode, probe);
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
