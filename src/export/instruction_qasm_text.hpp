#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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
  // "([[re+jim, re+jim], [re+jim, re+jim]])", each part "%f": OpenQASM 2 and progress lines.
  SixDecimals,
  // "(re+imim, re+imim, re+imim, re+imim)", row by row, each part with 17
  // significant digits: OpenQASM 3 complex values, read back to the same matrix.
  FullPrecision,
};

// How one text form of a circuit names an instruction's gate and its operands.
struct InstructionLineNaming {
  std::function<std::string(const Instruction&)> call_name;
  std::function<std::string(int64_t qubit)> qubit;
  std::function<std::string(int64_t clbit)> clbit;
  RegisterNameMap condition_register;  // for condition prefixes
  // OpenQASM gates take qubits only: a block whose body uses no classical bit is
  // called without its classical bits.
  bool drop_unused_block_clbits = false;
  UnitaryMatrixText unitary_matrix = UnitaryMatrixText::SixDecimals;
  ParameterNameMap parameter_name = {};
};

// A block's definition declares one formal per argument its calls write: first
// its values (at most four, BlockValueCount), then BlockParameterNames: its own
// names that are no numbers, then every other unbound name its body uses at any
// depth, each once. A gate body reads only what its definition declares.
size_t BlockValueCount(const Instruction& block);
std::vector<std::string> BlockParameterNames(const Instruction& block);

// Whether an instruction of a block's body, at any depth, writes or tests a classical bit.
bool BlockUsesClbits(const Instruction& block);

// The one-line text of an instruction, without its terminator: the condition
// prefix ("if (c == 1) " or "if (c[2] == 1) "), the call name, the parameter list
// (a block's values and BlockParameterNames, else at most four values as
// FormatAngleAsPi texts, else the angles of a multi-controlled step as expressions
// of its names, else at most four parameter names, else a unitary's 2x2 matrix as
// naming.unitary_matrix says), one blank, and the operands separated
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

// The name an OpenQASM writer calls an instruction by: opcode 3 is "id"; a block
// with a standard library name is called by it in lower case; any other block by
// its definition's name (CustomGateRegistry::CallName).
std::string QasmCallName(const CustomGateRegistry& registry, const Instruction& instruction);

// The statement lines ("...;\n") of a circuit's top-level list with register
// operands; a composite block is one call of its gate.
// register_name renames the registers of operands and conditions,
// parameter_name the unbound parameters.
std::string WriteQasmInstruction(const CustomGateRegistry& registry, const InstructionList& list,
                                 const QuantumCircuit& circuit, const RegisterNameMap& register_name = {},
                                 UnitaryMatrixText unitary_matrix = UnitaryMatrixText::SixDecimals,
                                 const ParameterNameMap& parameter_name = {});
// The same for the body of a block's "gate" definition, with formal operands.
std::string WriteCustomGateBody(const CustomGateRegistry& registry, const InstructionList& nested,
                                const QuantumCircuit& circuit, const RegisterNameMap& register_name = {},
                                UnitaryMatrixText unitary_matrix = UnitaryMatrixText::SixDecimals,
                                const ParameterNameMap& parameter_name = {});

}  // namespace zentrix
