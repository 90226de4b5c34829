#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "circuit/registers.hpp"
#include "qasm/gate_definition.hpp"
#include "qasm/qasm2_gate_words.hpp"
#include "qasm/qasm2_token_cursor.hpp"
#include "qasm/qasm_common.hpp"
#include "qasm/qasm_token.hpp"
#include "qasm/syntax/parser.hpp"
#include "qasm/syntax/token_stream.hpp"
#include "qasm/user_gate_expansion.hpp"

namespace zentrix {

class Gate;
class QuantumCircuit;

struct QuantumRegisterDeclaration {
  std::string name;
  int64_t size = 0;
  QuantumRegisterPtr reg;  // made at the end of the declaration pass
};

struct ClassicalRegisterDeclaration {
  std::string name;
  int64_t size = 0;
  ClassicalRegisterPtr reg;
};

// A "gate" or "opaque" declaration. The declaration pass records the names; the
// statement pass stores the body when it reaches the definition.
struct UserGateDefinition {
  std::string name;
  std::vector<std::string> parameter_names;
  std::vector<std::string> qubit_names;
  std::vector<GateDefinition> body;
  bool definition_reached = false;  // the statement pass has read the body
  // The token kind of a built-in word outside qelib1.inc that the source declares
  // with the built-in's counts (other tools define ryy, ecr, ... this way): calls
  // apply the built-in gate. 0 for an ordinary user gate.
  int32_t builtin_kind = 0;
  // Such a declaration whose body is another gate: calls of the word take the body.
  bool replaces_builtin = false;
};

// Value of a parameter expression; a failed evaluation gives 0 and ok false.
struct ExpressionResult {
  double value = 0.0;
  bool ok = false;
};

// The classical condition of a statement: none when register_name is empty;
// clbit -1 compares the whole register, else that circuit-wide classical bit.
struct GateCondition {
  std::string register_name;
  int64_t clbit = -1;
  uint64_t value = 0;
  // Bits 64 and up of a value compared with a register that wide (ClassicalCondition).
  std::vector<uint64_t> high_words;

  bool IsSet() const { return !register_name.empty(); }
};

// Reads OpenQASM 2.0 source into a new QuantumCircuit in two passes over the
// one token vector of the shared lexer (includes expanded in it): the declaration pass records header, includes, registers
// and gate signatures and makes the registers; the statement pass applies every
// statement to the circuit. Routines that can fail return false and leave the
// reason in error_code (an index into QASMErrorMessages); only the entry points
// turn it into the numbered report.
class qasm2 : public QASMCommon {
 public:
  qasm2();
  std::string GetLanguageName() const override { return language_name; }

  // ---- Entry points. Each import starts from a clean importer state (quiet kept).
  std::unique_ptr<QuantumCircuit> ImportText(const std::string& text, const std::string& include_path,
                                             const std::string& include_input_directory, bool strict);
  std::unique_ptr<QuantumCircuit> ImportFile(const std::string& path, const std::string& include_path,
                                             const std::string& include_input_directory, bool strict);
  // ImportFile with strict checking and the report carried in the exception text.
  std::unique_ptr<QuantumCircuit> LoadFile(const std::string& path, const std::string& include_path,
                                           const std::string& include_input_directory);

  // ---- Declaration pass and includes.
  bool ScanDeclarations();
  // Called with the word "include" just read; the file's tokens follow the statement.
  bool ProcessInclude();
  // Gathers a number written over several tokens, starting with token; the first
  // token that does not fit is pushed back.
  std::string ReadNumberText(QASMToken token);
  // False with error code 2 when a declaration already has the name.
  bool IsNameFree(const std::string& name);
  // Record the failure code and return false; FailAt also pushes the offending
  // token back so that the report points at it.
  bool Fail(int32_t code);
  bool FailAt(int32_t code, const QASMToken& offending);

  // ---- Tokens, read from the shared token vector.
  // Lexes text as the whole source (no includes followed beyond the vector's
  // own) and reads from its start; a lexer failure is kept for the passes.
  void StartText(const std::string& text);
  QASMToken ReadToken(bool split_digit_runs);
  void SkipLineBreaks(QASMToken& token);
  // Moves `token` to the next token that is not a line break.
  void NextToken();
  // Skips a block comment where a statement begins; comments nest.
  bool SkipBlockComment(QASMToken& token);

