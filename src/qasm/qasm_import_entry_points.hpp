#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qasm/qasm_program_tables.hpp"

namespace zentrix {

class OpenQASM;
class QuantumCircuit;

// The program inputs of an OpenQASM 3 text run, read only for OpenQASM 3.
using ProgramInputsReader = std::function<std::vector<InputParam>()>;
// Prepares the reader of an OpenQASM 3 file run (its inputs, the quiet setting),
// called only for OpenQASM 3.
using ProgramFileOptionsReader = std::function<void(OpenQASM&)>;
// The interrupt check a load asks while it runs (either dialect).
using InterruptCheck = std::function<bool()>;

// OpenQASM 3 runs through the syntax tree and its executor, the circuit
// keeping a reader that holds the program's bits.

// QuantumCircuit.from_qasm_str: the text goes to the reader of its dialect
// (SourceDialect), once. OpenQASM 2 goes to a strict QASM 2 import, whose
// report is printed; a refusal raises RunTimeError "Error loading QASM2 file: "
// followed by that report (or the reason of a failure the importer did not report).
// OpenQASM 3 runs through the tree, the circuit keeping its reader; a refusal
// there raises "Error loading OpenQASM file: " followed by the reader's report.
// The circuit takes global_phase.
std::unique_ptr<QuantumCircuit> CircuitFromQasmText(const std::string& text, double global_phase,
                                                    const ProgramInputsReader& readInputs = {},
                                                    const InterruptCheck& interruptCheck = {});

// QuantumCircuit.from_qasm_file: the same for a file (FileDialect). OpenQASM 2
// is imported quietly; a refusal prints the report and raises RunTimeError
// "Error importing QASM2 file: " followed by the report. A refusal of
// OpenQASM 3 raises "Error importing OpenQASM 3 file: " followed by the
// reader's report.
std::unique_ptr<QuantumCircuit> CircuitFromQasmFile(const std::string& path, double global_phase,
                                                    const ProgramFileOptionsReader& readOptions = {},
                                                    const InterruptCheck& interruptCheck = {});

}  // namespace zentrix
