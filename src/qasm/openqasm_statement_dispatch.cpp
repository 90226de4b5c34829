// The statement pass: each statement is chosen by the kind of its first token
// from the rows below.
#include <cstddef>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "circuit/quantum_circuit.hpp"

#include "qasm/openqasm.hpp"
#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;

// A statement routine: the circuit, the statement's first token (the last
// token read is left in it) and the level its declarations go to.
using StatementHandler = StatementResult (*)(OpenQASM&, QuantumCircuit&, QASMToken&, uint64_t);

struct StatementRow {
  int32_t kind;
  StatementHandler handler;
};

StatementResult From(bool ok) { return ok ? StatementResult::Ok : StatementResult::Error; }

StatementResult Nothing(OpenQASM&, QuantumCircuit&, QASMToken&, uint64_t) { return StatementResult::Ok; }

// Runs a braced block found where a statement is expected. It attaches no call record and passes
// false, whereas a subroutine body is run with true and its call record.
StatementResult Compound(OpenQASM& reader, QuantumCircuit& circuit, QASMToken& token, uint64_t) {
  return reader.ExecuteCompoundStatement(circuit, token, nullptr, false, nullptr);
}

// One handler is made for each member it names. The if, switch, for, while and box statements
// share this shape, and the level argument is dropped.
template <StatementResult (OpenQASM::*Execute)(QuantumCircuit&, QASMToken&)>
StatementResult ControlFlow(OpenQASM& reader, QuantumCircuit& circuit, QASMToken& token, uint64_t) {
  return (reader.*Execute)(circuit, token);
}

// Moves past the "def" keyword so that DefineSubroutine starts on the subroutine's name.
StatementResult Def(OpenQASM& reader, QuantumCircuit& circuit, QASMToken& token, uint64_t) {
  ReadNext(reader, token);
  return From(reader.DefineSubroutine(circuit, token));
}

// A call statement discards the returned value.
StatementResult Call(OpenQASM& reader, QuantumCircuit& circuit, QASMToken& token, uint64_t) {
  // The callee's returned variable, if any, is handed over here. It is reset and then dropped once
  // the call ends, and the call's outcome is passed on unchanged.
  std::unique_ptr<QASMVariable> result;
  const StatementResult outcome = reader.CallSubroutine(circuit, token, result);
  if (result) result->Reset();
  return outcome;
}

StatementResult Pragma(OpenQASM& reader, QuantumCircuit&, QASMToken& token, uint64_t) {
  return From(reader.SkipPragma(token));
}

StatementResult RestOfLine(OpenQASM& reader, QuantumCircuit&, QASMToken& token, uint64_t) {
  return From(reader.SkipLine(token));
}

// The code is reported as a warning only. Parsing goes on, and the statement fails only when
// SkipLine fails.
template <int32_t Code>
StatementResult WarnAndSkipLine(OpenQASM& reader, QuantumCircuit&, QASMToken& token, uint64_t) {
  reader.sourceReader->ReportWarning(Code);
  return From(reader.SkipLine(token));
}

StatementResult BlockComment(OpenQASM& reader, QuantumCircuit&, QASMToken& token, uint64_t) {
  return From(reader.SkipBlockComment(token));
}

// The level is ignored. DeclareCreg must append the new variable to the global level, because the
// next lines take the last global variable as the one just declared.
StatementResult Creg(OpenQASM& reader, QuantumCircuit& circuit, QASMToken&, uint64_t) {
  if (!reader.DeclareCreg()) return StatementResult::Error;
  // The pre-scan made the register of a global creg; one declared in a block has none.
  QASMVariable& variable = *reader.scopes.front().variables.back();
  variable.classicalRegister = circuit.FindClassicalRegister(variable.name);
  return StatementResult::Ok;
}

// Bits, unlike creg, go to the level of the block they appear in.
StatementResult Bit(OpenQASM& reader, QuantumCircuit& circuit, QASMToken&, uint64_t level) {
  return From(reader.DeclareBit(&circuit, false, false, level));
}

