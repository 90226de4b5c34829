#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zentrix {

// A named operand with its resolved element indices. Alias pieces keep the
// position of the aliased entry in its level's list in `kind` and the level in `aux`.
struct IndexedName {
  std::string text;
  int32_t kind = 0;
  int64_t aux = 0;
  std::vector<int64_t> indices;
};

}  // namespace zentrix
