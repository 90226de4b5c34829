#pragma once
#include <string>
#include <vector>

namespace zentrix {

// One program input: the name and the value texts the caller gave.
struct InputParam {
  std::string param;
  std::vector<std::string> values;
};

}  // namespace zentrix
