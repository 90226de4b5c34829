#pragma once
#include <array>
#include <complex>
#include <cstdint>
#include <functional>
#include <ios>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "foundation/run_settings.hpp"
#include "qasm/angle_value.hpp"
#include "qasm/execution/circuit_builder.hpp"
#include "qasm/mid_circuit_runner.hpp"
#include "qasm/qasm_common.hpp"
#include "qasm/qasm_operator_table.hpp"
#include "qasm/program_run_outcome.hpp"
#include "qasm/qasm_program_tables.hpp"
#include "qasm/qasm_scope.hpp"
#include "qasm/qasm_token.hpp"
#include "qasm/qasm_variable.hpp"
#include "qasm/symbol_table.hpp"

namespace zentrix {

class QuantumCircuit;
struct CircuitGate;
struct OpenQASMGateWord;

// A real literal's value; a text that does not convert, or overflows or
// underflows a double, gives ok false with error code 21.
struct FloatLiteral {
  double value = 0.0;
  bool ok = false;
};

// An operand mapped to a circuit-wide qubit or classical bit; -1 with ok false
// (and the error code set) on failure.
struct OperandIndex {
  int64_t index = -1;
  bool ok = false;
};

// The indices one bracketed operand selects. refusedIndex marks a single index
// outside the operand (E41), which callers that replace the code keep.
struct IndexOperand {
  std::vector<int64_t> indices;
  bool ok = false;
  bool refused_index = false;
};

// One element of an array index list; after ResolveIndexList start and stop are
// inclusive positions inside the dimension and step is non-zero.
struct IndexSpec {
  bool isSlice = false;  // NOLINT(readability-identifier-naming)
  int64_t index = 0;
  bool hasStart = false;  // NOLINT(readability-identifier-naming)
  bool hasStop = false;  // NOLINT(readability-identifier-naming)
  bool hasStep = false;  // NOLINT(readability-identifier-naming)
  int64_t start = 0;
  int64_t stop = 0;
  int64_t step = 1;
};

struct WidthDesignator {
  uint64_t width = 0;
  bool ok = false;
};

// Where an alias element really lives: the entry (or variable) position in its
// level's list, the element within it and the level.
struct AliasTarget {
  uint64_t entry = 0;
  uint64_t element = 0;
  uint64_t level = 0;
};

// The qubits one register operand of a measure or reset statement addresses.
struct QubitRegisterOperand {
  std::vector<int64_t> indices;  // positions inside the register or alias, as written
  std::string registerName;  // NOLINT(readability-identifier-naming)
  bool ok = false;               // false: no such register, or its index failed
  bool indexed = false;
};

// How a statement that may hold break, continue, end or a closing brace ended.
enum class StatementResult : int32_t { Ok = 0, Error = 1, End = 2, Continue = 3, Break = 4, CloseBrace = 5 };

// One running call of a subroutine: its record and what its return statement
// produced (null for a subroutine without return type).
struct SubroutineCall {
  const SubroutineDefinition& definition;
  std::unique_ptr<QASMVariable> return_value;
  bool returned = false;
};

// The OpenQASM 3 reader-interpreter. There is no syntax tree: the statement
// routines read tokens from this object and act on them at once; every classical
// value lives in the scope stack. Routines that can fail return false (or a
// failed record) and leave the reason in errorCode, an index into QASMErrorMessages.
class OpenQASM : public QASMCommon, public ProgramRunOutcome {
 public:
  // The reader keeps its own copy of the run settings: a reader made on a
  // worker thread never reads the process-wide ones.
  explicit OpenQASM(RunSettings settings = ProcessRunSettings().Snapshot());
  ~OpenQASM() override;

  std::string GetLanguageName() const override { return languageName; }
  const ProgramRunOutcome* RunOutcome() const override { return tree_outcome ? tree_outcome.get() : this; }
  ProgramBits BitsForRun() const override { return ProgramBits::From(*this); }
  ProgramOutcome LatestOutcome(const QuantumCircuit* circuit) const override {
    return ClassicalRegisterToBitString(*this, circuit);
  }

