// The pre-scan: the header, includes, the global qubit and bit registers, the
// constants it can evaluate and the signatures of user gates; everything else
// is passed over. At its end the global registers are made.
#include <cmath>
#include <stdexcept>

#include "circuit/registers.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/integer_conversion.hpp"
#include "qasm/openqasm_evaluation.hpp"
#include "qasm/openqasm_gate_words.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/qasm_include_search.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;

// Reads with ReadToken's flag set, then passes over newlines and comments, so token ends on the
// first token after them.
void ReadPlain(OpenQASM& reader, QASMToken& token) {
  token = reader.ReadToken(true);
  reader.SkipNewlinesAndComments(token);
}

// TokenE is accepted as a register name as well as a plain identifier.
bool IsRegisterName(const QASMToken& token) { return token.kind == TokenIdentifier || token.kind == TokenE; }

// A gate's parameters and qubits are local names: they may take a gate word's name.
bool IsFormalQubitName(const QASMToken& token) {
  return IsRegisterName(token) || IsBuiltinGateSignatureKind(token.kind);
}

// A register size: the expression from token up to "]"; false with E12 when it
// fails or is no non-negative finite number.
bool ReadRegisterSize(OpenQASM& reader, QASMToken& token, uint64_t& size) {
  // token moves to the first token after "[". The expression is evaluated without a circuit, so
  // only what the pre-scan already knows (such as constants) can appear in it.
  ReadPlain(reader, token);
  const EvaluationResult<double> value = EvaluateFloat64Expression(reader, nullptr, token, {});
  // The negated comparison also rejects NaN, and isfinite rejects infinities. For example, -1 or
  // inf both give E12 at the token's length.
  if (!value.ok || !(value.value >= 0.0) || !std::isfinite(value.value)) {
    return reader.Fail(kNonNegativeIntegerExpected, token.text.size());
  }
  size = DoubleToUInt64Bits(value.value);
  return true;
}

// qreg takes "qreg name[size];" and qubit takes "qubit[size] name;". When the brackets are left
// out, the size stays 1.
bool DeclareQubitRegister(OpenQASM& reader, bool qreg) {
  QASMToken token;
  uint64_t size = 1;
  std::string name;
  ReadNext(reader, token);
  if (qreg) {
    if (!IsRegisterName(token)) return reader.Fail(kIdentifierExpected, token.text.size());
    name = token.text;
    // A refused name is reported with the code ValidateNewIdentifier left in errorCode, at this
    // token's length.
    if (!reader.ValidateNewIdentifier(name, false, false)) return reader.Fail(reader.errorCode, token.text.size());
    ReadNext(reader, token);
    if (token.kind == TokenLeftBracket) {
      if (!ReadRegisterSize(reader, token, size)) return false;
      // qreg keeps OpenQASM 2's rule: a register holds at least one qubit.
      if (size == 0) return reader.Fail(kNumberOutOfRange, token.text.size());
      ReadPlain(reader, token);
      if (token.kind != TokenRightBracket) return reader.Fail(kRightSquareBracketExpected, token.text.size());
      ReadPlain(reader, token);
      if (token.kind != TokenSemicolon) return reader.Fail(kSemicolonExpected, token.text.size());
    } else if (token.kind != TokenSemicolon) {
      return reader.Fail(kLeftSquareBracketOrSemicolonExpected, token.text.size());
    }
  } else {
    // The qubit form allows a size of 0: only the qreg branch refuses it.
    if (token.kind != TokenLeftBracket && !IsRegisterName(token)) {
      return reader.Fail(kIdentifierOrLeftSquareBracketExpected, token.text.size());
    }
    if (token.kind == TokenLeftBracket) {
      if (!ReadRegisterSize(reader, token, size)) return false;
      ReadPlain(reader, token);
      if (token.kind != TokenRightBracket) return reader.Fail(kRightSquareBracketExpected, token.text.size());
      ReadNext(reader, token);
      if (!IsRegisterName(token)) return reader.Fail(kIdentifierExpected, token.text.size());
    }
    name = token.text;
    if (!reader.ValidateNewIdentifier(name, false, false)) return reader.Fail(reader.errorCode, token.text.size());
    ReadNext(reader, token);
    if (token.kind != TokenSemicolon) return reader.Fail(kSemicolonExpected, token.text.size());
  }
  QubitRegisterEntry entry;
  entry.name = name;
  // Sizes beyond any total are kept as large, never wrapped: the finalisation refuses them.
  entry.size = size > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(size);
  // Registers go to the global scope (the front of scopes). FinishPrescan later checks their total
  // and gives each one its QuantumRegister.
  reader.scopes.front().qubitRegisters.Add(std::move(entry));
  return true;
}

