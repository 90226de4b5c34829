#include "backend/backend_v2.hpp"

namespace zentrix {

const std::vector<std::string>& BackendBasisGates() {
  static const std::vector<std::string> names = {
      "h",   "x",   "id",  "t",    "s",   "tdg",  "sdg", "sx",   "sxdg", "p",   "r",   "rx",  "ry",  "rz",  "u",
      "y",   "z",   "delay", "cx", "cy",  "cz",   "ch",  "cp",   "crx",  "cry", "crz", "cs",  "csdg", "csx", "cu",
      "dcx", "ecr", "iswap", "rxx", "ryy", "rzx", "rzz", "swap", "measure", "reset", "cu1", "cu3", "u1", "u2"};
  return names;
}

}  // namespace zentrix
