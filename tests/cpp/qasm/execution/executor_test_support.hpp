#pragma once
// What a test of the tree executor observes of a program: the gates it hands
// on, and the circuit it builds as text.
#include <cstdint>
#include <exception>
#include <functional>
#include <iomanip>
#include <memory>
#include <regex>
#include <span>
#include <sstream>
#include <string>
#include <string_view>

#include "circuit/instruction.hpp"
#include "circuit/instruction_names.hpp"
#include "circuit/quantum_circuit.hpp"
#include "circuit/registers.hpp"
#include "foundation/output_sink.hpp"
#include "qasm/execution/circuit_side.hpp"
#include "qasm/execution/program_executor.hpp"
#include "qasm/execution/tree_program_entry.hpp"
#include "qasm/gate_vocabulary.hpp"
#include "qasm/syntax/parser.hpp"

namespace zentrix::execution_test {

// One gate as "name(values) qubits".
inline std::string GateText(std::string_view name, std::span<const double> values, std::span<const int64_t> qubits) {
  std::ostringstream text;
  text << name;
  for (size_t k = 0; k < values.size(); ++k) text << (k == 0 ? "(" : ",") << values[k];
  if (!values.empty()) text << ')';
  for (const int64_t qubit : qubits) text << ' ' << qubit;
  return text.str();
}

inline void Append(std::string& calls, const std::string& call) { calls += (calls.empty() ? "" : "; ") + call; }

// A circuit as text: its registers, its global phase and every instruction
// (nested ones inside braces) with its qubits, bits and parameters.
inline void DescribeInstructions(const InstructionList& list, std::ostringstream& text) {
  for (const InstructionPtr& instruction : list) {
    text << "\n" << GetInstructionQasmName(*instruction) << '#' << instruction->opcode;
    for (const double value : instruction->params) text << ' ' << value;
    text << " q";
    for (const int64_t qubit : instruction->qubits) text << ' ' << qubit;
    text << " c";
    for (const int64_t clbit : instruction->clbits) text << ' ' << clbit;
    if (!instruction->nested.empty()) {
      text << " {";
      DescribeInstructions(instruction->nested, text);
      text << " }";
    }
  }
}

inline std::string DescribeCircuit(const QuantumCircuit& circuit) {
  std::ostringstream text;
  text << std::setprecision(12) << "qregs";
  for (const QuantumRegisterPtr& reg : circuit.quantum_registers) text << ' ' << reg->name << '[' << reg->size << ']';
  text << " cregs";
  for (const ClassicalRegisterPtr& reg : circuit.classical_registers) text << ' ' << reg->name << '[' << reg->size << ']';
  text << " phase " << circuit.global_phase;
  DescribeInstructions(circuit.instruction_list, text);
  return text.str();
}

// The circuit a reader builds, or "E<code>" for a refused program.
inline std::string CircuitText(const std::function<std::unique_ptr<QuantumCircuit>()>& build) {
  InstallUserWarner([](std::string_view) { return true; });
  InstallUserPrinter([](std::string_view) { return true; });
  std::string shown;
  try {
    shown = DescribeCircuit(*build());
  } catch (const std::exception& error) {
    std::smatch match;
    const std::string report = error.what();
    shown = std::regex_search(report, match, std::regex("Error E([0-9]+)")) ? "E" + match[1].str() : report;
  }
  InstallUserPrinter(nullptr);
  InstallUserWarner(nullptr);
  return shown;
}

inline std::string TreeExecutorCircuit(const std::string& text, const std::string& includePath = "") {
  RunSettings settings;
  settings.quiet = true;
  return CircuitText([&] { return RunProgramTextThroughTree(text, includePath, "", false, {}, 0.0, settings); });
}

}  // namespace zentrix::execution_test