// Only the first character of the version literal is checked, so "3" and "3.1" both pass and "2.0"
// fails at the version text's length. End of input right after the keyword returns false without
// an error code.
bool CheckHeader(OpenQASM& reader) {
  QASMToken token = reader.ReadToken();
  if (token.kind == TokenEndOfInput) return false;
  const std::string version = reader.ReadRealLiteralText(token);
  if (version.empty() || version.front() != '3') return reader.Fail(kNotOpenQasm3Compliant, version.size());
  token = reader.ReadToken();
  if (token.kind != TokenSemicolon) return reader.Fail(kSemicolonExpected, token.text.size());
  return true;
}

bool RecordGateSignature(OpenQASM& reader) {
  QASMToken token;
  ReadNext(reader, token);
  // A TokenCp name records no signature: its parentheses and block are skipped. The token that
  // follows is pushed back so the main loop reads it as the start of the next statement.
  if (token.kind == TokenCp) {
    if (!reader.SkipParenthesesAndBlock(token)) return false;
    ReadNext(reader, token);
    reader.UngetString(token.text);
    return true;
  }
  // Other tools define built-in gates themselves: the definition pass decides
  // whether the body is the built-in (DecideBuiltinDefinition).
  const bool builtin = IsBuiltinGateSignatureKind(token.kind);
  if (!builtin && token.kind != TokenIdentifier) return reader.Fail(kIdentifierExpected, token.text.size());
  if (!builtin && !reader.ValidateNewIdentifier(token.text, false, false)) {
    return reader.Fail(reader.errorCode, token.text.size());
  }
  const QASMToken nameToken = token;
  QASMUserGate gate;
  gate.name = token.text;
  // The offending token is pushed back before failing, so its text is read again after the error.
  const auto refuse = [&](int32_t code) {
    reader.UngetString(token.text);
    return reader.Fail(code, token.text.size());
  };
  ReadNext(reader, token);
  // The parameter list is optional. Without it, the first token must already be a qubit name,
  // otherwise E for a missing "(".
  if (token.kind == TokenLeftParen) {
    ReadNext(reader, token);
    while (token.kind != TokenRightParen) {
      if (token.kind == TokenEndOfInput) return reader.Fail(kUnexpectedEndOfFile);
      if (token.kind != TokenIdentifier && !IsBuiltinGateSignatureKind(token.kind)) return refuse(kParameterExpected);
      gate.parameterNames.push_back(token.text);
      ReadNext(reader, token);
      if (token.kind == TokenEndOfInput) return reader.Fail(kUnexpectedEndOfFile);
      if (token.kind == TokenComma) {
        ReadNext(reader, token);
      } else if (token.kind != TokenRightParen) {
        return refuse(kRightParenthesisExpected);
      }
    }
    ReadNext(reader, token);
  } else if (!IsFormalQubitName(token)) {
    return refuse(kLeftParenthesisExpected);
  }
  // A comma after a qubit name is consumed when present, so the loop stops at the first token that
  // is neither a name nor a comma.
  while (IsFormalQubitName(token)) {
    gate.qubitNames.push_back(token.text);
    ReadNext(reader, token);
    if (token.kind == TokenComma) ReadNext(reader, token);
  }
  if (token.kind != TokenLeftBrace) return refuse(kParameterExpected);
  // The body is passed over token by token up to the first "}". The token after it is pushed back
  // for the main loop.
  while (token.kind != TokenRightBrace) {
    if (token.kind == TokenEndOfInput) return reader.Fail(kUnexpectedEndOfFile);
    ReadNext(reader, token);
  }
  ReadNext(reader, token);
  reader.UngetString(token.text);
  if (builtin) {
    // Other counts name another gate under a name already taken: refused.
    if (!MatchesBuiltinGateSignature(nameToken.kind, gate.parameterNames.size(), gate.qubitNames.size())) {
      // A built-in name whose parameter or qubit counts do not match is refused at the name's
      // length, with nameToken kept because token has since moved on.
      return reader.Fail(kIdentifierExpected, nameToken.text.size());
    }
    gate.builtin_kind = nameToken.kind;
  }
  reader.userGates.Add(std::move(gate));
  return true;
}

