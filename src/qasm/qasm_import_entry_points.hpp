#pragma once
#include <memory>
#include <string>

namespace zentrix {

class QuantumCircuit;

// QuantumCircuit.from_qasm_str: the text goes to a strict QASM 2 import, whose
// report is printed; a refusal raises RunTimeError "Error loading QASM2 file: "
// followed by that report (or the reason of a failure the importer did not report).
// The circuit takes global_phase. (Text refused for not being OpenQASM 2.0, code
// 31, will go to the OpenQASM 3 reader once it exists.)
std::unique_ptr<QuantumCircuit> CircuitFromQasmText(const std::string& text, double global_phase);

// QuantumCircuit.from_qasm_file: the same for a file, imported quietly; a
// refusal prints the report and raises RunTimeError "Error importing QASM2 file: "
// followed by the report.
std::unique_ptr<QuantumCircuit> CircuitFromQasmFile(const std::string& path, double global_phase);

}  // namespace zentrix
