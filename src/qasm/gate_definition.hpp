#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace zentrix {

// One qubit reference of a gate call as written: a register, and an element of it
// unless the whole register is meant.
struct OperandRef {
  std::string registerName;  // NOLINT(readability-identifier-naming)
  int64_t index = -1;
  bool indexed = false;
};

// One gate application of the OpenQASM 2 importer: a parsed gate call, a
// stored body statement of a user-defined gate, or a statement built by
// expanding one.
// In a stored body statement a qubit entry -(a+1) stands for argument a of the
// enclosing gate; every other entry is a circuit-wide qubit index.
struct GateDefinition {
  std::string registerName;  // register of the operand read last  NOLINT(readability-identifier-naming)
  std::vector<int64_t> qubits;
  std::vector<double> parameters;
  int32_t kind = 108;          // token kind of the gate word; 108 = not set
  std::string parameterText;   // stored body statement: the parameter tokens, each followed by a blank  NOLINT(readability-identifier-naming)
  std::string gateName;        // the gate word as written  NOLINT(readability-identifier-naming)
  std::vector<int64_t> operandSizes;  // NOLINT(readability-identifier-naming)
  std::vector<OperandRef> operands;  // every operand in source order
  std::vector<int64_t> operandIndexed;  // NOLINT(readability-identifier-naming)
  bool inverse = false;
};

}  // namespace zentrix