// Constants and arrays go to the global level wherever they are declared. In
// a block the same statement runs again (the next pass of a loop, the next
// call): it then replaces the variable it made before, and a global variable
// of that name made by another statement is a clash (E2).
template <class Declare>
StatementResult DeclareGlobally(OpenQASM& reader, Declare declare) {
  // At the global level there is nothing to repeat, so the declaration runs without bookkeeping.
  if (reader.scopes.size() == 1) return From(declare());
  QASMSourcePosition site;
  reader.SavePosition(site);
  // The statement's source position identifies it across repeated runs, so each pass of a loop
  // maps to the same key.
  const std::pair<uint64_t, std::streamoff> key{site.reader_id, site.streamPosition};
  auto& globals = reader.scopes.front().variables;
  const size_t before = globals.size();
  if (!declare()) return StatementResult::Error;
  // If the declaration added nothing, nothing is recorded.
  if (globals.size() == before) return StatementResult::Ok;
  const std::vector<size_t>& sameName = globals.SlotsOf(globals.back()->name);
  // Worked case: a loop runs "const int n = 1;" twice. On the first pass n has one slot and is
  // recorded under the key. On the second pass n has two slots, and the record points at the first
  // one, so the first is erased. Any other earlier n is a clash.
  if (sameName.size() > 1) {
    // The earliest one decides: the variable this statement made before, or a clash.
    const size_t first = sameName.front();
    const auto earlier = reader.block_declarations.find(key);
    if (earlier == reader.block_declarations.end() || earlier->second != globals[first].get()) {
      const uint64_t nameLength = globals.back()->name.size();
      // The newly made variable is removed before the failure is reported, so the global level
      // keeps only its earlier variable.
      globals.PopBack()->Reset();
      reader.Fail(kDuplicateDefinition, nameLength);
      return StatementResult::Error;
    }
    // The earlier variable is erased, and the new one at the back takes its place in the record
    // below.
    globals.Erase(first)->Reset();
  }
  reader.block_declarations[key] = globals.back().get();
  return StatementResult::Ok;
}

StatementResult Const(OpenQASM& reader, QuantumCircuit& circuit, QASMToken&, uint64_t) {
  return DeclareGlobally(reader, [&] { return reader.DeclareConst(&circuit, false); });
}

StatementResult Array(OpenQASM& reader, QuantumCircuit& circuit, QASMToken&, uint64_t) {
  return DeclareGlobally(reader, [&] { return reader.DeclareArray(&circuit, false, false); });
}

// The scalar declarations by keyword, with their default widths.
bool DeclareScalar(OpenQASM& reader, QuantumCircuit* circuit, int32_t kind, bool isInput, uint64_t level) {
  // Each scalar is a single element. The default widths are 64 for uint, int and angle and 32 for
  // float and complex. Every other kind, meaning bool from the tables, is declared as bool.
  const std::vector<int64_t> scalar{1};
  switch (kind) {
    case TokenUint: return reader.DeclareUint(circuit, isInput, false, false, scalar, 64, level);
    case TokenInt: return reader.DeclareInt(circuit, isInput, false, false, scalar, 64, level);
    case TokenAngle: return reader.DeclareAngle(circuit, isInput, false, false, scalar, 64, level);
    case TokenFloat: return reader.DeclareFloat(circuit, isInput, false, false, scalar, 32, level);
    case TokenComplex: return reader.DeclareComplex(circuit, isInput, false, false, scalar, 32, level);
    default: return reader.DeclareBool(circuit, isInput, false, false, scalar, level);
  }
}

StatementResult Scalar(OpenQASM& reader, QuantumCircuit& circuit, QASMToken& token, uint64_t level) {
  return From(DeclareScalar(reader, &circuit, token.kind, false, level));
}

StatementResult Print(OpenQASM& reader, QuantumCircuit& circuit, QASMToken& token, uint64_t) {
  return From(reader.ExecutePrintStatement(circuit, token));
}

