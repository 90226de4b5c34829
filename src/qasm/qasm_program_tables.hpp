#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qasm/gate_definition.hpp"
#include "qasm/qasm_scope.hpp"
#include "qasm/qasm_source_reader.hpp"
#include "qasm/qasm_token.hpp"

namespace zentrix {

// Records of the OpenQASM 3 reader's tables. The statements that fill them add
// the rest of their fields.

// A user-defined gate: its signature from the pre-scan, its body from the definition.
struct QASMUserGate {
  std::string name;
  std::vector<std::string> parameterNames;  // NOLINT(readability-identifier-naming)
  std::vector<std::string> qubitNames;  // NOLINT(readability-identifier-naming)
  std::vector<GateDefinition> body;
  bool definition_reached = false;  // the statement pass has read the body
  // A definition named like a built-in gate: the built-in's token kind, and
  // whether the body is another gate, so that calls of the name take the body.
  int32_t builtin_kind = TokenNone;
  bool replaces_builtin = false;
};

// A formal parameter of a subroutine: the qubit entry or the variable template
// that isClassical selects.
struct SubroutineParameter {
  std::shared_ptr<QubitRegisterEntry> qubit_target;
  std::shared_ptr<QASMVariable> classical_target;
  bool is_classical = false;

  const std::string& Name() const { return is_classical ? classical_target->name : qubit_target->name; }
};

// A "def" subroutine.
struct SubroutineDefinition {
  std::string name;
  std::vector<SubroutineParameter> parameters;
  QASMSourcePosition body_position;
  QASMDataType return_type = QASMDataType::None;
  uint64_t return_width = 64;
};

// One program input: the name and the value texts the caller gave.
struct InputParam {
  std::string param;
  std::vector<std::string> values;
};

}  // namespace zentrix
