#pragma once
// Helpers for the QASM 2 importer tests: a recorder that stands in for the
// circuit's gate methods, and short forms of what an import produced.
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "circuit/gate.hpp"
#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "qasm/qasm2.hpp"

namespace zentrix::qasm2_test {

// Every gate word becomes one Instruction labelled with the word's name: the
// circuit method it calls, or the QASM name of the gate-table row it appends
// (qubits in call order; a measurement keeps its classical bit in clbits).
// Like the gate methods it refuses qubits outside the circuit.
inline void RecordGateWords(qasm2& importer) {
  importer.gate_word_hook = [](QuantumCircuit& circuit, const GateWord& word, std::span<const int64_t> qubits,
                               std::span<const double> params) {
    auto instruction = std::make_shared<Instruction>();
    instruction->label = std::string(WordGate(word).Name());
    const bool measure = word.route == GateRoute::Measure;
    const size_t qubit_count = measure ? 1 : qubits.size();
    for (size_t i = 0; i < qubit_count; ++i) {
      if (qubits[i] < 0 || qubits[i] >= circuit.total_qubits) {
        throw RunTimeError("Invalid qubit passed to the gate instruction.");
      }
      instruction->qubits.push_back(qubits[i]);
    }
    if (measure) {
      if (qubits[1] < 0 || static_cast<uint64_t>(qubits[1]) >= circuit.num_clbits) {
        throw RunTimeError("Invalid classical bit passed to the gate instruction.");
      }
      instruction->clbits.push_back(qubits[1]);
    }
    instruction->params.assign(params.begin(), params.end());
    circuit.instruction_list.push_back(instruction);
    auto gate = std::make_unique<Gate>();
    gate->AddInstruction(instruction);
    gate->SetCircuit(circuit);
    return gate;
  };
}

// A quiet importer with the recorder installed.
inline std::unique_ptr<qasm2> RecordingImporter() {
  auto importer = std::make_unique<qasm2>();
  importer->quiet = true;
  RecordGateWords(*importer);
  return importer;
}

inline std::unique_ptr<QuantumCircuit> Import(const std::string& text, bool strict = false) {
  return RecordingImporter()->ImportText(text, "", "append", strict);
}

// The call text of each instruction: method, qubits, "-> clbit" for measurements,
// and the condition ("if c==3" on a register, "if bit 4==1" on one bit).
inline std::vector<std::string> Calls(const QuantumCircuit& circuit) {
  std::vector<std::string> calls;
  for (const InstructionPtr& instruction : circuit.instruction_list) {
    std::string call = instruction->label;
    for (const int64_t qubit : instruction->qubits) {
      call += ' ';
      call += std::to_string(qubit);
    }
    for (const int64_t clbit : instruction->clbits) {
      call += " -> ";
      call += std::to_string(clbit);
    }
    const ClassicalCondition& condition = instruction->condition;
    if (condition.is_set) {
      if (condition.kind == ConditionOnRegister) {
        call += " if ";
        call += condition.classical_register.name;
      } else {
        call += " if bit ";
        call += std::to_string(condition.clbit);
      }
      call += "==";
      call += std::to_string(condition.value);
    }
    calls.push_back(call);
  }
  return calls;
}

inline std::vector<std::vector<double>> Params(const QuantumCircuit& circuit) {
  std::vector<std::vector<double>> params;
  for (const InstructionPtr& instruction : circuit.instruction_list) params.push_back(instruction->params);
  return params;
}

// What a refused import left: the exception text (the whole report, the
// importer being quiet) and the error code.
struct Refusal {
  std::string report;
  int32_t code = -1;
};

inline Refusal RefuseText(const std::string& text, bool strict = false) {
  auto importer = RecordingImporter();
  try {
    importer->ImportText(text, "", "append", strict);
  } catch (const RunTimeError& error) {
    return Refusal{error.what(), importer->error_code};
  }
  return Refusal{"(imported)", importer->error_code};
}

// The first line of a report.
inline std::string FirstLine(const std::string& report) { return report.substr(0, report.find('\n')); }

}  // namespace zentrix::qasm2_test
