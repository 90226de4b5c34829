#pragma once
// One program run through the tree front end as a caller observes it: the
// code and position of a refusal, the printed text, the globals it leaves and
// the circuit it builds. Shared by the behaviour tests of the front end.
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include <utility>

#include "circuit/instruction.hpp"
#include "circuit/instruction_names.hpp"
#include "circuit/quantum_circuit.hpp"
#include "foundation/run_settings.hpp"
#include "qasm/execution/circuit_side.hpp"
#include "qasm/execution/program_executor.hpp"
#include "qasm/syntax/parser.hpp"

namespace zentrix::execution_test {

struct ProgramOutcome {
  int32_t code = 0;  // 0: the program ran to its end
  uint32_t line = 0;
  uint32_t column = 0;
  std::string printed;
  qasm_execution::ExecutionResult result;
};

// Parses text and runs it. Without hooks of its own the circuit side is
// attached, so that the gates' own checks are made; warnings are dropped.
inline ProgramOutcome RunProgram(const std::string& text, qasm_execution::ExecutionOptions options = {}) {
  ProgramOutcome outcome;
  const qasm_syntax::ParsedProgram parsed = qasm_syntax::ParseProgramText(text, {});
  if (parsed.diagnostic) {
    outcome.code = parsed.diagnostic->code;
    outcome.line = parsed.diagnostic->span.line;
    outcome.column = parsed.diagnostic->span.column;
    return outcome;
  }
  qasm_execution::CircuitSide side;
  if (!options.gate && !options.measure) side.Attach(options);
  if (!options.warn) options.warn = [](const std::string&) {};
  outcome.result = qasm_execution::ExecuteProgram(parsed.tree, std::move(options));
  if (outcome.result.diagnostic) {
    outcome.code = outcome.result.diagnostic->code;
    outcome.line = outcome.result.diagnostic->span.line;
    outcome.column = outcome.result.diagnostic->span.column;
  }
  outcome.printed = outcome.result.printed;
  return outcome;
}

// "E<code>@<line>:<column>" of a refusal, else "ok <printed>".
inline std::string Brief(const ProgramOutcome& outcome) {
  if (outcome.code == 0) return "ok " + outcome.printed;
  return "E" + std::to_string(outcome.code) + "@" + std::to_string(outcome.line) + ":" +
         std::to_string(outcome.column);
}

// Only the code of a refusal ("E<code>"), else "ok <printed>".
inline std::string Coded(const ProgramOutcome& outcome) {
  return outcome.code == 0 ? "ok " + outcome.printed : "E" + std::to_string(outcome.code);
}

// The circuit a program builds, described as its instructions in order:
// gates as "name(values) qubits", measurements as "qubit->bit" (in measured),
// and the circuit bits whose values wait for a run.
struct BuiltCircuit {
  int32_t code = 0;
  std::string gates;
  std::string measured;
  std::vector<int64_t> pending;
  std::unique_ptr<QuantumCircuit> circuit;  // when built
};

inline void AppendListed(std::string& list, const std::string& item) { list += (list.empty() ? "" : "; ") + item; }

inline BuiltCircuit BuildCircuit(const std::string& text) {
  BuiltCircuit built;
  const qasm_syntax::ParsedProgram parsed = qasm_syntax::ParseProgramText(text, {});
  if (parsed.diagnostic) {
    built.code = parsed.diagnostic->code;
    return built;
  }
  qasm_execution::CircuitSide side;
  qasm_execution::ExecutionOptions options;
  side.Attach(options);
  options.warn = [](const std::string&) {};
  const qasm_execution::ExecutionResult result = qasm_execution::ExecuteProgram(parsed.tree, std::move(options));
  built.pending = side.PendingClbits();
  if (result.diagnostic) {
    built.code = result.diagnostic->code;
    return built;
  }
  auto circuit = side.TakeCircuit(result, "t", RunSettings{}.qubit_count);
  if (!circuit) {
    built.code = circuit.failure().code;
    return built;
  }
  built.circuit = std::move(circuit).value();
  for (const InstructionPtr& instruction : built.circuit->instruction_list) {
    std::ostringstream item;
    if (!instruction->clbits.empty()) {
      item << instruction->qubits[0] << "->" << instruction->clbits[0];
      AppendListed(built.measured, item.str());
      continue;
    }
    item << GetInstructionQasmName(*instruction);
    for (size_t k = 0; k < instruction->params.size(); ++k) item << (k == 0 ? "(" : ",") << instruction->params[k];
    if (!instruction->params.empty()) item << ')';
    for (const int64_t qubit : instruction->qubits) item << ' ' << qubit;
    AppendListed(built.gates, item.str());
  }
  return built;
}

}  // namespace zentrix::execution_test
