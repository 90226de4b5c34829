// The declaration pass: header, includes, registers and gate signatures, read
// before any statement runs; at its end the register objects are made.
#include <algorithm>
#include <charconv>
#include <new>
#include <optional>
#include <stdexcept>

#include "foundation/exceptions.hpp"
#include "circuit/qelib1_gates.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/qasm2.hpp"
#include "qasm/qasm_include_search.hpp"

namespace zentrix {

namespace {

// States of the number automaton of ReadNumberText.
enum NumberState : int8_t { Start, Sign, Int, Point, Frac, Exp, ExpSign, Final };

// A token kind together with the state that accepting it leads to.
struct NumberAlternative {
  int32_t kind;
  NumberState next;
};

// Alternatives per state, tried in order; a Final successor ends the number.
struct NumberStateRow {
  NumberState state;
  NumberAlternative alternatives[5];
  // How many of the five alternatives this row uses.
  int count;
};

// Final has no row, because reaching it ends the number. Tracing "2.0": Number takes Start to Int,
// Point takes Int to Point, and Number takes Point to Frac; a following ';' has no alternative in
// Frac, so it is pushed back.
constexpr NumberStateRow kNumberTextTable[] = {
    {Start, {{TokenPlus, Sign}, {TokenMinus, Sign}, {TokenPoint, Point}, {TokenNumber, Int}, {TokenE, Exp}}, 5},
    {Sign, {{TokenNumber, Int}, {TokenPoint, Point}, {TokenE, Exp}}, 3},
    {Int, {{TokenPoint, Point}, {TokenE, Exp}}, 2},
    {Point, {{TokenNumber, Frac}, {TokenE, Exp}}, 2},
    {Frac, {{TokenE, Exp}}, 1},
    {Exp, {{TokenPlus, ExpSign}, {TokenMinus, ExpSign}, {TokenNumber, Final}}, 3},
    {ExpSign, {{TokenNumber, Final}}, 1},
};

// A linear scan, giving null when the state has no row or the kind is not among the row's
// alternatives.
const NumberAlternative* FindNumberAlternative(NumberState state, int32_t kind) {
  for (const NumberStateRow& row : kNumberTextTable) {
    if (row.state != state) continue;
    for (int i = 0; i < row.count; ++i) {
      if (row.alternatives[i].kind == kind) return &row.alternatives[i];
    }
  }
  return nullptr;
}

// The decimal digits of a register size as a 32-bit signed value.
bool ParseSize(const std::string& digits, int32_t& size) {
  // The whole text must be consumed; a size above the int32 maximum fails with
  // result_out_of_range.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
  return error == std::errc() && end == digits.data() + digits.size();
}

}  // namespace

// The letter-E token, which is otherwise an exponent marker, also serves as a name.
bool qasm2::IsNameToken(const QASMToken& t) const { return t.kind == TokenIdentifier || t.kind == TokenE; }

bool qasm2::IsGateWord(const QASMToken& t) const {
  // Depends on the enum order: every kind from TokenBarrier to TokenR counts as a gate word,
  // except if, measure and opaque.
  return t.kind >= TokenBarrier && t.kind <= TokenR && t.kind != TokenIf && t.kind != TokenMeasure &&
         t.kind != TokenOpaque;
}

bool qasm2::IsRegisterNameToken(const QASMToken& t) const {
  return IsNameToken(t) || IsQasm2FreeGateWord(t.text);
}

// Only a free gate word whose application is Fixed or Delay may be declared by the source.
// Broadcast and barrier words are refused.
const QASM2GateWord* qasm2::DeclarableBuiltinWord(const QASMToken& t) const {
  if (!IsQasm2FreeGateWord(t.text)) return nullptr;  // qelib1.inc names stay reserved
  const QASM2GateWord* word = FindQASM2GateWord(t.kind);
  if (word == nullptr) return nullptr;
  const bool fixed_counts =
      word->application == QASM2Application::Fixed || word->application == QASM2Application::Delay;
  return fixed_counts ? word : nullptr;
}

bool qasm2::IsBuiltinDeclared(int32_t kind) const {
  auto declares = [kind](const std::vector<UserGateDefinition>& list) {
    return std::any_of(list.begin(), list.end(),
                       [kind](const UserGateDefinition& definition) { return definition.builtin_kind == kind; });
  };
  // Opaque declarations count as declaring the word too.
  return declares(gate_definitions) || declares(opaque_gates);
}

// Only gate definitions count here, never opaque ones, and only when marked as replacing the word
// and reached.
bool qasm2::ReplacesBuiltin(int32_t kind) const {
  return std::any_of(gate_definitions.begin(), gate_definitions.end(), [kind](const UserGateDefinition& definition) {
    return definition.builtin_kind == kind && definition.replaces_builtin && definition.definition_reached;
  });
}

// Tokens are joined while the table allows them. The first token it does not allow is pushed back
// so that the caller reads it again. Tracing "1e-3": Int, Exp, ExpSign, then Number reaches Final
// and ends the number as "1e-3".
std::string qasm2::ReadNumberText(QASMToken t) {
  std::string text;
  NumberState state = Start;
  for (;;) {
    const NumberAlternative* alternative = FindNumberAlternative(state, t.kind);
    if (alternative == nullptr) {
      cursor_.PushBack();
      return text;
    }
    text += t.text;
    if (alternative->next == Final) {
      error_code = 0;
      return text;
    }
    t = ReadToken(true);
    // A line break or the end of input ends the number, and that token is pushed back too.
    if (IsLineBreak(t) || t.kind == TokenEndOfInput) {
      cursor_.PushBack();
      return text;
    }
    state = alternative->next;
  }
}

// A name is checked against gates, opaque gates and both kinds of register, so a register cannot
// share a gate's name.
bool qasm2::IsNameFree(const std::string& name) {
  auto taken = [&name](const auto& list) {
    for (const auto& entry : list) {
      if (entry.name == name) return true;
    }
    return false;
  };
  if (taken(gate_definitions) || taken(opaque_gates) || taken(quantum_registers) || taken(classical_registers)) {
    error_code = qasm_code::kDuplicateDefinition;
    return false;
  }
  return true;
}

// Records the code and returns false, so that callers can write "return Fail(code)".
bool qasm2::Fail(int32_t code) {
  error_code = code;
  return false;
}

bool qasm2::FailAt(int32_t code, const QASMToken& /*offending*/) {
  cursor_.PushBack();  // the offending token is always the one read last
  return Fail(code);
}

// Starts from the first token on every call. Tokens of statements are skipped one at a time, and
// the first failing step returns false with error_code set.
bool qasm2::ScanDeclarations() {
  cursor_.Rewind();
  for (;;) {
    QASMToken t = ReadSignificantToken(false);
    bool ok = true;
    switch (t.kind) {
      case TokenEndOfInput:
        MakeDeclaredRegisters();
        return true;
      case TokenCommentOpen:
        ok = SkipBlockComment(t);
        break;
      case TokenOpenQasm: {
        bool end_of_input = false;
        // "OPENQASM" followed directly by the end of input also ends the pass, and the registers
        // are made.
        ok = ScanHeader(end_of_input);
        if (ok && end_of_input) {
          MakeDeclaredRegisters();
          return true;
        }
        break;
      }
      case TokenInclude:
        ok = ProcessInclude();
        break;
      case TokenQreg:
      case TokenCreg:
        ok = ScanRegisterDeclaration(t.kind == TokenQreg);
        break;
      case TokenGate:
      case TokenOpaque:
        ok = ScanGateDeclaration(t.kind == TokenOpaque);
        break;
      default:
        break;  // statements belong to the statement pass
    }
    if (!ok) return false;
  }
}

// "OPENQASM 3.0;" as the first header fails with kNotQasm2Compliant. Once a "2.0" header has been
// seen, later headers are ignored.
bool qasm2::ScanHeader(bool& end_of_input) {
  const QASMToken first = ReadToken(false);
  if (first.kind == TokenEndOfInput) {
    end_of_input = true;
    return true;
  }
  const std::string version = ReadNumberText(first);
  if (version == "2.0") {
    header_seen = true;
    return true;
  }
  if (header_seen) return true;  // a later header of another version is passed over
  error_code = qasm_code::kNotQasm2Compliant;
  return false;
}

// The expected order is name, '[', a size, ']' and ';'. The register object is left null until
// MakeDeclaredRegisters runs.
bool qasm2::ScanRegisterDeclaration(bool quantum) {
  const QASMToken name = ReadSignificantToken(false);
  if (!IsRegisterNameToken(name)) return FailAt(qasm_code::kIdentifierExpected, name);
  if (!IsNameFree(name.text)) return FailAt(qasm_code::kDuplicateDefinition, name);
  QASMToken t = ReadSignificantToken(false);
  if (t.kind != TokenLeftBracket) return FailAt(qasm_code::kLeftSquareBracketExpected, t);
  t = ReadSignificantToken(true);
  int32_t size = 0;
  if (t.kind != TokenNumber || !ParseSize(t.text, size)) return FailAt(qasm_code::kNonNegativeIntegerExpected, t);
  t = ReadSignificantToken(true);
  if (t.kind != TokenRightBracket) return FailAt(qasm_code::kRightSquareBracketExpected, t);
  t = ReadSignificantToken(true);
  if (t.kind != TokenSemicolon) return FailAt(qasm_code::kSemicolonExpected, t);
  try {
    if (quantum) {
      quantum_registers.push_back(QuantumRegisterDeclaration{name.text, size, nullptr});
    } else {
      classical_registers.push_back(ClassicalRegisterDeclaration{name.text, size, nullptr});
    }
  } catch (const std::bad_alloc&) {
    // A failed push_back maps to kInsufficientMemory instead of throwing.
    return FailAt(qasm_code::kInsufficientMemory, t);
  }
  return true;
}

bool qasm2::ScanGateDeclaration(bool opaque) {
  const QASMToken name = ReadSignificantToken(false);
  const QASM2GateWord* builtin = IsNameToken(name) ? nullptr : DeclarableBuiltinWord(name);
  if (!IsNameToken(name) && builtin == nullptr) return FailAt(qasm_code::kIdentifierExpected, name);
  if (!IsNameFree(name.text)) return FailAt(qasm_code::kDuplicateDefinition, name);
  UserGateDefinition definition;
  definition.name = name.text;
  // For a declarable word, builtin_kind keeps its token kind; for a plain name it is 0.
  definition.builtin_kind = builtin != nullptr ? name.kind : 0;

  // Formal qubits may carry gate words as names (real files declare "gate cu1fixed c,t").
  auto is_qubit_name = [this](const QASMToken& t) { return IsNameToken(t) || IsGateWord(t); };

  QASMToken t = ReadSignificantToken(false);
  // Gate definitions take only identifiers as parameter names, while opaque gates also accept the
  // E token. The end of input right after a trailing comma leaves the loop.
  if (t.kind == TokenLeftParen) {
    t = ReadSignificantToken(false);
    if (t.kind == TokenEndOfInput) return FailAt(qasm_code::kUnexpectedEndOfFile, t);
    while (t.kind != TokenRightParen) {
      const bool is_parameter = opaque ? IsNameToken(t) : t.kind == TokenIdentifier;
      if (!is_parameter) return FailAt(qasm_code::kParameterExpected, t);
      definition.parameter_names.push_back(t.text);
      t = ReadSignificantToken(false);
      if (t.kind != TokenComma) {
        if (t.kind != TokenRightParen) return FailAt(qasm_code::kRightParenthesisExpected, t);
        break;
      }
      t = ReadSignificantToken(false);
      if (t.kind == TokenEndOfInput) break;
    }
    t = ReadSignificantToken(false);
  } else if (!is_qubit_name(t)) {
    return FailAt(qasm_code::kLeftParenthesisExpected, t);
  }

  const int32_t terminator = opaque ? TokenSemicolon : TokenLeftBrace;
  // Commas between qubit names are optional, since one comma is skipped when present. The loop
  // also stops at the end of input.
  while (t.kind != terminator && t.kind != TokenEndOfInput) {
    if (!is_qubit_name(t)) return FailAt(qasm_code::kParameterExpected, t);
    definition.qubit_names.push_back(t.text);
    t = ReadSignificantToken(false);
    if (t.kind == TokenComma) t = ReadSignificantToken(false);
  }
  // A built-in word is declared only with the counts of the gate it names.
  if (builtin != nullptr && (definition.qubit_names.size() != static_cast<size_t>(builtin->qubit_count()) ||
                             definition.parameter_names.size() != static_cast<size_t>(builtin->param_count()))) {
    return Fail(qasm_code::kIdentifierExpected);
  }

  if (opaque) {
    if (t.kind != TokenSemicolon) return FailAt(qasm_code::kSemicolonExpected, t);
    opaque_gates.push_back(std::move(definition));
    return true;
  }
  // The body is read by the statement pass; here it is only passed over.
  do {
    t = ReadToken(false);
    if (t.kind == TokenEndOfInput) return FailAt(qasm_code::kUnexpectedEndOfFile, t);
  } while (t.kind != TokenRightBrace);
  gate_definitions.push_back(std::move(definition));
  return true;
}

// Summing in 64 bits keeps many int32 sizes from overflowing; even two registers of 2^31-1 add up
// exactly.
void qasm2::MakeDeclaredRegisters() {
  // Summed in 64 bits, and refused before any register takes its share of the running totals.
  int64_t qubits = 0;
  int64_t clbits = 0;
  for (const QuantumRegisterDeclaration& declaration : quantum_registers) qubits += declaration.size;
  for (const ClassicalRegisterDeclaration& declaration : classical_registers) clbits += declaration.size;
  // Include files are closed before the range_error leaves the pass.
  if (qubits > kMaxQubits) {
    CloseIncludeFiles();
    throw std::range_error("Invalid number of qubits passed.");
  }
  if (clbits > kMaxClbits) {
    CloseIncludeFiles();
    throw std::range_error("Invalid number of classical bits passed.");
  }
  // Registers are made only after both totals pass their checks.
  for (QuantumRegisterDeclaration& declaration : quantum_registers) {
    declaration.reg = std::make_shared<QuantumRegister>(static_cast<int32_t>(declaration.size), declaration.name);
  }
  for (ClassicalRegisterDeclaration& declaration : classical_registers) {
    declaration.reg = std::make_shared<ClassicalRegister>(static_cast<int32_t>(declaration.size), declaration.name);
  }
}

// The name must open with a quote. A name closed on the same line has its blanks removed.
bool qasm2::ProcessInclude() {
  // The file's tokens follow the statement in the token vector.
  QASMToken t = ReadSignificantToken(false);
  if (t.kind != TokenQuote) return Fail(qasm_code::kQuotationMarkExpected);
  std::optional<std::string> name = cursor_.ReadRestOfQuotedText();
  const bool on_one_line = name.has_value();
  const bool whole_statement = on_one_line && cursor_.QuotedTextIsIncludeName();
  const qasm_syntax::SourceSpan name_span = cursor_.LastSpan();
  if (on_one_line) {
    name = IncludeNameWithoutBlanks(std::move(*name));
  } else {
    // A quote not closed on its line: the name runs on to the next quote.
    name.emplace();
    // Token texts are concatenated up to the next quote.
    for (t = ReadSignificantToken(false); t.kind != TokenQuote; t = ReadSignificantToken(false)) {
      if (t.kind == TokenEndOfInput) return Fail(qasm_code::kQuotationMarkExpected);
      *name += t.text;
    }
  }
  t = ReadSignificantToken(true);
  if (t.kind != TokenSemicolon) return Fail(qasm_code::kSemicolonExpected);
  // The built-in include only sets a flag, and no file is read for it.
  if (IsBuiltInInclude(*name, qasm_syntax::Dialect::OpenQasm2)) {
    qelib1_included = true;  // its gates are the importer's gate words
    return true;
  }
  // "stdgates.inc" after a 2.0 header goes on like any other file.
  if (*name == "stdgates.inc" && !header_seen) return Fail(qasm_code::kNotQasm2Compliant);
  // A whole include statement goes to ThrowIfUnreadInclude. Any other form closes the include
  // files and throws RunTimeError with the name.
  if (whole_statement) {
    ThrowIfUnreadInclude(name_span);
    return true;
  }
  // The lexer reads the file of a whole include statement only.
  CloseIncludeFiles();
  throw RunTimeError("Can't open the include file: " + *name);
}

}  // namespace zentrix
