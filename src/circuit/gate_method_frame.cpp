#include "circuit/gate_method_frame.hpp"

#include "foundation/text_formatting.hpp"

namespace zentrix {

std::vector<std::string> AngleTexts(const std::vector<double>& angles) {
  std::vector<std::string> texts;
  texts.reserve(angles.size());
  for (double angle : angles) texts.push_back(DoubleToString(angle));
  return texts;
}

}  // namespace zentrix