  // ---- Lexer.
  // One raw token: a word, a delimiter or operator (longest spelling of its
  // group), NUL (208) or the end of input (37). With plainDigits a run of digits
  // ends before any other character; otherwise 0x/0o/0b prefixes and "_"
  // separators stay in a number.
  QASMToken ReadRawToken(bool plainDigits);
  // The next significant token: blanks, tabs and line comments skipped, string
  // literals as words, numbers normalised (36), keywords of the OpenQASM 3
  // dialect by kind; "3im" reads as 3 and then the word im. Never throws.
  QASMToken ReadToken(bool plainDigits = false);
  // currentToken = ReadToken(); line ends and block comments after it are
  // skipped unless it is ";".
  void NextToken();
  // Moves token past line ends and block comments.
  void SkipNewlinesAndComments(QASMToken& token);
  // The text of a real literal starting at token (3, ".", 14 -> "3.14"); the
  // first token that does not fit is pushed back.
  std::string ReadRealLiteralText(const QASMToken& token);
  FloatLiteral ParseFloatLiteral(const QASMToken& token);

  // ---- Token skipping. Each takes the current token and leaves the last token
  // consumed in it; false with errorCode set on failure. "Reading the next
  // token" skips line ends and block comments.
  bool SkipParenthesized(QASMToken& token);
  bool SkipBracketed(QASMToken& token);
  bool SkipBraceBlock(QASMToken& token);
  bool SkipBlockComment(QASMToken& token);
  bool SkipLine(QASMToken& token);
  bool SkipStatement(QASMToken& token);
  bool SkipPragma(QASMToken& token);
  bool SkipParenthesesAndBlock(QASMToken& token);
  // Passes over one whole statement starting at token: a block, an if with its
  // else chain, while, switch, for, box, or anything else up to its ";". The
  // token after an if without else is pushed back to be read again.
  bool SkipIfElseChain(QASMToken& token);
  bool SkipElseBody(QASMToken& token);
  bool SkipWhileLoop(QASMToken& token);
  bool SkipSwitchStatement(QASMToken& token);
  // token is "for": the loop header (type, name, "in", iterable) and the body.
  bool SkipForLoop(QASMToken& token);
  // token is "for": the loop header as the pre-scan checks it; token is then
  // the first token of the body.
  bool SkipForLoopHeader(QASMToken& token);
  // token is "box": an optional designator, then the block.
  bool SkipBoxStatement(QASMToken& token);
  // token is "if": condition, body and an optional else. Without else the token
  // after the body stays in token and elseRead is false.
  bool SkipConditional(QASMToken& token, bool& elseRead);

  // ---- Scopes and names.
  bool IsSubroutineName(const std::string& name) const;
  // Some level has a qubit register or alias of the name.
  bool IsNameDeclared(const std::string& name) const;
  // Size of the innermost qubit entry of the name; -1 when there is none.
  int64_t FindQubitRegisterSize(const std::string& name) const;
  // Level and slot of the innermost qubit entry of the name, every level searched.
  std::optional<SymbolRef> LocateQubitEntry(const std::string& name) const;
  // Level and slot of the innermost variable of the name, every level searched;
  // with bitsOnly, of the innermost Bit variable.
  std::optional<SymbolRef> LocateVariable(const std::string& name, bool bitsOnly = false) const;
  // The visible variable of the name: innermost level first; inside a
  // subroutine only up to its level, then the global consts.
  QASMVariable* LookupVariable(const std::string& name) const;
  // A variable by name or by scoped register name (name + "___" + level).
  QASMVariable* FindScopedVariable(const std::string& name) const;
  // The variable that owns a circuit register, whatever blocks are open: the
  // global variable of exactly that name, else, for name + "___" + k, the
  // variable name of level k.
  QASMVariable* FindRegisterOwner(const std::string& registerName) const;
  // False with error code 2 when a user gate, subroutine, qubit entry of any
  // level or variable (of the global level, or of every level with allLevels)
  // has the name. letStatement changes nothing.
  bool ValidateNewIdentifier(const std::string& name, bool letStatement, bool allLevels);
  // One element of a bit variable, following aliases. E18 for a missing or
  // non-bit variable, E23 for a position outside it; both throw
  // std::runtime_error "Error in the parameter name.\n".
  uint8_t GetVariableBit(const QASMVariable* variable, uint64_t position);
  // A bit variable as a number: one bit, the listed elements (the first listed
  // least significant) or all elements (element 0 least significant).
  double GetVariableElementAsDouble(const QASMVariable* variable, bool singleBit, uint64_t position,
                                    bool useIndexList, const std::vector<int64_t>& indexList);