StatementResult SkipToSemicolon(OpenQASM& reader, QuantumCircuit&, QASMToken& token, uint64_t) {
  return From(reader.SkipStatement(token));
}

StatementResult Include(OpenQASM& reader, QuantumCircuit&, QASMToken&, uint64_t) {
  return From(reader.ProcessInclude());
}

// Inputs are always declared at level 0, and only these kinds may follow "input".
StatementResult Input(OpenQASM& reader, QuantumCircuit& circuit, QASMToken& token, uint64_t) {
  ReadNext(reader, token);
  switch (token.kind) {
    case TokenBit: return From(reader.DeclareBit(&circuit, true, false, 0));
    case TokenConst: return From(reader.DeclareConst(&circuit, true));
    case TokenArray: return From(reader.DeclareArray(&circuit, true, false));
    case TokenUint:
    case TokenInt:
    case TokenFloat:
    case TokenAngle:
    case TokenComplex:
    case TokenBool: return From(DeclareScalar(reader, &circuit, token.kind, true, 0));
    default: reader.Fail(kInputNotSupported, 32); return StatementResult::Error;
  }
}

StatementResult Output(OpenQASM& reader, QuantumCircuit& circuit, QASMToken& token, uint64_t) {
  ReadNext(reader, token);
  // Only a bit may be an output. Any other kind fails with a fixed length of 32.
  if (token.kind == TokenBit) return From(reader.DeclareBit(&circuit, false, true, 0));
  reader.Fail(kOutputNotSupported, 32);
  return StatementResult::Error;
}

// Stops the global loop with success.
StatementResult End(OpenQASM&, QuantumCircuit&, QASMToken&, uint64_t) { return StatementResult::End; }

// The reader's current token is set before the call. The name is copied, because ExecuteGateCall
// may read on and change the token.
StatementResult GateCall(OpenQASM& reader, QuantumCircuit& circuit, QASMToken& token, uint64_t) {
  reader.currentToken = token;
  std::string gateName = token.text;
  return From(reader.ExecuteGateCall(circuit, token.kind, gateName));
}

StatementResult Measure(OpenQASM& reader, QuantumCircuit& circuit, QASMToken& token, uint64_t) {
  ReadNext(reader, token);
  return From(reader.ExecuteMeasureStatement(circuit, token));
}

StatementResult Reset(OpenQASM& reader, QuantumCircuit& circuit, QASMToken& token, uint64_t) {
  return From(reader.ExecuteResetStatement(circuit, token));
}

StatementResult Let(OpenQASM& reader, QuantumCircuit& circuit, QASMToken&, uint64_t level) {
  return From(reader.ExecuteLetStatement(circuit, level));
}

StatementResult DefineGateStatement(OpenQASM& reader, QuantumCircuit& circuit, QASMToken& token, uint64_t) {
  ReadNext(reader, token);
  return From(reader.DefineGate(circuit, token));
}

// A user gate's name calls it, a subroutine's name calls the subroutine; any
// other name starts an assignment.
StatementResult Name(OpenQASM& reader, QuantumCircuit& circuit, QASMToken& token, uint64_t level) {
  // A user gate is tried first, so a name that is both a gate and a subroutine is called as the
  // gate.
  if (reader.FindUserGate(token.text) != nullptr) return GateCall(reader, circuit, token, level);
  if (reader.IsSubroutineName(token.text)) return Call(reader, circuit, token, level);
  return From(reader.ExecuteAssignment(circuit, token));
}

