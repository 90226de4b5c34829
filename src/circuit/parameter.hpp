#pragma once
#include <string>

namespace zentrix {

// A named symbolic angle. A gate method given one records the name in place of
// a value; binding values to the circuit later turns the name into a number.
class Parameter {
 public:
  explicit Parameter(std::string name) : name(std::move(name)) {}

  std::string name;
};

// Python's str: the name followed by "[0]", also when the name already ends in
// an index (v[2] gives v[2][0]).
std::string ParameterText(const Parameter& parameter);
// Python's repr: "Parameter(" + the str text + ")".
std::string ParameterRepr(const Parameter& parameter);

}  // namespace zentrix