  // ---- Element reads that follow let aliases (E18, E23 as GetVariableBit).
  uint8_t ReadElementAsBit(const QASMVariable* variable, uint64_t index);
  int64_t ReadElementAsInt64(const QASMVariable* variable, uint64_t index);
  uint64_t ReadElementAsUInt64(const QASMVariable* variable, uint64_t index);
  float ReadElementAsFloat32(const QASMVariable* variable, uint64_t index);
  double ReadElementAsFloat64(const QASMVariable* variable, uint64_t index);
  std::complex<float> ReadElementAsComplex64(const QASMVariable* variable, uint64_t index);
  std::complex<double> ReadElementAsComplex128(const QASMVariable* variable, uint64_t index);
  bool ReadElementAsBool(const QASMVariable* variable, uint64_t index);
  AngleValue ReadElementAsAngle(const QASMVariable* variable, uint64_t index);

  // Element index of a variable of any type (not an alias). A type code above 8
  // sets E42 and throws std::runtime_error "Data type not supported for conversion.\n".
  double GetArrayElementAsFloat64(const QASMVariable& variable, uint64_t index);
  std::complex<double> GetArrayElementAsComplex128(const QASMVariable& variable, uint64_t index);
  // ints are raw fractions; other numbers are radians; angles are copied whole.
  AngleValue GetArrayElementAsAngle(const QASMVariable& variable, uint64_t index);

  // ---- Operands.
  // Circuit qubit of element index of a qubit register or alias: E29 for an
  // unknown name, E26 for an element outside it.
  OperandIndex ParseQubitOperand(QuantumCircuit& circuit, const std::string& name, uint64_t index);
  // Circuit classical bit of element index of the innermost bit variable of the
  // name (variables of other types are passed over), aliases followed. The
  // register is the variable's own: of its name at the global level, of
  // name + "___" + level below it. E28 for no such variable or a variable without
  // a register in the circuit, E26 for an element outside the register.
  OperandIndex ParseBitOperand(QuantumCircuit& circuit, const std::string& name, uint64_t index);
  // Follow an alias element to the entry that holds it; std::runtime_error
  // "out of index" for an element beyond the alias.
  AliasTarget ResolveQubitAlias(uint64_t entry, uint64_t element, uint64_t level) const;
  AliasTarget ResolveBitAlias(uint64_t entry, uint64_t element, uint64_t level) const;
  // Whether the classical bit behind element position of the bit variable name
  // was measured since the last mid-circuit run. A failed lookup answers false
  // and leaves errorCode as it was.
  bool HasPendingMeasurement(QuantumCircuit& circuit, const std::string& name, uint64_t position);

  // ---- Index and slice operands.
  // token must be "["; one index, an inclusive range start[:step]:stop or an
  // index set {...} of an operand of size elements (0: unknown, as for loop
  // ranges). On success token is the closing "]".
  IndexOperand ParseIndexOperand(QuantumCircuit* circuit, QASMToken& token, int64_t size);
  // One element of an index list from the current token; ok false when one of
  // its expressions fails.
  IndexSpec ParseIndexSpec(QuantumCircuit* circuit, bool& ok);
  // The current token is "["; the row-major flat indices of the selection of an
  // array of these dimensions. sliceShape becomes the selection's shape. Fails
  // by throwing std::runtime_error with errorCode set.
  std::vector<int64_t> ResolveIndexList(QuantumCircuit* circuit, const std::vector<int64_t>& dimensions);

  // The brace list whose "{" is the current token, every element a float64
  // expression: values in reading order, the shape returned, the token after
  // "}" current. Throws std::runtime_error on a malformed or too large list.
  std::vector<int64_t> ParseArrayInitializer(QuantumCircuit* circuit, std::vector<double>& values);
  // The same with complex elements.
  std::vector<int64_t> ParseArrayInitializer(QuantumCircuit* circuit, std::vector<std::complex<double>>& values);

