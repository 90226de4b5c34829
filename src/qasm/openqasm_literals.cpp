/*
 * Reads an integer word's base prefix; a word of two characters or fewer, or not starting with
 * '0', keeps base ten at offset zero.
 */
#include "qasm/openqasm_literals.hpp"

namespace zentrix {

IntegerPrefix IntegerLiteralPrefix(std::string_view word) {
  if (word.size() <= 2 || word[0] != '0') return {};
  switch (word[1]) {
    case 'x': case 'X': return {16, 2};
    case 'o': case 'O': return {8, 2};
    case 'b': case 'B': return {2, 2};
    default: return {};
  }
}

}  // namespace zentrix
