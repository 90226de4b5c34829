#include "qasm/qasm2/version_line.hpp"

#include <vector>

#include "qasm/openqasm_error_codes.hpp"
#include "qasm/syntax/lexer.hpp"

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
  std::vector<SyntaxToken> tokens;
  qasm_syntax::LexSource(main_source, 0, options, tokens);  // a failure later in the source leaves the start
  const auto refusal = [](const SyntaxToken& at) {
    return qasm_syntax::SyntaxDiagnostic{qasm_code::kNotQasm2Compliant, at.span, {}};
  };
  if (tokens.size() >= 2 && tokens[0].kind == TokenKind::OpenQasm && !IsVersion(tokens[1], "2.0")) {
    return refusal(tokens[1]);
  }
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].kind == TokenKind::OpenQasm && IsVersion(tokens[i + 1], "2.0")) return std::nullopt;
    if (tokens[i].kind == TokenKind::Include && tokens[i + 1].text == "stdgates.inc") return refusal(tokens[i + 1]);
  }
  return std::nullopt;
}

}  // namespace zentrix::qasm2_import