  // ---- Typed declarations.
  // token must be "["; the width, with token on the closing "]".
  WidthDesignator ParseWidthDesignator(QuantumCircuit* circuit, QASMToken& token);
  // Sizes up to the closing "]" (token left on it), appended to dimensions.
  bool ParseArrayDimensions(QuantumCircuit* circuit, QASMToken& token, std::vector<int64_t>& dimensions);
  // A new variable filled from the initial values starting at token; null when
  // they cannot be read. The token after the values is pushed back.
  std::unique_ptr<QASMVariable> DeclareScalarVariable(QuantumCircuit* circuit, QASMToken& token, QASMDataType type,
                                                      const std::string& name, bool isConst,
                                                      const std::vector<int64_t>& dimensions, uint64_t width);

  // A bit variable as an integer: one element, the listed elements (the first
  // listed least significant) or all (element 0 least significant).
  uint64_t ReadBitVariableAsInteger(const QASMVariable* variable, bool singleBit, uint64_t position,
                                    bool useIndexList, const std::vector<int64_t>& indexList);

  // ---- Mid-circuit runs.
  // Runs the instructions appended since the last run and stores the measured
  // bits into their variables. Outside a backend run: E83.
  void ExecuteCircuitSoFar(QuantumCircuit& circuit);
  // Runs the instructions not yet run; character i of the result is classical bit i.
  std::string ExecuteCircuitNow(QuantumCircuit& circuit);
  // Copies the pending measured bits into their bit variables and forgets them.
  void StoreMeasurement(QuantumCircuit& circuit, const std::string& bits);

  // ---- Program runs. Each run starts from a clean reader (one empty global
  // level, no user gates or subroutines); the caller owns the circuit. Errors
  // are reported through ReportSourceError, which throws RunTimeError; register
  // totals beyond kMaxQubits or kMaxClbits throw std::range_error.
  std::unique_ptr<QuantumCircuit> RunProgramText(const std::string& text, const std::string& includePathArgument,
                                                 const std::string& includeInputDirectory, bool strict,
                                                 std::vector<InputParam> programInputs, double globalPhase);
  // Uses the inputs the reader holds.
  std::unique_ptr<QuantumCircuit> RunProgramFile(const std::string& fileName, const std::string& includePathArgument,
                                                 bool strict, double globalPhase);
  // A backend's file run: the reader works from settings and the inputs it holds.
  std::unique_ptr<QuantumCircuit> LoadFileForRun(std::shared_ptr<MidCircuitRunner> backend, RunSettings settings,
                                                 const std::string& fileName, const std::string& includePathArgument,
                                                 const std::string& includeInputDirectory,
                                                 const std::string& dataFile, double globalPhase,
                                                 uint64_t shotIndex);
  // Releases the variables of the global level; its qubit entries stay.
  void ClearScopeVariables();
  // Installs the check that loops ask once every kInterruptInterval passes; an
  // empty function removes it. Install it only on readers used on the thread
  // that may be interrupted: the check runs on the reading thread.
  void SetInterruptCheck(std::function<bool()> check);
  // Throws QASMInterrupt (qasm_interrupt.hpp) when the check reports a pending
  // interrupt; the runner then releases its circuit and lets it through.
  void CheckInterrupt();
  static constexpr uint64_t kInterruptInterval = 1024;
  // The settings a run reads: the snapshot of a backend run, else the
  // process-wide ones (such runs are on the Python thread).
  RunSettings CurrentRunSettings() const;

  // ---- Pre-scan and includes.
  bool PrescanProgram();
  // "include" was the last token read.
  bool ProcessInclude();
  // "bit" was the last token read: records a global bit register.
  bool PrescanDeclaration();

  // ---- Statements.
  bool ExecuteStatements(QuantumCircuit& circuit);
  // The statement that begins with token (already read); its declarations go
  // to level scopeIndex.
  StatementResult ExecuteBlock(QuantumCircuit& circuit, QASMToken& token, uint64_t scopeIndex);
  bool ExecutePrintStatement(QuantumCircuit& circuit, QASMToken& token);

