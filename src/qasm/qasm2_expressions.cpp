// Gate parameters of the OpenQASM 2 importer: the words of the expression are
// read as the importer reads them (a number over several words, line breaks
// skipped), parsed by the shared parser in OpenQASM 2's grammar and evaluated
// over the tree. A failure names the place where reading the expression from
// left to right first meets the fault.
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/qasm2.hpp"
#include "qasm/qasm2_parameter_evaluator.hpp"
#include "qasm/syntax/parser.hpp"
#include "qasm/syntax/qasm2_parameter_words.hpp"

namespace zentrix {

namespace qasm2_parameter_reading {

using qasm_syntax::SyntaxToken;
using qasm_syntax::TokenKind;

struct WordKind {
  int32_t word;
  TokenKind token;
};
// What the parser sees of the importer's words; other words end the expression.
constexpr WordKind kWordKinds[] = {
    {TokenPlus, TokenKind::Plus},         {TokenMinus, TokenKind::Minus},
    {TokenStar, TokenKind::Star},         {TokenSlash, TokenKind::Slash},
    {TokenPercent, TokenKind::Percent},   {TokenLeftParen, TokenKind::LeftParen},
    {TokenRightParen, TokenKind::RightParen}, {TokenComma, TokenKind::Comma},
    {TokenNumber, TokenKind::FloatLiteral}, {TokenEndOfInput, TokenKind::EndOfInput},
    {TokenIdentifier, TokenKind::Identifier}, {TokenPi, TokenKind::Identifier},
    {TokenSin, TokenKind::Identifier},    {TokenCos, TokenKind::Identifier},
    {TokenTan, TokenKind::Identifier},    {TokenLn, TokenKind::Identifier},
    {TokenExp, TokenKind::Identifier},    {TokenSqrt, TokenKind::Identifier},
    {TokenCbrt, TokenKind::Identifier},   {TokenAsin, TokenKind::Identifier},
    {TokenAcos, TokenKind::Identifier},   {TokenAtan, TokenKind::Identifier},
};

TokenKind KindOf(int32_t word) {
  for (const WordKind& row : kWordKinds) {
    if (row.word == word) return row.token;
  }
  return TokenKind::Unknown;
}

// The words read stop at the first one that no expression can hold there.
bool EndsTheWords(TokenKind kind, int& depth) {
  switch (kind) {
    case TokenKind::EndOfInput:
    case TokenKind::Unknown: return true;
    case TokenKind::Comma: return depth == 0;
    case TokenKind::LeftParen: ++depth; return false;
    case TokenKind::RightParen: return depth-- == 0;
    default: return false;
  }
}

// A name in operand place that the binding leaves without a value, before `end`.
std::optional<size_t> FirstUnboundName(const std::vector<SyntaxToken>& tokens, size_t end,
                                       const Qasm2ParameterBinding& binding) {
  for (size_t i = 0; i < end && i < tokens.size(); ++i) {
    const SyntaxToken& token = tokens[i];
    if (token.kind != TokenKind::Identifier || qasm_syntax::FindQasm2Function(token.text) != nullptr) continue;
    if (!binding.ValueOf(token.text)) return i;
  }
  return std::nullopt;
}

// Each word stands at its own column, so that a span names the word.
size_t WordIndex(const qasm_syntax::SourceSpan& span) { return span.column == 0 ? 0 : span.column - 1; }

}  // namespace qasm2_parameter_reading

std::vector<qasm2::ParameterWord> qasm2::ReadParameterWords(QASMToken first) {
  using namespace qasm2_parameter_reading;
  std::vector<ParameterWord> words;
  int depth = 0;
  for (QASMToken word = std::move(first);; word = ReadSignificantToken(false)) {
    ParameterWord read{word, {KindOf(word.kind), false, false, {}, word.text}, cursor_, cursor_};
    read.token.span = {0, 1, static_cast<uint32_t>(words.size() + 1), 1};
    if (word.kind == TokenNumber) {
      read.token.text = ReadNumberText(word);
      read.after_number = cursor_;
    }
    const TokenKind kind = read.token.kind;
    words.push_back(std::move(read));
    if (EndsTheWords(kind, depth)) return words;
  }
}

ExpressionResult qasm2::EvaluateExpression(QASMToken first, const std::vector<std::string>& names,
                                           const std::vector<double>& values) {
  using namespace qasm2_parameter_reading;
  token = first;
  const std::vector<ParameterWord> words = ReadParameterWords(std::move(first));
  std::vector<SyntaxToken> tokens;
  tokens.reserve(words.size());
  for (const ParameterWord& word : words) tokens.push_back(word.token);
  const Qasm2ParameterBinding binding{names, values};
  const qasm_syntax::LeadingExpression parsed = qasm_syntax::ParseQasm2Parameter(tokens);
  const size_t end = parsed.diagnostic ? WordIndex(parsed.diagnostic->span) : parsed.token_count;
  // The reader stands where the failing word was read (a number: where its text ended).
  const auto fail = [&](int32_t code, size_t at) {
    cursor_ = code == qasm_code::kNumberFormatError ? words[at].after_number : words[at].after;
    token = words[at].word;
    error_code = code;
    return ExpressionResult{0.0, false};
  };
  if (const auto unbound = FirstUnboundName(tokens, end, binding)) {
    return fail(qasm_code::kUndefinedOrInvalidParameter, *unbound);
  }
  if (parsed.diagnostic) return fail(parsed.diagnostic->code, end);
  const qasm_execution::Checked<double> value = EvaluateQasm2Parameter(*parsed.expression, binding);
  if (!value) return fail(value.failure().code, WordIndex(value.failure().span));
  // The word after the expression is read again next.
  cursor_ = words[end].after;
  cursor_.PushBack();
  token = words[end].word;
  return ExpressionResult{*value, true};
}

}  // namespace zentrix
