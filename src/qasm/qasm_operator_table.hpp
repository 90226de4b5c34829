#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace zentrix {

// One operator spelling of the OpenQASM 3 lexer.
struct QASMOperator {
  std::string_view text;
  int32_t length;
  int32_t kind;
};

// The 38 operator spellings grouped by first character; each group starts with
// the character alone. "**=" is not here: it reads as "**" then "=".
extern const std::array<QASMOperator, 38> QASMOperatorTable;

// The slice of QASMOperatorTable whose spellings begin with one character.
struct QASMOperatorGroup {
  int32_t first = -1;  // -1: the character starts no operator
  int32_t count = 0;
};

// The group of every character value, built from the table.
std::array<QASMOperatorGroup, 256> BuildOperatorIndex();

}  // namespace zentrix
