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
    return "E" + std::to_string(d.code) + " at " + std::to_string(d.span.line) + ":" + std::to_string(d.span.column);
  }
  return DumpStatements(parsed.tree->statements);
}

inline std::string Parse(const std::string& text, Dialect dialect = Dialect::OpenQasm3) {
  LexOptions options;
  options.dialect = dialect;
  return Outcome(ParseProgramText(text, options));
}

}  // namespace zentrix::syntax_test