// Passes over a subroutine: its name, the parenthesised parameters, an optional "-> type" and the
// brace block. Only the return type is parsed (with no circuit), so errors in it already surface
// in the pre-scan.
bool CheckSubroutineDefinition(OpenQASM& reader) {
  QASMToken token;
  ReadNext(reader, token);  // the name
  ReadNext(reader, token);
  if (token.kind != TokenLeftParen) return reader.Fail(kLeftParenthesisExpected);
  if (!reader.SkipParenthesized(token)) return false;
  ReadNext(reader, token);
  if (token.kind == TokenRightArrow) {
    ReadNext(reader, token);
    uint32_t type = 0;
    uint64_t width = 0;
    if (!reader.ParseTypeDesignator(nullptr, token, type, width)) return false;
    ReadNext(reader, token);
  }
  if (token.kind != TokenLeftBrace) return reader.Fail(kLeftCurlyBracesExpected);
  return reader.SkipBraceBlock(token);
}

// The token after ")" is read as the statement's end without checking its kind.
bool PassOverPrint(OpenQASM& reader) {
  QASMToken token;
  ReadNext(reader, token);
  if (token.kind != TokenLeftParen) return reader.Fail(kLeftParenthesisExpected, token.text.size());
  if (!reader.SkipParenthesized(token)) return false;
  ReadNext(reader, token);  // the ";"
  return true;
}

bool PassOverForLoop(OpenQASM& reader, QASMToken& token) {
  if (!reader.SkipForLoopHeader(token)) return false;
  // A single-statement body is one whole statement, an if with its else included.
  return token.kind == TokenLeftBrace ? reader.SkipBraceBlock(token) : reader.SkipIfElseChain(token);
}

}  // namespace

// Reads the whole source from the start, one statement per iteration, and stops at the first
// statement that fails. A source holding no token at all returns false without calling
// FinishPrescan. Otherwise end of input finishes the pre-scan by making the global registers.
bool OpenQASM::PrescanProgram() {
  RewindSource();
  QASMToken token;
  bool pending = false;  // token already holds the next statement's first token
  bool first = true;
  for (;;) {
    if (!pending) ReadNext(*this, token);
    pending = false;
    if (token.kind == TokenEndOfInput) {
      if (first) return false;
      FinishPrescan();
      return true;
    }
    first = false;
    bool ok = true;
    switch (token.kind) {
      case TokenCarriageReturn:
      case TokenLineFeed:
      case TokenSemicolon:
        break;
      case TokenHash: ok = SkipPragma(token); break;
      case TokenAt:
      case TokenDelay:
      case TokenDuration:
      case TokenStretch:
      case TokenExtern:
      case TokenPragma: ok = SkipLine(token); break;
      case TokenLeftBrace: ok = SkipBraceBlock(token); break;
      case TokenCommentOpen: ok = SkipBlockComment(token); break;
      case TokenOpenQasm: ok = CheckHeader(*this); break;
      case TokenInclude: ok = ProcessInclude(); break;
      case TokenQreg:
      case TokenQubit: ok = DeclareQubitRegister(*this, token.kind == TokenQreg); break;
      case TokenCreg: ok = DeclareCreg(); break;
      case TokenGate: ok = RecordGateSignature(*this); break;
      case TokenIf: {
        bool elseRead = false;
        // When SkipConditional reads no else, the token it stopped on already starts the next
        // statement. pending then keeps the loop from reading over it.
        ok = SkipConditional(token, elseRead);
        pending = ok && !elseRead;
        break;
      }
      case TokenDef: ok = CheckSubroutineDefinition(*this); break;
      case TokenBit: ok = PrescanDeclaration(); break;
      case TokenConst:
        // A constant that cannot be evaluated yet does not stop the pre-scan: ok stays true and
        // scanning goes on.
        if (!DeclareConst(nullptr, false)) {
          // The rest of the statement is passed over; its code stays.
          QASMToken rest = statement_token;
          const int32_t code = errorCode;
          SkipStatement(rest);
          errorCode = code;
        }
        break;
      case TokenPrint: ok = PassOverPrint(*this); break;
      case TokenFor: ok = PassOverForLoop(*this, token); break;
      case TokenWhile: ok = SkipWhileLoop(token); break;
      case TokenSwitch: ok = SkipSwitchStatement(token); break;
      case TokenBox: ok = SkipBoxStatement(token); break;
      // After input or output, only bit declarations are recorded; any other declaration is passed
      // over as a line.
      case TokenInput:
      case TokenOutput:
        ReadNext(*this, token);
        ok = token.kind == TokenBit ? PrescanDeclaration() : SkipLine(token);
        break;
      case TokenDefcalgrammar:
      case TokenCal:
      // Every OpenPulse construct fails the pre-scan.
      case TokenDefcal: ok = Fail(kOpenPulseNotSupported); break;
      default: ok = SkipStatement(token); break;
    }
    if (!ok) return false;
  }
}