  // ---- Control flow. Each takes the statement's first token and leaves the
  // last token it read in it.
  // A braced block with its own scope level (or, with preparedLevel, the level
  // the caller pushed and removes); initialVariable goes into the level first.
  // "return" is accepted only with call, directly in the block.
  StatementResult ExecuteCompoundStatement(QuantumCircuit& circuit, QASMToken& token,
                                           std::unique_ptr<QASMVariable> initialVariable, bool preparedLevel,
                                           SubroutineCall* call);
  StatementResult ExecuteIf(QuantumCircuit& circuit, QASMToken& token);
  StatementResult ExecuteSwitch(QuantumCircuit& circuit, QASMToken& token);
  StatementResult ExecuteBoxStatement(QuantumCircuit& circuit, QASMToken& token);
  StatementResult ExecuteWhile(QuantumCircuit& circuit, QASMToken& token);
  StatementResult ExecuteFor(QuantumCircuit& circuit, QASMToken& token);
  // token is "(": the if condition, a real number or else a complex one.
  bool EvaluateCondition(QuantumCircuit& circuit, QASMToken& token, bool& isTrue);
  // Element index of from, converted, into element target of to (to's type).
  void CopyElement(const QASMVariable& from, uint64_t index, QASMVariable& to, uint64_t target);
  // Runs the circuit so far when one of the positions of the bit variable name
  // waits for its measurement (E83 outside a backend run, by throwing).
  void RunPendingBits(QuantumCircuit& circuit, const std::string& name, const std::vector<int64_t>& positions);

  // ---- Subroutines.
  // token is the name after "def".
  bool DefineSubroutine(QuantumCircuit& circuit, QASMToken& token);
  // token names the subroutine; result receives the returned variable (null
  // for a subroutine without return type), owned by the caller.
  StatementResult CallSubroutine(QuantumCircuit& circuit, QASMToken& token, std::unique_ptr<QASMVariable>& result);
  // token is the token after "return".
  bool ExecuteReturn(QuantumCircuit& circuit, QASMToken& token, SubroutineCall& call);

  // Removes the scope levels above the first keep levels when it goes (and at Drop).
  class ScopeLevels {
   public:
    ScopeLevels(OpenQASM& reader, uint64_t keep) : reader_(reader), keep_(keep) {}
    ~ScopeLevels();
    ScopeLevels(const ScopeLevels&) = delete;
    ScopeLevels& operator=(const ScopeLevels&) = delete;
    void Drop();

   private:
    OpenQASM& reader_;
    uint64_t keep_;
  };

  // One statement nesting level (a block, a single-statement branch, a loop, a
  // call) for as long as it lives; beyond kMaxNestingDepth less reserve it is
  // not entered and E48 is set. The reserve leaves the expressions of the
  // innermost statement room of their own.
  static constexpr uint32_t kNestingReserve = 8;
  class NestingGuard {
   public:
    explicit NestingGuard(OpenQASM& reader, uint32_t reserve = kNestingReserve);
    ~NestingGuard();
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    bool entered = false;

   private:
    OpenQASM& reader_;
  };
  // Bit position of a bit variable followed through let aliases to the variable
  // and element that hold it (E18, E23 as GetVariableBit), and the write there.
  std::pair<QASMVariable*, uint64_t> LocateVariableBit(const QASMVariable* variable, uint64_t position);
  void SetVariableBit(QASMVariable* variable, uint64_t position, uint8_t bit);