  // ---- Statement pass.
  bool ExecuteStatements(QuantumCircuit& circuit);
  bool ParseGateStatement(QuantumCircuit& circuit, int32_t kind, const std::string& word,
                          const GateCondition& condition);

  // ---- Parameter expressions.
  // The expression starting at first (read already), with names bound to
  // values position for position; the word after it is read again next. On
  // failure error_code holds the reason and the reader stands at the fault.
  ExpressionResult EvaluateExpression(QASMToken first, const std::vector<std::string>& names,
                                      const std::vector<double>& values);

  // ---- Statement executor.
  bool ExecuteStatement(QuantumCircuit& circuit, const GateDefinition& statement, const GateCondition& condition);
  bool ExpandUserGate(QuantumCircuit& circuit, const GateDefinition& call, const GateCondition& condition);
  // One barrier over the statement's operands in order.
  bool ApplyGateToRegisters(QuantumCircuit& circuit, const GateDefinition& definition);
  // Reads the rest of a measure statement, starting at `first` (the token after
  // "measure"), and appends the measurements, each under the condition.
  bool ExecuteMeasure(QuantumCircuit& circuit, QASMToken& first, const GateCondition& condition = {});

  // The one place a gate word reaches the circuit: appends the word's row or
  // calls its gate method (gate_word_hook instead when set) and returns the new
  // gate, or nullptr.
  std::unique_ptr<Gate> AppendGateWord(QuantumCircuit& circuit, const QASM2GateWord& word,
                                       std::span<const int64_t> qubits, std::span<const double> params);
  using GateWordHook = std::function<std::unique_ptr<Gate>(QuantumCircuit&, const QASM2GateWord&,
                                                           std::span<const int64_t>, std::span<const double>)>;
  // Replaces the circuit's gate methods for every gate word (tests record with it).
  GateWordHook gate_word_hook;

  // What one expansion of a user gate spends of kMaxProgramElements: `elements`
  // are its instructions and expansions (itself included); `charge` counts each
  // of them once more for every expansion it lies within, so nesting, which
  // multiplies what a short source makes, spends the budget faster.
  struct ExpansionCharge {
    uint64_t elements = 0;
    uint64_t charge = 0;
    bool computing = false;
  };
  ExpansionCharge ChargeOf(const UserGateDefinition& gate, size_t depth = 0);

  std::string language_name = "QASM2";
  bool header_seen = false;
  bool qelib1_included = false;
  std::vector<UserGateDefinition> gate_definitions;
  std::vector<UserGateDefinition> opaque_gates;
  std::vector<QuantumRegisterDeclaration> quantum_registers;
  std::vector<ClassicalRegisterDeclaration> classical_registers;
  // Characters that end a word; the index of a character is its token kind.
  std::string delimiters;
  std::string include_path;
  int32_t error_code = 0;
  QASMToken token;  // the current token: of the last parameter expression, or of NextToken

 private:
  void ResetForImport();
  void StartTokens(qasm_syntax::LexedProgram lexed);
  std::unique_ptr<QuantumCircuit> RunImport(bool from_file, const std::string& path, bool strict);
  // The import of a parsed program; text is the main source, read again only on failure.
  std::unique_ptr<QuantumCircuit> ImportParsed(qasm_syntax::ParsedProgram parsed, std::string_view text,
                                               bool from_file, const std::string& path, bool strict);
  [[noreturn]] void ReportDiagnostic(const qasm_syntax::SyntaxDiagnostic& failure,
                                     const qasm_syntax::SourceFiles& files, const std::string& joining_text);
  // The numbered report at place, or where the tokens were read up to.
  [[noreturn]] void ReportNumberedError(const std::string& joining_text);
  [[noreturn]] void ReportNumberedError(const std::string& joining_text, const Qasm2TokenCursor::Place& place);
  // A lexer failure that a pass has read up to, as the numbered report at its place.
  [[noreturn]] void ReportLexFailure(const std::string& joining_text);
  // Throws, as it is, the failure of an include whose name stands at name and
  // whose file the lexer could not read.
  void ThrowIfUnreadInclude(const qasm_syntax::SourceSpan& name);
  [[noreturn]] void ReportEntryError(int32_t code, const std::string& text);

