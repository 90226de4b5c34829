#pragma once
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "export/circuit_qasm_writer.hpp"

namespace zentrix {

class QuantumCircuit;
class CustomGateRegistry;

// Whether an OpenQASM 3 reader takes a word for something of its own: a keyword,
// a gate (unitary included), a built-in function or constant, "input" ("e" is
// read as a name). Their other spellings (π, τ, ℇ) are no ASCII identifiers.
bool IsOpenQasm3Word(const std::string& name);

// The names one OpenQASM text gives registers and gate blocks, so that readers of
// its dialect take each as the name it is. A name that clashes with another name
// of the text (a word of the dialect: keyword, gate of its include, built-in
// constant or function; a gate the text defines; another register or block) is
// numbered "_1", "_2", ...; names that need no change keep them, the others are
// numbered around them. A block, being a gate, also clashes with a gate word of
// either dialect and with the form of the writers' formals (IsFormalName).
//
// OpenQASM 2 identifiers start with a lower-case letter ([a-z][A-Za-z0-9_]*): a
// name that does not gets its first letter lower-cased, or the prefix "r_"
// (registers) or "g_" (blocks) when it starts with a digit or "_". OpenQASM 3
// takes any ASCII identifier ([A-Za-z_][A-Za-z0-9_]*) as it is. A name holding
// a character outside [A-Za-z0-9_], or empty, or (OpenQASM 3) starting with a
// digit, is refused with RunTimeError "Invalid name for OpenQASM output: <name>".
class QasmNames {
 public:
  // Names the registers (quantum, ancilla, classical, in declaration order) and
  // the registry's definitions (in recording order), and gives the registry each
  // definition's output name. defined_gates: the gates the text defines itself.
  QasmNames(QasmDialect dialect, const QuantumCircuit& circuit, CustomGateRegistry& registry,
            const std::vector<std::string>& defined_gates);

  // The text's name for a register name. A name that no register of the circuit
  // has (a condition carried over from another circuit) is converted on its own.
  std::string Register(const std::string& name) const;

 private:
  enum class Kind { Register, Block };
  bool IsReserved(const std::string& name, Kind kind) const;
  // Whether the dialect takes the name as an identifier as it stands.
  bool IsIdentifier(const std::string& name) const;
  // The name as an identifier of the dialect, or RunTimeError when it cannot be one.
  std::string AsIdentifier(const std::string& name, Kind kind) const;
  // Takes a name that needs no change and is free; false otherwise.
  bool Keep(const std::string& name, Kind kind);
  // The name made an identifier and numbered until free, then taken.
  std::string Claim(const std::string& name, Kind kind);

  QasmDialect dialect_;
  std::unordered_set<std::string> taken_;
  std::unordered_map<std::string, std::string> registers_;
};

}  // namespace zentrix
