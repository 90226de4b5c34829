#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "export/block_facts.hpp"
#include "export/circuit_qasm_writer.hpp"

namespace zentrix {

struct Instruction;
class InstructionList;
class QuantumCircuit;
class CustomGateRegistry;

// The name a text gives a register of the circuit; empty: the register's own name.
using RegisterNameMap = std::function<std::string(const std::string& register_name)>;
// The text a parameter name is written as; empty: the name itself.
using ParameterNameMap = std::function<std::string(const std::string& parameter_name)>;

// How a unitary's 2x2 matrix is written as its parameter list.
enum class UnitaryMatrixText {
  // "([[re+jim, re+jim], [re+jim, re+jim]])", each part "%f": progress lines.
  SixDecimals,
  // "(re+imim, re+imim, re+imim, re+imim)", row by row, each part with 17
  // significant digits: OpenQASM 3 complex values, read back to the same matrix.
  FullPrecision,
  // No parameter list: OpenQASM 2 calls a gate the text defines per matrix.
  Defined,
};

// How one text form of a circuit names an instruction's gate and its operands.
struct InstructionLineNaming {
  std::function<std::string(const Instruction&)> call_name;
  std::function<std::string(int64_t qubit)> qubit;
  std::function<std::string(int64_t clbit)> clbit;
  RegisterNameMap condition_register;  // for condition prefixes
  // OpenQASM gates take qubits only: a block called as a gate is called without
  // the classical bits it carries (a body that uses them is written in place).
  bool blocks_take_qubits_only = false;
  // OpenQASM 3 compares a register wider than 64 bits, which it reads as no
  // integer, with a bit string, and tests a block written in place once.
  QasmDialect dialect = QasmDialect::OpenQasm2;
  UnitaryMatrixText unitary_matrix = UnitaryMatrixText::SixDecimals;
  // Texts a reader takes: a register condition names the register whose bits it
  // tests (a block's keeps the name of the circuit it was made in), or tests
  // them bit by bit; otherwise it names the register it was set on.
  bool conditions_by_bits = false;
  ParameterNameMap parameter_name = {};
  // A block's BlockFacts; empty: found by walking its body, and no block is written in place.
  std::function<const BlockFacts&(const Instruction&)> block_facts = {};
};

// A block's definition declares one formal per argument its calls write: first
// its values (at most four), then BlockFacts::parameter_names. A gate body
// reads only what its definition declares.
size_t BlockValueCount(const Instruction& block);

// The name of a block's k-th formal parameter ("p0", "p1", ...).
std::string FormalParameter(size_t k);

// The one-line text of an instruction, without its terminator: the condition
// prefix ("if (c == 1) " or "if (c[2] == 1) "), the call name, the parameter list
// (a block's values and BlockFacts::parameter_names, else at most four values
// as FormatAngleAsPi texts, else the values the kind resolves its names to as
// expressions of them (ResolvedValueTexts), else at most four parameter names,
// else a unitary's 2x2 matrix as naming.unitary_matrix says), one blank, and the operands separated
// by ", " (a measure puts " -> " between its qubits and its clbits). A clbit
// condition names its bit through the circuit's registers and raises RunTimeError
// "Invalid Classical Bit Index: <i>" when no register holds it.
std::string InstructionLine(const Instruction& instruction, const QuantumCircuit& circuit,
                            const InstructionLineNaming& naming);

// Operand names: register form "q[2]" (RunTimeError "Invalid Qubit Index: <i>" /
// "Invalid Classical Bit Index: <i>" outside every register) and the formal form of
// gate bodies, "q_" / "c_" with the circuit-wide index as letters ("q_bc" for 12).
std::string QubitRegisterOperand(const QuantumCircuit& circuit, int64_t qubit,
                                 const RegisterNameMap& register_name = {});
std::string ClbitRegisterOperand(const QuantumCircuit& circuit, int64_t clbit,
                                 const RegisterNameMap& register_name = {});
std::string FormalQubitOperand(int64_t qubit);
std::string FormalClbitOperand(int64_t clbit);
// Whether a name has the form of a formal the writers give a definition ("q_bc",
// "c_a", "p3"): a gate so named could not be called inside such a definition.
bool IsFormalName(const std::string& name);

// The name an OpenQASM writer calls an instruction by: opcode 3 is "id"; a block
// the library built as a standard library gate is called by its name in lower
// case (CustomGateRegistry::CallsLibraryGate); any other block by its
// definition's name (CustomGateRegistry::CallName).
std::string QasmCallName(const CustomGateRegistry& registry, const Instruction& instruction);

// The statement lines ("...;\n") of a circuit's top-level list with register
// operands; a composite block is one call of its gate, or, when its body cannot
// be a gate body (BlockFacts::written_in_place), its instructions in place: in
// OpenQASM 3 inside "if (...) { ... }" when the block has a condition; in
// OpenQASM 2 each with the block's condition, which RunTimeError refuses where
// that would not be the same test (a condition inside, or a measurement into a
// tested bit).
// register_name renames the registers of operands and conditions,
// parameter_name the unbound parameters.
std::string WriteQasmInstruction(const CustomGateRegistry& registry, const InstructionList& list,
                                 const QuantumCircuit& circuit, const RegisterNameMap& register_name = {},
                                 QasmDialect dialect = QasmDialect::OpenQasm2,
                                 const ParameterNameMap& parameter_name = {});
// A block's global phase as statements of the dialect, each ending in ";\n" (none
// for a phase of 0): "gphase(<phase>);" in OpenQASM 3; in OpenQASM 2, which has
// no such statement, u1 x u1 x on the block's first qubit (`qubit`), the identity
// times e^(i phase) made of qelib1.inc's gates.
std::string GlobalPhaseLines(double phase, const std::string& qubit, QasmDialect dialect);
// The same for the body of a block's "gate" definition, with formal operands.
std::string WriteCustomGateBody(const CustomGateRegistry& registry, const InstructionList& nested,
                                const QuantumCircuit& circuit, const RegisterNameMap& register_name = {},
                                QasmDialect dialect = QasmDialect::OpenQasm2,
                                const ParameterNameMap& parameter_name = {});

// How a dialect's text writes a unitary's matrix: FullPrecision or Defined.
UnitaryMatrixText UnitaryMatrixOf(QasmDialect dialect);

}  // namespace zentrix
