#include "qasm/qasm2/version_line.hpp"

#include <new>
#include <vector>

#include "foundation/instruction_budget.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/syntax/lexer.hpp"
#include "qasm/syntax/qasm2_report_place.hpp"
#include "qasm/syntax/syntax_limits.hpp"

namespace zentrix::qasm2_import {

namespace {

using qasm_syntax::SyntaxToken;
using qasm_syntax::TokenKind;

bool IsVersion(const SyntaxToken& token, std::string_view version) {
  return (token.kind == TokenKind::FloatLiteral || token.kind == TokenKind::IntegerLiteral) && token.text == version;
}

}  // namespace

std::optional<qasm_syntax::SyntaxDiagnostic> ForeignProgram(std::string_view main_source) {
  qasm_syntax::LexOptions options;
  options.dialect = qasm_syntax::Dialect::OpenQasm2;
  // As many tokens as the program's own reading may hold: a text past the budget is looked at up to there.
  options.byte_budget = InstructionByteBudget();
  options.tokens_left = options.byte_budget / qasm_syntax::kSyntaxBytesPerToken;
  std::vector<SyntaxToken> tokens;
  try {
    qasm_syntax::LexSource(main_source, 0, options, tokens);  // a failure later in the source leaves the start
  } catch (const std::bad_alloc&) {
    return std::nullopt;  // the reading's own refusal stands
  }
  tokens.push_back({});  // an end of input, so that every token has one after it
  // The report stands after the token the reading stopped at.
  const auto refusal = [&tokens](size_t at) {
    return qasm_syntax::SyntaxDiagnostic{qasm_code::kNotQasm2Compliant,
                                         qasm_syntax::Qasm2PointAfter(tokens[at]), {}};
  };
  if (tokens.size() >= 3 && tokens[0].kind == TokenKind::OpenQasm && !IsVersion(tokens[1], "2.0")) return refusal(1);
  for (size_t i = 0; i + 2 < tokens.size(); ++i) {
    if (tokens[i].kind == TokenKind::OpenQasm && IsVersion(tokens[i + 1], "2.0")) return std::nullopt;
    if (tokens[i].kind == TokenKind::Include && tokens[i + 1].text == "stdgates.inc") {
      return refusal(tokens[i + 2].kind == TokenKind::Semicolon ? i + 2 : i + 1);  // the whole statement is read
    }
  }
  return std::nullopt;
}

}  // namespace zentrix::qasm2_import