  // ---- Classical declarations, entered after their keyword. circuit is null
  // in the pre-scan. The statement token is statementToken.
  bool DeclareBool(QuantumCircuit* circuit, bool isInput, bool isConst, bool isArray,
                   const std::vector<int64_t>& dimensions, uint64_t scopeLevel);
  bool DeclareInt(QuantumCircuit* circuit, bool isInput, bool isConst, bool isArray,
                  const std::vector<int64_t>& dimensions, uint64_t defaultWidth, uint64_t scopeLevel);
  bool DeclareUint(QuantumCircuit* circuit, bool isInput, bool isConst, bool isArray,
                   const std::vector<int64_t>& dimensions, uint64_t defaultWidth, uint64_t scopeLevel);
  bool DeclareFloat(QuantumCircuit* circuit, bool isInput, bool isConst, bool isArray,
                    const std::vector<int64_t>& dimensions, uint64_t defaultWidth, uint64_t scopeLevel);
  bool DeclareAngle(QuantumCircuit* circuit, bool isInput, bool isConst, bool isArray,
                    const std::vector<int64_t>& dimensions, uint64_t defaultWidth, uint64_t scopeLevel);
  bool DeclareComplex(QuantumCircuit* circuit, bool isInput, bool isConst, bool isArray,
                      const std::vector<int64_t>& dimensions, uint64_t defaultWidth, uint64_t scopeLevel);
  bool DeclareArray(QuantumCircuit* circuit, bool isInput, bool isConst);
  bool DeclareConst(QuantumCircuit* circuit, bool isInput);
  bool DeclareCreg();
  bool DeclareBit(QuantumCircuit* circuit, bool isInput, bool isOutput, uint64_t scopeLevel);
  // A new variable of this name may go into the innermost level (E107, E108,
  // E109, E2 otherwise).
  bool IsVariableNameFree(const std::string& name);
  // A def parameter or return type with its designator; width is written only
  // when a designator is read.
  bool ParseTypeDesignator(QuantumCircuit* circuit, QASMToken& token, uint32_t& typeCode, uint64_t& width);
  // Fills a declared input variable from the record of its name (E101, E100, E21).
  bool BindProgramInput(QASMVariable& variable);
  // A variable of zeroed elements; null with E23 when it cannot be held.
  std::unique_ptr<QASMVariable> CreateVariable(QASMDataType type, const std::string& name, bool isConst,
                                               const std::vector<int64_t>& dimensions, uint64_t width);
  // The initialisers whose evaluators come with the array-valued and bit-string
  // expressions: an array declaration's expression starting at token, and a bit
  // declaration's bit string (bits, element 0 first). Token as the evaluators leave it.
  std::unique_ptr<QASMVariable> ReadArrayValuedInitializer(QuantumCircuit* circuit, QASMToken& token,
                                                           QASMDataType type, const std::string& name,
                                                           bool isConst, const std::vector<int64_t>& dimensions,
                                                           uint64_t width);
  bool ReadBitStringInitializer(QuantumCircuit* circuit, QASMToken& token, std::vector<uint8_t>& bits);

  // ---- Gate dispatch and application: the circuit builder's, over this
  // reader's error code, counters and hook.
  bool DispatchGate(QuantumCircuit& circuit, const GateDefinition& gate) {
    return circuit_builder.DispatchGate(circuit, gate);
  }
  bool ApplyReset(QuantumCircuit& circuit, const GateDefinition& gate) {
    return circuit_builder.ApplyReset(circuit, gate);
  }
  // The body of the user gate call.gateName for one broadcast position.
  bool ExpandUserGate(QuantumCircuit& circuit, const GateDefinition& call, uint64_t position);
  // Replaces the circuit for every gate this reader appends (tests record with it).
  GateCallHook gate_call_hook;

