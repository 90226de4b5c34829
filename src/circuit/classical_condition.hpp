#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zentrix {

enum ConditionKind : uint8_t {
  ConditionOnRegister = 0,  // the integer formed by a classical register's bits
  ConditionOnClbit = 1,     // one classical bit
};

// The register a condition compares, as it was when the condition was set: a
// value, so a condition never refers to a register object that may be gone.
struct ConditionRegister {
  std::string name;
  int32_t start = 0;
  int32_t size = 0;
};

// The condition under which an Instruction runs. Bit n of the compared register
// integer is classical bit (classical_register.start + n).
struct ClassicalCondition {
  bool is_set = false;
  uint64_t value = 0;
  ConditionKind kind = ConditionOnClbit;
  int64_t clbit = 0;
  ConditionRegister classical_register;
  // Bits 64 and up of the compared value, 64 to a word, least significant first: only a
  // register wider than 64 bits can be compared with such a value. Empty below 2^64.
  std::vector<uint64_t> high_words;
};

// Bit n of a condition's value.
bool ConditionValueBit(const ClassicalCondition& condition, size_t n);
// How many bits the value needs (0 for the value 0).
size_t ConditionValueBitLength(const ClassicalCondition& condition);
// The value in decimal, as QASM text and drawings show it.
std::string ConditionValueText(const ClassicalCondition& condition);
// The value of a decimal digit string as 64-bit words, least significant first (no
// leading zero words beyond the first); false for an empty string or another character.
bool ParseDecimalWords(std::string_view digits, std::vector<uint64_t>& words);

}  // namespace zentrix
