#pragma once
#include <string>
#include <vector>

#include "export/instruction_qasm_text.hpp"

namespace zentrix {

struct Instruction;
class QuantumCircuit;
class CustomGateRegistry;

// Records in the registry the definitions that a composite block and the blocks
// nested in it need (inner blocks first). A block the library built as a
// standard library gate (CustomGateRegistry::CallsLibraryGate), or one written
// in place (BlockFacts::written_in_place), needs none, though its nested blocks
// may. Bodies are compared with operands named by their position in the block,
// so the same gate on other qubits shares its definition.
// dialect: how the text writes a unitary's matrix, which two blocks must share.
void CollectCustomGates(CustomGateRegistry& registry, const Instruction& block, const QuantumCircuit& circuit,
                        QasmDialect dialect = QasmDialect::OpenQasm2);

// The "gate" definitions of a block and its nested blocks not yet written (inner
// ones first), each "gate <name> (p0, ...) q_a, q_b {\n" + body + "}\n\n" with
// the formals of BlockValueCount and BlockFacts::parameter_names; the
// first definition of the call is preceded by "\n// Custom gate definitions\n".
// The registry marks each definition written. Every block must have been
// collected first. A body names the parameters by its formals.
std::string WriteCustomGateDefinitions(CustomGateRegistry& registry, const Instruction& block,
                                       const QuantumCircuit& circuit, const RegisterNameMap& register_name = {},
                                       QasmDialect dialect = QasmDialect::OpenQasm2);

}  // namespace zentrix
