/*
 * Builds a Parameter's str and repr texts by appending "[0]" to its name and wrapping that in
 * "Parameter(...)".
 */
#include "circuit/parameter.hpp"

namespace zentrix {

std::string ParameterText(const Parameter& parameter) { return parameter.name + "[0]"; }

std::string ParameterRepr(const Parameter& parameter) { return "Parameter(" + ParameterText(parameter) + ")"; }

}  // namespace zentrix
