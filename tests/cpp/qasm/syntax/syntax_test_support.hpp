#pragma once
// Helpers for the front-end tests: parsing a text and showing its tree or its failure.
#include <string>

#include "qasm/syntax/parser.hpp"
#include "qasm/syntax/tree_printer.hpp"

namespace zentrix::syntax_test {

using namespace zentrix::qasm_syntax;

// The tree's dump, or "E<code> at <line>:<column>" for a failure.
inline std::string Outcome(const ParsedProgram& parsed) {
  if (parsed.diagnostic) {
    const SyntaxDiagnostic& d = *parsed.diagnostic;
    // Appended in place: GCC 12 at -O3 misreads "E" + std::string as an overlapping copy.
    std::string outcome = "E";
    outcome += std::to_string(d.code) + " at " + std::to_string(d.span.line) + ":" + std::to_string(d.span.column);
    return outcome;
  }
  return DumpStatements(parsed.tree->statements);
}

inline std::string Parse(const std::string& text, Dialect dialect = Dialect::OpenQasm3) {
  LexOptions options;
  options.dialect = dialect;
  return Outcome(ParseProgramText(text, options));
}

// The tokens of a text as "kind:text" words; kinds with a fixed spelling show
// only their spelling.
inline std::string Spelled(const std::string& text, Dialect dialect = Dialect::OpenQasm3) {
  LexOptions options;
  options.dialect = dialect;
  const LexedProgram lexed = LexProgramText(text, options);
  if (lexed.diagnostic) return "E" + std::to_string(lexed.diagnostic->code);
  std::string out;
  for (const SyntaxToken& token : lexed.stream.tokens) {
    if (token.kind == TokenKind::EndOfInput) break;
    const std::string kind(TokenKindText(token.kind));
    if (!out.empty()) out += ' ';
    out += token.kind < TokenKind::LeftParen ? kind + token.text : kind;
  }
  return out;
}

}  // namespace zentrix::syntax_test
