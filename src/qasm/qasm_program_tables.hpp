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
  bool definitionReached = false;  // the statement pass has read the body
  // A definition named like a built-in gate: the built-in's token kind, and
  // whether the body is another gate, so that calls of the name take the body.
  int32_t builtinKind = TokenNone;
  bool replacesBuiltin = false;
};

// A formal parameter of a subroutine: the qubit entry or the variable template
// that isClassical selects.
struct SubroutineParameter {
  std::shared_ptr<QubitRegisterEntry> qubitTarget;
  std::shared_ptr<QASMVariable> classicalTarget;
  bool isClassical = false;

  const std::string& Name() const { return isClassical ? classicalTarget->name : qubitTarget->name; }
};

// A "def" subroutine.
struct SubroutineDefinition {
  std::string name;
  std::vector<SubroutineParameter> parameters;
  QASMSourcePosition bodyPosition;
  QASMDataType returnType = QASMDataType::None;
  uint64_t returnWidth = 64;
};

// One program input: the name and the value texts the caller gave.
struct InputParam {
  std::string param;
  std::vector<std::string> values;
};

}  // namespace zentrix
