// Parsing a program into its syntax tree.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "qasm/syntax/statement.hpp"
#include "qasm/syntax/syntax_diagnostic.hpp"
#include "qasm/syntax/syntax_limits.hpp"
#include "qasm/syntax/token_stream.hpp"

namespace zentrix::qasm_syntax {

// A parsed program: the tree, shared read-only (so that shot workers can walk
// one tree), or the first failure.
struct ParsedProgram {
  std::shared_ptr<const SyntaxTree> tree;  // null on failure
  std::optional<SyntaxDiagnostic> diagnostic;
  SourceFiles files;  // on failure: the sources read, which the report names
};

// With Dialect::OpenQasm2 (LexOptions::dialect for the text and file forms)
// an OpenQASM 2 program reads into the same tree, by that language's grammar:
// its gate calls' parameters are real-valued expressions, an if holds one
// statement, a gate body's parameter list that does not read is one
// UnreadableExpression. Its syntax faults, and operands that name no
// declared register, carry the importer's codes at the points of
// qasm2_report_place.hpp; gate names, reserved words, counts, sizes and
// indices are the reader's of the tree to check.
ParsedProgram ParseTokens(TokenStream stream, Dialect dialect, const std::function<bool()>& interrupt_check = {});
ParsedProgram ParseProgramText(std::string_view text, const LexOptions& options);
ParsedProgram ParseProgramFile(const std::string& path, const LexOptions& options);

// One expression filling the whole text (OpenQASM 3), for tools and tests.
struct ParsedExpression {
  ExpressionPtr expression;
  std::optional<SyntaxDiagnostic> diagnostic;
};
ParsedExpression ParseExpressionText(std::string_view text);

// The OpenQASM 2 gate parameter at the start of tokens: it ends before the
// first token that no operator takes, and token_count is how many it took.
struct LeadingExpression {
  ExpressionPtr expression;
  size_t token_count = 0;
  std::optional<SyntaxDiagnostic> diagnostic;
};
// With names in scope, a name neither among them nor a constant is refused
// where it stands; without, any name reads.
LeadingExpression ParseQasm2Parameter(const std::vector<SyntaxToken>& tokens,
                                      std::optional<std::vector<std::string>> names_in_scope = std::nullopt);

}  // namespace zentrix::qasm_syntax
