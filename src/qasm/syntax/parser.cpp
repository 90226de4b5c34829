// The parser's cursor and its entry points.
#include "qasm/syntax/parser.hpp"

#include <new>

#include "foundation/background_release.hpp"
#include "foundation/instruction_budget.hpp"
#include "foundation/memory_reserve.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/qasm_interrupt.hpp"
#include "qasm/syntax/parser_core.hpp"
#include "qasm/syntax/syntax_limits.hpp"

namespace zentrix::qasm_syntax {

using namespace qasm_code;

const SyntaxToken& Parser::Peek(size_t ahead) const {
  // Looking past the end gives the last token, so any lookahead at the end repeats it. tokens_
  // must not be empty.
  const size_t at = position_ + ahead;
  return at < tokens_.size() ? tokens_[at] : tokens_.back();
}

const SyntaxToken& Parser::Advance() {
  const SyntaxToken& token = Peek();
  // Advance never moves past the last token, so loops that wait for end of input see it again and
  // again rather than reading out of range. The returned reference is to the token before the
  // move.
  if (position_ + 1 < tokens_.size()) ++position_;
  return token;
}

bool Parser::Accept(TokenKind kind) {
  if (!At(kind)) return false;
  Advance();
  return true;
}

const SyntaxToken& Parser::Expect(TokenKind kind, int32_t code) {
  if (!At(kind)) Fail(code);
  return Advance();
}

Name Parser::ExpectName(int32_t code) {
  const SyntaxToken& token = Expect(TokenKind::Identifier, code);
  return {token.text, token.span};
}

void Parser::Fail(int32_t code) const {
  // The end of input where something else was due is always the same report.
  if (At(TokenKind::EndOfInput)) FailAt(kUnexpectedEndOfFile, Peek().span);
  FailAt(code, Peek().span);
}

// Every syntax fault becomes this exception. The parse entry points catch it and turn it into
// their returned diagnostic.
void Parser::FailAt(int32_t code, const SourceSpan& span) const { throw SyntaxFailure{{code, span, {}}}; }

Parser::Nesting::Nesting(Parser& parser) : Nesting(parser, kMaxSyntaxNesting, kFeatureNotSupported) {}

Parser::Nesting::Nesting(Parser& parser, uint32_t limit, int32_t code) : parser_(parser) {
  // The depth is raised first. If the limit is passed, the raise is undone before the throw. For
  // example, with limit 3, a fourth level takes depth to 4, puts it back to 3 and fails.
  if (++parser_.depth_ > limit) {
    // The destructor of an object whose constructor throws does not run.
    --parser_.depth_;
    parser_.FailAt(code, parser_.Peek().span);
  }
  // The peak keeps the deepest level reached, which DepthScope and DeepenExpression build on.
  parser_.peak_ = std::max(parser_.peak_, parser_.depth_);
}

void Parser::DeepenExpression() {
  // OpenQASM 2 parameters have their own limit and their own report code.
  const uint32_t limit = qasm2_parameters_ ? kMaxQasm2ParameterNesting : kMaxSyntaxNesting;
  // Each chained node raises the peak by one. A chain longer than the limit fails even when block
  // depth is low.
  if (peak_ + 1 > limit) FailAt(qasm2_parameters_ ? kUndefinedOrInvalidParameter : kFeatureNotSupported, Peek().span);
  ++peak_;
}

std::vector<StatementPtr> Parser::ParseProgram() {
  std::vector<StatementPtr> statements;
  const bool qasm2 = dialect_ == Dialect::OpenQasm2;
  try {
    while (!At(TokenKind::EndOfInput)) {
      // A null statement, from a lone ";", is dropped rather than stored.
      if (StatementPtr statement = qasm2 ? ParseQasm2Statement() : ParseStatement()) {
        statements.push_back(std::move(statement));
      }
      CountStatementRead();
    }
  } catch (const QASMInterrupt&) {
    // The statements read so far are freed on a thread of their own: the stop is not kept waiting.
    ReleaseInBackground(std::make_shared<std::vector<StatementPtr>>(std::move(statements)));
    throw;
  }
  return statements;
}

ExpressionPtr Parser::ParseWholeExpression() {
  ExpressionPtr expression = ParseExpression();
  // Any token left over fails, so "1 2" is refused at the 2.
  if (!At(TokenKind::EndOfInput)) Fail(kInvalidOperator);
  return expression;
}

ParsedProgram ParseTokens(TokenStream stream, Dialect dialect, const std::function<bool()>& interrupt_check) {
  ParsedProgram result;
  // An OpenQASM 3 source of nothing but blanks and comments is no program.
  if (dialect == Dialect::OpenQasm3 && stream.tokens.size() <= 1) {
    result.diagnostic = SyntaxDiagnostic{qasm_code::kUnexpectedEndOfFile, stream.main_source_end, {}};
    result.files = std::move(stream.files);
    return result;
  }
  try {
    auto tree = std::make_shared<SyntaxTree>();
    // The parser keeps a reference to stream.tokens. The stream is this function's own by-value
    // parameter, so the tokens live as long as the parser.
    Parser parser(stream, dialect);
    parser.SetInterruptCheck(&interrupt_check);
    tree->statements = parser.ParseProgram();
    tree->identifier_count = parser.IdentifierCount();
    tree->files = std::move(stream.files);
    tree->main_source_end = stream.main_source_end;
    // The tree's held bytes are estimated from the token count, not measured.
    tree->held_bytes = stream.tokens.size() * kTreeBytesPerToken;
    result.tree = std::move(tree);
  } catch (const SyntaxFailure& failure) {
    result.diagnostic = failure.diagnostic;
    result.files = std::move(stream.files);
  } catch (const QASMInterrupt&) {
    // The tokens are handed off for background release before the interrupt is passed on.
    ReleaseTokensInBackground(stream.tokens);
    throw;
  } catch (const std::bad_alloc&) {
    // Releasing the reserve makes room to allocate the report after memory has run out.
    ReleaseMemoryReserve();  // room for the report
    // Memory ran out below the budget: the line names what the tokens and their tree hold.
    result.diagnostic = SyntaxDiagnostic{qasm_code::kInsufficientMemory, stream.main_source_end, {},
                                         BudgetReachedText(stream.tokens.size() * kSyntaxBytesPerToken)};
    result.files = std::move(stream.files);
  }
  return result;
}

ParsedProgram ParseProgramText(std::string_view text, const LexOptions& options) {
  LexedProgram lexed = LexProgramText(text, options);
  // A lexing fault returns no tree, with the files read so far.
  if (lexed.diagnostic) return {nullptr, std::move(lexed.diagnostic), std::move(lexed.stream.files)};
  return ParseTokens(std::move(lexed.stream), options.dialect, options.interrupt_check);
}

ParsedProgram ParseProgramFile(const std::string& path, const LexOptions& options) {
  LexedProgram lexed = LexProgramFile(path, options);
  if (lexed.diagnostic) return {nullptr, std::move(lexed.diagnostic), std::move(lexed.stream.files)};
  return ParseTokens(std::move(lexed.stream), options.dialect, options.interrupt_check);
}

ParsedExpression ParseExpressionText(std::string_view text) {
  LexedProgram lexed = LexProgramText(text, {});
  if (lexed.diagnostic) return {nullptr, std::move(lexed.diagnostic)};
  ParsedExpression result;
  try {
    // This parse has no interrupt check. Only syntax faults are caught here; any other exception
    // passes to the caller.
    result.expression = Parser(lexed.stream.tokens, Dialect::OpenQasm3).ParseWholeExpression();
  } catch (const SyntaxFailure& failure) {
    result.diagnostic = failure.diagnostic;
  }
  return result;
}

}  // namespace zentrix::qasm_syntax
