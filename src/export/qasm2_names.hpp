#pragma once
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zentrix {

class QuantumCircuit;
class CustomGateRegistry;

// The names one OpenQASM 2 text gives registers and gate blocks. An OpenQASM 2
// identifier starts with a lower-case letter ([a-z][A-Za-z0-9_]*): a name that
// does not gets its first letter lower-cased, or the prefix "r_" (registers) or
// "g_" (blocks) when it starts with a digit or "_"; a name that clashes with
// another name of the text (a keyword, a gate of qelib1.inc or one the text
// defines, another register or block) is numbered "_1", "_2", ...; names that
// need no change keep them, the others are numbered around them. A name holding a
// character outside [A-Za-z0-9_], or empty, is refused with RunTimeError
// "Invalid name for OpenQASM output: <name>".
class Qasm2Names {
 public:
  // Names the registers (quantum, ancilla, classical, in declaration order) and
  // the registry's definitions (in recording order), and gives the registry each
  // definition's output name. defined_gates: the gates the text defines itself.
  Qasm2Names(const QuantumCircuit& circuit, CustomGateRegistry& registry,
             const std::vector<std::string>& defined_gates);

  // The text's name for a register name. A name that no register of the circuit
  // has (a condition carried over from another circuit) is converted on its own.
  std::string Register(const std::string& name) const;

 private:
  enum class Kind { Register, Block };
  // Takes a name that needs no change and is free; false otherwise.
  bool Keep(const std::string& name, Kind kind);
  // The name made an identifier and numbered until free, then taken.
  std::string Claim(const std::string& name, Kind kind);

  std::unordered_set<std::string> taken_;
  std::unordered_map<std::string, std::string> registers_;
};

}  // namespace zentrix