// Rows of both levels. Kinds without a row are gate calls.
const StatementRow kStatementRows[] = {
    {TokenCarriageReturn, Nothing}, {TokenLineFeed, Nothing}, {TokenSemicolon, Nothing},
    {TokenHash, Pragma},
    {TokenAt, RestOfLine}, {TokenPragma, RestOfLine}, {TokenDuration, RestOfLine}, {TokenStretch, RestOfLine},
    {TokenDelay, WarnAndSkipLine<kDelayNotSupported>}, {TokenExtern, WarnAndSkipLine<kExternNotSupported>},
    {TokenCommentOpen, BlockComment},
    {TokenCreg, Creg}, {TokenBit, Bit}, {TokenConst, Const},
    {TokenUint, Scalar}, {TokenInt, Scalar}, {TokenAngle, Scalar}, {TokenFloat, Scalar}, {TokenComplex, Scalar},
    {TokenBool, Scalar},
    {TokenArray, Array},
    {TokenPrint, Print},
    {TokenLet, Let},
    {TokenMeasure, Measure}, {TokenReset, Reset},
    {TokenLeftBrace, Compound},
    {TokenIf, ControlFlow<&OpenQASM::ExecuteIf>}, {TokenSwitch, ControlFlow<&OpenQASM::ExecuteSwitch>},
    {TokenFor, ControlFlow<&OpenQASM::ExecuteFor>}, {TokenWhile, ControlFlow<&OpenQASM::ExecuteWhile>},
    {TokenBox, ControlFlow<&OpenQASM::ExecuteBoxStatement>},
    // User gate calls, subroutine calls and assignments.
    {TokenIdentifier, Name},
};

// Rows of the global level only.
const StatementRow kGlobalRows[] = {
    {TokenOpenQasm, SkipToSemicolon}, {TokenQreg, SkipToSemicolon}, {TokenQubit, SkipToSemicolon},
    {TokenInclude, Include},
    {TokenGate, DefineGateStatement},
    {TokenDef, Def},
    {TokenInput, Input}, {TokenOutput, Output},
    {TokenEnd, End},
};

// Gate calls: every kind without a row.
const StatementHandler kGateCall = GateCall;

// A linear scan where the first matching row wins. It returns nullptr for a kind with no row.
template <size_t N>
StatementHandler Find(const StatementRow (&rows)[N], int32_t kind) {
  for (const StatementRow& row : rows) {
    if (row.kind == kind) return row.handler;
  }
  return nullptr;
}

}  // namespace

// Rewinds the source and resets the counters, then reads statements until input ends. The result
// becomes true after a statement ends with Ok or Break, so input holding only its end returns
// false. End returns true at once, and any other outcome, including CloseBrace or Continue at the
// top, returns false.
bool OpenQASM::ExecuteStatements(QuantumCircuit& circuit) {
  RewindSource();
  executedInstructionCount = 0;
  gate_applications = 0;
  bool result = false;
  QASMToken token;
  for (;;) {
    ReadNext(*this, token);
    if (token.kind == TokenEndOfInput) return result;
    // Global-only rows are tried first, then the shared rows, and any other kind falls to a gate
    // call.
    StatementHandler handler = Find(kGlobalRows, token.kind);
    if (handler == nullptr) handler = Find(kStatementRows, token.kind);
    if (handler == nullptr) handler = kGateCall;
    switch (handler(*this, circuit, token, 0)) {
      case StatementResult::Ok:
      case StatementResult::Break: result = true; break;
      case StatementResult::End: return true;
      default: return false;
    }
  }
}

// Runs one statement inside a block at level scopeIndex. Block terminators go back to the
// enclosing construct as results. Global-only kinds such as gate, def and include have no row
// here, so they fall through to a gate call.
StatementResult OpenQASM::ExecuteBlock(QuantumCircuit& circuit, QASMToken& token, uint64_t scopeIndex) {
  switch (token.kind) {
    // Input that ends inside a block is an error, while at the global level it simply stops the
    // loop.
    case TokenEndOfInput: Fail(kUnexpectedEndOfFile); return StatementResult::Error;
    case TokenRightBrace: return StatementResult::CloseBrace;
    case TokenBreak: return StatementResult::Break;
    case TokenContinue: return StatementResult::Continue;
    case TokenEnd: return StatementResult::End;
    default: break;
  }
  StatementHandler handler = Find(kStatementRows, token.kind);
  if (handler == nullptr) handler = kGateCall;
  return handler(*this, circuit, token, scopeIndex);
}

}  // namespace zentrix