// Records "bit name;" or "bit[size] name [= ...];" as a one-dimensional Bit variable in the global
// scope. An initializer is passed over up to ";" without being evaluated.
bool OpenQASM::PrescanDeclaration() {
  QASMToken token;
  ReadNext(*this, token);
  if (token.kind != TokenIdentifier && token.kind != TokenLeftBracket) {
    return Fail(kIdentifierOrLeftSquareBracketExpected, token.text.size());
  }
  uint64_t size = 1;
  if (token.kind == TokenLeftBracket) {
    if (!ReadRegisterSize(*this, token, size)) return false;
    ReadPlain(*this, token);
    if (token.kind != TokenRightBracket) return Fail(kRightSquareBracketExpected, token.text.size());
    ReadPlain(*this, token);
    if (token.kind != TokenIdentifier) return Fail(kIdentifierExpected, token.text.size());
  }
  const std::string name = token.text;
  if (!ValidateNewIdentifier(name, false, false)) return Fail(errorCode, token.text.size());
  ReadNext(*this, token);
  if (token.kind == TokenEquals) {
    while (token.kind != TokenSemicolon) {
      if (token.kind == TokenEndOfInput) return Fail(kSemicolonExpected, token.text.size());
      ReadNext(*this, token);
    }
  } else if (token.kind != TokenSemicolon) {
    return Fail(kIdentifierOrLeftSquareBracketExpected, token.text.size());
  }
  // The size is checked only once the statement has been read, and the error is reported at the
  // name's length. A size of 0 is allowed here.
  if (size > kMaxProgramElements) return Fail(kNumberOutOfRange, name.size());
  std::unique_ptr<QASMVariable> variable =
      CreateVariable(QASMDataType::Bit, name, false, {static_cast<int64_t>(size)}, 0);
  if (!variable) return false;
  scopes.front().variables.Add(std::move(variable));
  return true;
}

// The file name arrives as an identifier token. The function returns true in every case after the
// ";": a file that cannot be opened is only reported through ReportSourceError.
bool OpenQASM::ProcessInclude() {
  QASMToken token;
  ReadNext(*this, token);
  if (token.kind != TokenIdentifier) return Fail(kQuotationMarkExpected, token.text.size());
  const std::string name = token.text;
  if (name.empty()) return Fail(kFilenameExpected, token.text.size());
  ReadPlain(*this, token);
  if (token.kind != TokenSemicolon) return Fail(kSemicolonExpected, token.text.size());
  if (IsBuiltInOpenQasm3Include(name)) {
    defaultIncludeSeen = true;  // the standard gates are built in
    return true;
  }
  IncludeOpening opening = IncludeOpening::NotFound;
  try {
    opening = OpenIncludeFile(name, includePath);
  } catch (const RunTimeError& error) {
    // A RunTimeError from OpenIncludeFile is reported first. opening then stays NotFound, so the
    // not-opened report below follows it.
    ReportSourceError(std::string(error.what()) + "\n", false, 0);
  }
  if (opening != IncludeOpening::Opened) {
    ReportSourceError("Can't open the include file: " + name + "\n", true, 0);
  }
  return true;
}

// Runs once, at the end of the pre-scan. Any failure closes the include files before throwing
// std::range_error, so no register is made unless both totals pass.
void OpenQASM::FinishPrescan() {
  // Totals are summed wide and refused before any register takes its share of
  // the running totals.
  unsigned __int128 qubits = 0;
  unsigned __int128 clbits = 0;
  QASMScope& global = scopes.front();
  // Each entry is at most INT64_MAX (see DeclareQubitRegister), so 128-bit sums cannot wrap for
  // any realistic register count where 64 bits could.
  for (const QubitRegisterEntry& entry : global.qubitRegisters) qubits += static_cast<uint64_t>(entry.size);
  for (const auto& variable : global.variables) {
    if (variable->dataType == QASMDataType::Bit) clbits += variable->elementCount;
  }
  if (qubits > static_cast<unsigned __int128>(kMaxQubits)) {
    CloseIncludeFiles();
    throw std::range_error("Invalid number of qubits passed.");
  }
  if (clbits > static_cast<unsigned __int128>(kMaxClbits)) {
    CloseIncludeFiles();
    throw std::range_error("Invalid number of classical bits passed.");
  }
  // Register objects are made only after both totals have been checked.
  for (QubitRegisterEntry& entry : global.qubitRegisters) {
    entry.quantumRegister = std::make_shared<QuantumRegister>(static_cast<int32_t>(entry.size), entry.name);
  }
  for (const auto& variable : global.variables) {
    if (variable->dataType != QASMDataType::Bit) continue;
    variable->classicalRegister =
        std::make_shared<ClassicalRegister>(static_cast<int32_t>(variable->elementCount), variable->name);
  }
}

}  // namespace zentrix
