#pragma once
#include <string>

namespace zentrix {

class QuantumCircuit;

enum class QasmDialect { OpenQasm2, OpenQasm3 };

// A circuit as OpenQASM source: (OpenQASM 3 only) a comment naming the circuit,
// the version header and standard include, the register declarations (quantum,
// ancilla, then classical), the "gate" definitions of its composite blocks, and
// one statement per top-level instruction. Both dialects write the same
// definitions and statements, but for a unitary's matrix, which OpenQASM 3 text
// writes as four complex values of 17 significant digits. Each text also defines,
// after its include, each gate it calls that its include (qelib1.inc,
// stdgates.inc) lacks; it names registers and blocks as QasmNames does. A block
// is defined from its body whatever its name, but for the library's own blocks of
// standard gates (CustomGateRegistry::CallsLibraryGate), with one formal per value
// and per parameter name it is called with (BlockFacts), so its body reads no name
// from outside; a block whose body measures, resets or tests bits is written in
// place (WriteQasmInstruction). The circuit is only read.
//
// Refused with RunTimeError before anything is returned: a register or block name
// that is no identifier (OpenQASM 3) or cannot be made one (OpenQASM 2)
// ("Invalid name for OpenQASM output: <name>"), a parameter value that is not
// finite, or (OpenQASM 3) a delay in a block no run can wait (IsWaitableDelay:
// the reader refuses it) or a unitary entry that is not finite ("Invalid value for OpenQASM
// output: <gate name>"), a bit outside every register ("Invalid Qubit Index:
// <i>" / "Invalid Classical Bit Index: <i>"), and (OpenQASM 2) a condition on a
// block written in place that its statements could not each test alike.
std::string WriteCircuitQasm(const QuantumCircuit& circuit, QasmDialect dialect);

// QuantumCircuit.qasm / qasm3: the text of WriteCircuitQasm, printed (with one
// line end added) instead of returned when formatted, and also written to
// filename when that is not empty. A file that cannot be opened or written is
// RunTimeError "Unable to open file for writing circuit". Returns the text, or ""
// when formatted.
std::string ExportCircuitQasm(const QuantumCircuit& circuit, QasmDialect dialect, bool formatted,
                              const std::string& filename);

}  // namespace zentrix
