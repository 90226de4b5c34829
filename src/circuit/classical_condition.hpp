#pragma once
#include <cstdint>
#include <string>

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
};

}  // namespace zentrix