  // ---- Gate, measure, reset and let statements.
  // The statement's first token is currentToken (kind, gateName its text); it
  // reads the modifiers, the name, the parameters and the operands through ";".
  bool ExecuteGateCall(QuantumCircuit& circuit, int32_t kind, std::string& gateName);
  // Reads the "ctrl", "negctrl", "inv" and "pow" prefix starting at firstWord;
  // after a prefix the gate name is pushed back to be read again.
  bool ParseGateModifiers(const std::string& firstWord, QASMToken& token, std::vector<GateModifier>& modifiers);
  // token is the operand's name; the token after the operand is read again next.
  QubitRegisterOperand ParseQubitRegisterOperand(QuantumCircuit& circuit, QASMToken& token);
  // token is "$": reads the physical qubit's number and gives the register and
  // position that hold that qubit of the circuit (E78 when none does).
  // Whether an operand that starts with token can be an integer (not a float,
  // bool, bit or angle variable, nor true or false): a switch's value and cases.
  bool IsIntegerOperand(const QASMToken& token);
  // Just after "[": whether the designator up to its "]" holds a float literal
  // (bit[3.0], int[32.5]), which names no bit count even when whole. Reads nothing.
  bool DesignatorHoldsFloatLiteral();
  bool ReadPhysicalQubit(QuantumCircuit& circuit, QASMToken& token, std::string& registerName, int64_t& index);
  // token is "reset".
  bool ExecuteResetStatement(QuantumCircuit& circuit, QASMToken& token);
  // token is the qubit operand after "measure".
  bool ExecuteMeasureStatement(QuantumCircuit& circuit, QASMToken& token);
  // Measures position i of the qubit operand into position i of the bit
  // variable, queueing each bit once in pendingMeasuredClbits (E22).
  bool MeasurePairs(QuantumCircuit& circuit, const std::string& registerName,
                    const std::vector<int64_t>& qubitPositions, const std::string& bitName,
                    const std::vector<int64_t>& bitPositions, uint64_t tokenLength);
  // An assignment whose first token (the target's name) is token: E1 for no
  // variable, E56 for a constant, E27 for an operator the type refuses.
  bool ExecuteAssignment(QuantumCircuit& circuit, QASMToken& token);
  // The measure form "c = measure q;" of an assignment to the bit variable
  // targetName, token being "measure": the selected elements (none: nothing is
  // measured; oneElement: one element selected as such) each take one qubit.
  bool AssignMeasurement(QuantumCircuit& circuit, QASMToken& token, const std::string& targetName,
                         const std::vector<int64_t>& selected, bool oneElement);
  // "let" was the last token read; the alias goes to level scopeLevel.
  bool ExecuteLetStatement(QuantumCircuit& circuit, uint64_t scopeLevel);
  // token is the name after "gate": stores the body (E22 for a statement
  // naming no known gate or the gate itself).
  bool DefineGate(QuantumCircuit& circuit, QASMToken& token);
  QASMUserGate* FindUserGate(const std::string& name);
  // The kind a call of a gate word takes: TokenIdentifier (the program's body)
  // when the program has replaced the built-in of that name, else the word's own.
  int32_t CallKind(int32_t kind, const std::string& name);
  // Decides whether a definition named like a built-in is the built-in.
  void DecideBuiltinDefinition(QASMUserGate& gate);
  // Every statement of the body, nested gates included, has an inverse (E95, E35).
  bool HasInverseBody(const QASMUserGate& gate, uint32_t depth);
  // Gate records dispatched and body statements expanded in this run: pow
  // counts and nested user gates multiply, so the total is bounded (E23).
  uint64_t gate_applications = 0;

  // Sets errorCode and returns false. Called while an exception of a failed
  // allocation is handled, it sets E3 instead: the source was not at fault.
  bool Fail(int32_t code);
  // Sets errorCode (as Fail does) and errorTokenLength and returns false.
  bool Fail(int32_t code, uint64_t tokenLength);

  // ---- State, in declaration order.
  std::string languageName = "OpenQASM 3";  // NOLINT(readability-identifier-naming)
  bool defaultIncludeSeen = false;  // NOLINT(readability-identifier-naming)
  SymbolTable<QASMUserGate> userGates;  // NOLINT(readability-identifier-naming)
  // Names that a local declaration (a gate's parameters while its texts are
  // evaluated) takes from built-in gate words: the token reader reads them as identifiers.
  std::vector<std::string> shadowing_names;
  SymbolTable<SubroutineDefinition> subroutines;
  std::vector<QASMScope> scopes;  // level 0 is the global level
  uint64_t executedInstructionCount = 0;  // NOLINT(readability-identifier-naming)
  std::vector<int64_t> pendingMeasuredClbits;  // NOLINT(readability-identifier-naming)
  std::string lastRunBits;  // NOLINT(readability-identifier-naming)
  std::complex<double> lastRunAmplitude{0.0, 0.0};  // NOLINT(readability-identifier-naming)
  // The delimiters are kQASMDelimiters (qasm_token.hpp).
  std::string digits = "0123456789";
  std::vector<int32_t> expressionStartKinds;  // NOLINT(readability-identifier-naming)
  std::string includePath;  // NOLINT(readability-identifier-naming)
  int32_t errorCode = 0;  // NOLINT(readability-identifier-naming)
  // A "/" or "%" of the float64 evaluator met a zero divisor (integer targets refuse that).
  bool zero_divisor_seen = false;
  QASMToken currentToken;  // NOLINT(readability-identifier-naming)
  std::array<QASMOperatorGroup, 256> operatorIndex;  // NOLINT(readability-identifier-naming)
  QASMDataType sliceValueType = QASMDataType::None;  // NOLINT(readability-identifier-naming)
  std::vector<int64_t> sliceShape;  // NOLINT(readability-identifier-naming)
  // Set only during a backend run: what runs the circuit so far.
  std::shared_ptr<MidCircuitRunner> runBackend;  // NOLINT(readability-identifier-naming)
  uint64_t runShotIndex = 1;  // NOLINT(readability-identifier-naming)
  RunSettings run_settings;  // the snapshot a run works from
  std::string runDataFile;  // NOLINT(readability-identifier-naming)
  // The bits of the program the tree front end last ran for this reader,
  // which a run of its circuit takes in place of the reader's own.
  std::shared_ptr<const ProgramRunOutcome> tree_outcome;
  std::vector<InputParam> inputs;
  // The input declaration that found no value among inputs, for its report.
  std::string missing_input;
  std::function<bool()> interrupt_check;  // empty: loops are not interruptible
  // The global constant or array each declaration statement inside a block
  // made last, by the statement's reader and position.
  std::map<std::pair<uint64_t, std::streamoff>, const QASMVariable*> block_declarations;
  // The token of the declaration statement being read; after a failure, the
  // last token it read.
  QASMToken statement_token;
  // Every recursive construct (evaluator entries, prefix operators, "**"
  // chains, nested braces) counts here; beyond the limit it fails rather than
  // exhausting the native stack.
  static constexpr uint32_t kMaxNestingDepth = qasm_syntax::kMaxSyntaxNesting;
  uint32_t nesting_depth = 0;
  // Turns resolved gate records and measurements into instructions.
  CircuitBuilder circuit_builder;

