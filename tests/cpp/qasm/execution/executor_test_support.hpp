#pragma once
// Running one program through today's statement reader and through the tree
// executor, and what each lets a caller observe.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>

#include "circuit/quantum_circuit.hpp"
#include "foundation/output_sink.hpp"
#include "qasm/execution/circuit_side.hpp"
#include "qasm/execution/program_executor.hpp"
#include "qasm/execution/tree_program_entry.hpp"
#include "qasm/openqasm.hpp"
#include "qasm/syntax/parser.hpp"

namespace zentrix::execution_test {

// What both readers let a caller see: the printed text (the warnings among
// it, where the reader prints them), and for a refused program its code and
// the line the report names (0: the program ran).
struct Observed {
  int32_t code = 0;
  uint32_t line = 0;
  std::string printed;

  bool operator==(const Observed&) const = default;
};

inline std::string Show(const Observed& o) {
  return "E" + std::to_string(o.code) + "@" + std::to_string(o.line) + " printed \"" + o.printed + "\"";
}

inline std::string& CapturedText() {
  static std::string text;
  return text;
}

// Today's reader, with its print statements captured; a program file is
// read from filePath when one is given, and text is then not used.
inline Observed RunStatementReader(const std::string& text, const std::string& includePath = "",
                                   const std::string& filePath = "") {
  // Outside a backend run the reader prints by the process-wide settings:
  // they are changed for the run and given back after it.
  const RunSettings saved = ProcessRunSettings().Snapshot();
  ProcessRunSettings().Update([](RunSettings& s) { s.quiet = false; });
  RunSettings settings;
  settings.quiet = false;
  OpenQASM reader(settings);
  reader.quiet = true;
  CapturedText().clear();
  InstallUserPrinter([](std::string_view printed) {
    CapturedText() += printed;
    return true;
  });
  Observed observed;
  try {
    if (filePath.empty()) {
      reader.RunProgramText(text, includePath, "", false, {}, 0.0);
    } else {
      reader.RunProgramFile(filePath, includePath, false, 0.0);
    }
  } catch (const std::exception& error) {
    observed.code = reader.errorCode;
    std::smatch match;
    const std::string report = error.what();
    if (std::regex_search(report, match, std::regex("line:? ([0-9]+)"))) {
      observed.line = static_cast<uint32_t>(std::stoul(match[1]));
    }
  }
  InstallUserPrinter(nullptr);
  ProcessRunSettings().Update([&](RunSettings& s) { s = saved; });
  observed.printed = CapturedText();
  return observed;
}

// The tree executor over the parsed text, or the program file of filePath.
inline Observed RunTreeExecutor(const std::string& text, const std::string& includePath = "",
                                const std::string& filePath = "") {
  qasm_syntax::LexOptions options;
  options.includePath = includePath;
  const qasm_syntax::ParsedProgram parsed = filePath.empty() ? qasm_syntax::ParseProgramText(text, options)
                                                             : qasm_syntax::ParseProgramFile(filePath, options);
  Observed observed;
  if (parsed.diagnostic) {
    observed.code = parsed.diagnostic->code;
    observed.line = parsed.diagnostic->span.line;
    return observed;
  }
  // With the circuit side attached, so that the gates' own checks are made.
  qasm_execution::CircuitSide side;
  qasm_execution::ExecutionOptions executionOptions;
  side.Attach(executionOptions);
  const qasm_execution::ExecutionResult result = qasm_execution::ExecuteProgram(parsed.tree, std::move(executionOptions));
  if (result.diagnostic) {
    observed.code = result.diagnostic->code;
    observed.line = result.diagnostic->span.line;
  }
  observed.printed = result.printed;
  return observed;
}

}  // namespace zentrix::execution_test

#include <sstream>

#include "qasm/openqasm_gate_words.hpp"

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

// The gates today's reader hands to the circuit, in order, and its code.
inline std::pair<int32_t, std::string> StatementReaderGates(const std::string& text) {
  OpenQASM reader(RunSettings{});
  reader.quiet = true;
  std::string calls;
  reader.gate_call_hook = [&](QuantumCircuit&, const CircuitGate& gate, std::span<const int64_t> qubits,
                            std::span<const double> values) {
    Append(calls, GateText(gate.Name(), values, qubits));
    return true;
  };
  InstallUserWarner([](std::string_view) { return true; });
  try {
    reader.RunProgramText(text, "", "", false, {}, 0.0);
  } catch (const std::exception&) {
  }
  InstallUserWarner(nullptr);
  return {reader.errorCode, calls};
}

// The built-in gates the executor hands to the quantum side, broadcast
// position by position as the gate words do, and its code.
inline std::pair<int32_t, std::string> TreeExecutorGates(const std::string& text) {
  const qasm_syntax::ParsedProgram parsed = qasm_syntax::ParseProgramText(text, {});
  if (parsed.diagnostic) return {parsed.diagnostic->code, ""};
  std::string calls;
  qasm_execution::ExecutionOptions options;
  options.gate = [&](const qasm_execution::GateApplication& gate) -> qasm_execution::Checked<bool> {
    size_t positions = 1;
    for (const auto& operand : gate.operands) positions = std::max(positions, operand.size());
    for (size_t at = 0; at < positions; ++at) {
      std::vector<int64_t> qubits;
      for (const auto& operand : gate.operands) qubits.push_back(operand[operand.size() == 1 ? 0 : at]);
      Append(calls, GateText(gate.name, gate.parameters, qubits));
    }
    return true;
  };
  const qasm_execution::ExecutionResult result = qasm_execution::ExecuteProgram(parsed.tree, std::move(options));
  return {result.diagnostic ? result.diagnostic->code : 0, calls};
}

}  // namespace zentrix::execution_test

#include <iomanip>

#include "circuit/instruction.hpp"
#include "circuit/instruction_names.hpp"
#include "circuit/registers.hpp"

namespace zentrix::execution_test {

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

inline std::string StatementReaderCircuit(const std::string& text, const std::string& includePath = "") {
  RunSettings settings;
  settings.quiet = true;
  OpenQASM reader(settings);
  reader.quiet = true;
  return CircuitText([&] { return reader.RunProgramText(text, includePath, "", false, {}, 0.0); });
}

inline std::string TreeExecutorCircuit(const std::string& text, const std::string& includePath = "") {
  RunSettings settings;
  settings.quiet = true;
  return CircuitText([&] { return RunProgramTextThroughTree(text, includePath, "", false, {}, 0.0, settings); });
}

}  // namespace zentrix::execution_test