  // A number token that fits a 32-bit int (register indices, condition values).
  static bool ParseIndexToken(const QASMToken& t, int64_t& value);
  // A condition's compared value: any decimal number that fits 64 unsigned bits.
  // The decimal value of a condition as 64-bit words, least significant first.
  static bool ParseConditionValue(const QASMToken& t, std::vector<uint64_t>& words);
  // Reads a token with SkipLineBreaks applied.
  QASMToken ReadSignificantToken(bool split_digit_runs);
  bool IsNameToken(const QASMToken& t) const;
  bool IsGateWord(const QASMToken& t) const;
  // A register name: an identifier, or a gate word of this reader that OpenQASM 2
  // itself and qelib1.inc leave free (other tools name registers r, cs, ...).
  bool IsRegisterNameToken(const QASMToken& t) const;
  // The vocabulary row of a built-in word a source may declare, or nullptr.
  const QASM2GateWord* DeclarableBuiltinWord(const QASMToken& t) const;
  bool IsBuiltinDeclared(int32_t kind) const;

  bool ScanHeader(bool& end_of_input);
  bool ScanRegisterDeclaration(bool quantum);
  bool ScanGateDeclaration(bool opaque);
  void MakeDeclaredRegisters();

  // One word of a parameter expression: the parser's token for it (a number's
  // whole text), and where the reader stood after reading the word and, for a
  // number, after reading its text.
  struct ParameterWord {
    QASMToken word;
    qasm_syntax::SyntaxToken token;
    Qasm2TokenCursor after;
    Qasm2TokenCursor after_number;
  };
  // The words from first up to the first one no expression holds there, that one included.
  std::vector<ParameterWord> ReadParameterWords(QASMToken first);

  bool SkipHeaderStatement();
  // The parameter text of a body statement as tokens, each list ended by an
  // end of input; lexed once per body statement.
  const std::vector<qasm_syntax::SyntaxToken>& ParameterTokens(const GateDefinition& body_statement);
  bool SkipToSemicolon();
  bool StoreGateBody(QuantumCircuit& circuit);
  bool ReadBodyStatement(QuantumCircuit& circuit, UserGateDefinition& gate, QASMToken& t);
  bool ExecuteConditional(QuantumCircuit& circuit);

  bool ApplyCondition(QuantumCircuit& circuit, Gate& gate, const GateCondition& condition);
  bool ApplyFixed(QuantumCircuit& circuit, const QASM2GateWord& word, const GateDefinition& statement,
                  const GateCondition& condition);
  bool ApplyBroadcast(QuantumCircuit& circuit, const QASM2GateWord& word, const GateDefinition& statement,
                      const GateCondition& condition);
  bool ApplyDelay(QuantumCircuit& circuit, const QASM2GateWord& word, const GateDefinition& statement,
                  const GateCondition& condition);
  bool EvaluateBodyParameters(const GateDefinition& body_statement, const UserGateDefinition& gate,
                              const GateDefinition& call, GateDefinition& concrete);

  const QuantumRegisterDeclaration* FindQuantumRegister(const std::string& name) const;
  const ClassicalRegisterDeclaration* FindClassicalRegister(const std::string& name) const;
  UserGateDefinition* FindGateDefinition(const std::string& name);
  // Whether the source has replaced the built-in word of this kind with a body of its own.
  bool ReplacesBuiltin(int32_t kind) const;
  // Decides, once its body is stored, whether a declared built-in word is the built-in.
  void DecideBuiltinDefinition(UserGateDefinition& gate);

  // False with error code 23 when `more` elements would take the program past
  // kMaxProgramElements or past what the byte budget holds.
  bool WithinElementBudget(const QuantumCircuit& circuit, uint64_t more);

  qasm_syntax::LexedProgram program_;  // the source's tokens, the lexer's failure if any
  Qasm2TokenCursor cursor_;
  std::unordered_map<std::string, std::vector<qasm_syntax::SyntaxToken>> parameter_tokens_;
  // Charges of the user gates of this import, dropped whenever a body is stored.
  std::unordered_map<const UserGateDefinition*, ExpansionCharge> expansion_charges_;
  uint64_t charged_elements_ = 0;  // what the program's expansions have spent
  // The elements a circuit may hold at most besides the program's bounds (the
  // scratch circuits of a comparison with a built-in).
  uint64_t element_cap_ = UINT64_MAX;
  ExpansionStack expansion_stack_;
};

}  // namespace zentrix