 private:
  // Reads the next token into token and skips line ends and block comments.
  void ReadNextToken(QASMToken& token);
  bool SkipBalanced(QASMToken& token, int32_t opener, int32_t closer);
  // The variable an alias-following read designates, with the element in it.
  std::pair<const QASMVariable*, uint64_t> ResolveElement(const QASMVariable* variable, uint64_t index);
  // Empties every table a run fills.
  void ResetForRun();
  // Both passes over the source made current, and the circuit.
  std::unique_ptr<QuantumCircuit> RunPasses(bool fromFile, const std::string& circuitName, bool strict,
                                            double globalPhase);
  // The numbered text of errorCode, followed by what the caller needs to mend it.
  std::string ErrorMessageText() const;
  [[noreturn]] void ReportRunError(bool fromFile, bool prescan);
  [[noreturn]] void ReportExecutionError(bool fromFile, const std::string& cause = {});
  void FinishPrescan();
  StatementResult ExecuteNestedStatement(QuantumCircuit& circuit, QASMToken& token);
  StatementResult ExecuteTakenBranch(QuantumCircuit& circuit, QASMToken& token);
  // After an if statement's taken branch: an else chain is read over, any other token pushed back.
  bool ReadOverElse(QASMToken& token);
  bool ReadLoopDesignator(QASMToken& token, uint64_t& width);
};

// The next significant token into token, past line ends and block comments;
// ReadWord keeps digits plain (names and widths, not numbers).
inline void ReadNext(OpenQASM& reader, QASMToken& token) {
  token = reader.ReadToken();
  reader.SkipNewlinesAndComments(token);
}

inline void ReadWord(OpenQASM& reader, QASMToken& token) {
  token = reader.ReadToken(true);
  reader.SkipNewlinesAndComments(token);
}

// Element conversions of a variable that is not an alias, by target type.
uint8_t ConvertArrayElementToBit(OpenQASM& reader, const QASMVariable& variable, uint64_t index);
bool ConvertArrayElementToBool(OpenQASM& reader, const QASMVariable& variable, uint64_t index);
int64_t ConvertArrayElementToSignedInt64(OpenQASM& reader, const QASMVariable& variable, uint64_t index);
uint64_t ConvertArrayElementToUInt64(OpenQASM& reader, const QASMVariable& variable, uint64_t index);
float ConvertArrayElementToFloat32(OpenQASM& reader, const QASMVariable& variable, uint64_t index);
std::complex<float> ConvertArrayElementToComplex64(OpenQASM& reader, const QASMVariable& variable, uint64_t index);

// While a def statement collects its parameters: no parameter has the name yet.
bool IsNewParameterName(const std::string& name, const std::vector<SubroutineParameter>& parameters);

}  // namespace zentrix
