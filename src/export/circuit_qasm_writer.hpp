#pragma once
#include <string>

namespace zentrix {

class QuantumCircuit;

enum class QasmDialect { OpenQasm2, OpenQasm3 };

// A circuit as OpenQASM source: (OpenQASM 3 only) a comment naming the circuit,
// the version header and standard include, the register declarations (quantum,
// ancilla, then classical), the "gate" definitions of its composite blocks, and
// one statement per top-level instruction. Both dialects write the same
// definitions and statements. The circuit is only read.
//
// Refused with RunTimeError before anything is returned: a register or block name
// that is no identifier ("Invalid name for OpenQASM output: <name>"), a parameter
// value that is not finite ("Invalid value for OpenQASM output: <gate name>"), and a bit
// outside every register ("Invalid Qubit Index: <i>" / "Invalid Classical Bit Index: <i>").
std::string WriteCircuitQasm(const QuantumCircuit& circuit, QasmDialect dialect);

// QuantumCircuit.qasm / qasm3: the text of WriteCircuitQasm, printed (with one
// line end added) instead of returned when formatted, and also written to
// filename when that is not empty. A file that cannot be opened or written is
// RunTimeError "Unable to open file for writing circuit". Returns the text, or ""
// when formatted.
std::string ExportCircuitQasm(const QuantumCircuit& circuit, QasmDialect dialect, bool formatted,
                              const std::string& filename);

}  // namespace zentrix
