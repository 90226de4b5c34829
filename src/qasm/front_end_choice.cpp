#include "qasm/front_end_choice.hpp"

#include <cstdlib>
#include <string_view>

namespace zentrix {

namespace {

// The front end taken when the environment names none.
constexpr bool kTreeByDefault = false;

}  // namespace

bool UseTreeFrontEnd() {
  const char* chosen = std::getenv("ZENTRIX_QASM3_FRONT_END");
  if (chosen == nullptr || *chosen == '\0') return kTreeByDefault;
  return std::string_view(chosen) == "tree";
}

}  // namespace zentrix
