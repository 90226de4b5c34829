#include "qasm/front_end_choice.hpp"

#include <cstdlib>
#include <string_view>

namespace zentrix {

namespace {

// The front end taken when the environment names none.
constexpr bool kTreeByDefault = true;

}  // namespace

bool UseTreeFrontEnd() {
  const char* chosen = std::getenv("ZENTRIX_QASM3_FRONT_END");
  if (chosen == nullptr) return kTreeByDefault;
  const std::string_view name(chosen);
  if (name == "old") return false;
  return name == "tree" || kTreeByDefault;
}

}  // namespace zentrix
