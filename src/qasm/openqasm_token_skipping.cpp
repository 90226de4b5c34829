// Passing over constructs without interpreting them: balanced groups, comments,
// lines, statements and whole statements with their bodies.
#include <vector>

#include "qasm/openqasm.hpp"
#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;

// A word that can name a variable: an identifier, or a keyword spelled like one
// (gate names such as p or x are declared by stdgates.inc, not reserved).
bool IsNameLike(const QASMToken& token) {
  if (token.kind == TokenIdentifier) return true;
  if (token.kind < TokenE || token.kind >= TokenEmpty || token.text.empty()) return false;
  const char c = token.text.front();
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

}  // namespace

void OpenQASM::ReadNextToken(QASMToken& token) {
  token = ReadToken();
  SkipNewlinesAndComments(token);
}

bool OpenQASM::SkipBalanced(QASMToken& token, int32_t opener, int32_t closer) {
  uint64_t depth = token.kind == opener ? 0 : 1;
  for (;;) {
    if (token.kind == opener) {
      depth += 1;
    } else if (token.kind == closer) {
      if (depth == 1) return true;
      depth -= 1;
    } else if (token.kind == TokenEndOfInput) {
      return Fail(kUnexpectedEndOfFile);
    }
    ReadNextToken(token);
  }
}

bool OpenQASM::SkipParenthesized(QASMToken& token) { return SkipBalanced(token, TokenLeftParen, TokenRightParen); }
bool OpenQASM::SkipBracketed(QASMToken& token) { return SkipBalanced(token, TokenLeftBracket, TokenRightBracket); }
bool OpenQASM::SkipBraceBlock(QASMToken& token) { return SkipBalanced(token, TokenLeftBrace, TokenRightBrace); }

bool OpenQASM::SkipBlockComment(QASMToken& token) {
  // Nested openers are counted here rather than skipped by a nested call, so
  // deep nesting costs no stack.
  uint64_t depth = token.kind == TokenCommentOpen ? 0 : 1;
  for (;;) {
    if (token.kind == TokenCommentOpen) {
      depth += 1;
    } else if (token.kind == TokenCommentClose) {
      if (depth == 1) return true;
      depth -= 1;
    } else if (token.kind == TokenEndOfInput) {
      return Fail(kUnexpectedEndOfFile);
    }
    token = ReadToken();
  }
}

bool OpenQASM::SkipLine(QASMToken& token) {
  while (!IsLineBreak(token) && token.kind != TokenEndOfInput) token = ReadToken();
  return true;
}

bool OpenQASM::SkipStatement(QASMToken& token) {
  while (token.kind != TokenSemicolon) {
    if (token.kind == TokenEndOfInput) return Fail(kUnexpectedEndOfFile);
    ReadNextToken(token);
  }
  return true;
}

bool OpenQASM::SkipPragma(QASMToken& token) {
  ReadNextToken(token);
  if (token.kind != TokenPragma) return Fail(kPragmaExpected, 32);
  return SkipLine(token);
}

bool OpenQASM::SkipParenthesesAndBlock(QASMToken& token) {
  ReadNextToken(token);
  if (token.kind == TokenLeftParen) {
    if (!SkipParenthesized(token)) return false;
    ReadNextToken(token);
  }
  while (token.kind != TokenLeftBrace) {
    if (token.kind == TokenEndOfInput) return Fail(kLeftCurlyBracesExpected, token.text.size());
    ReadNextToken(token);
  }
  return SkipBraceBlock(token);
}

bool OpenQASM::SkipIfElseChain(QASMToken& token) {
  // Statements whose body is being passed over: true for an if, which may
  // still take an else, false for a loop. A dangling else belongs to the
  // innermost if, so when the token after a body is not "else" every
  // enclosing statement ends there too. Nesting and else-if chains are walked
  // in this loop and cost no stack.
  std::vector<bool> open;
  for (;;) {
    // The statement that starts at token.
    switch (token.kind) {
      case TokenIf:
        ReadNextToken(token);
        if (token.kind != TokenLeftParen) return Fail(kLeftParenthesisExpected, token.text.size());
        if (!SkipParenthesized(token)) return false;
        ReadNextToken(token);
        open.push_back(true);
        continue;
      case TokenWhile:
        ReadNextToken(token);
        if (token.kind != TokenLeftParen) return Fail(kLeftParenthesisExpected, 32);
        if (!SkipParenthesized(token)) return false;
        ReadNextToken(token);
        open.push_back(false);
        continue;
      case TokenFor:
        if (!SkipForLoopHeader(token)) return false;
        open.push_back(false);
        continue;
      case TokenLeftBrace:
        if (!SkipBraceBlock(token)) return false;
        break;
      case TokenSwitch:
        if (!SkipSwitchStatement(token)) return false;
        break;
      case TokenBox:
        if (!SkipBoxStatement(token)) return false;
        break;
      default:
        if (!SkipStatement(token)) return false;
        break;
    }
    // A statement ended: close the loops around it up to the innermost if.
    while (!open.empty() && !open.back()) open.pop_back();
    if (open.empty()) return true;
    open.pop_back();
    ReadNextToken(token);
    if (token.kind != TokenElse) {
      UngetString(token.text);
      return true;
    }
    ReadNextToken(token);  // the else body is the next statement
  }
}

bool OpenQASM::SkipElseBody(QASMToken& token) {
  ReadNextToken(token);
  return SkipIfElseChain(token);
}

bool OpenQASM::SkipWhileLoop(QASMToken& token) { return SkipIfElseChain(token); }

bool OpenQASM::SkipSwitchStatement(QASMToken& token) {
  ReadNextToken(token);
  if (token.kind != TokenLeftParen) return Fail(kLeftParenthesisExpected);
  if (!SkipParenthesized(token)) return false;
  ReadNextToken(token);
  if (token.kind == TokenLeftBrace) return SkipBraceBlock(token);
  return Fail(kLeftCurlyBracesExpected);
}

bool OpenQASM::SkipForLoop(QASMToken& token) { return SkipIfElseChain(token); }

bool OpenQASM::SkipForLoopHeader(QASMToken& token) {
  // The loop variable's type.
  ReadNextToken(token);
  const auto skipSizeDesignator = [&]() {
    // An optional "[" number "]" after a numeric type; token is the token after it.
    if (token.kind != TokenLeftBracket) return true;
    ReadNextToken(token);
    if (token.kind != TokenNumber) return Fail(kInvalidDataType);
    ReadNextToken(token);
    if (token.kind != TokenRightBracket) return Fail(kRightSquareBracketExpected);
    ReadNextToken(token);
    return true;
  };
  switch (token.kind) {
    case TokenBit:
    case TokenBool:
      ReadNextToken(token);
      break;
    case TokenUint:
    case TokenInt:
    case TokenFloat:
    case TokenAngle:
      ReadNextToken(token);
      if (!skipSizeDesignator()) return false;
      break;
    case TokenComplex:
      ReadNextToken(token);
      if (token.kind != TokenLeftBracket) return Fail(kLeftSquareBracketExpected);
      ReadNextToken(token);
      if (token.kind != TokenFloat) return Fail(kFloatKeywordExpected);
      ReadNextToken(token);
      if (!skipSizeDesignator()) return false;
      if (token.kind != TokenRightBracket) return Fail(kRightSquareBracketExpected);
      ReadNextToken(token);
      break;
    default:
      return Fail(kUndefinedOrInvalidParameter);
  }
  if (!IsNameLike(token)) return Fail(kInvalidInstruction);
  ReadNextToken(token);
  if (token.kind != TokenIn) return Fail(kInKeywordExpected);
  // The iterable: a set, a range, or an array name with an optional index.
  ReadNextToken(token);
  if (token.kind == TokenLeftBrace) {
    if (!SkipBraceBlock(token)) return false;
  } else if (token.kind == TokenLeftBracket) {
    if (!SkipBracketed(token)) return false;
  } else if (IsNameLike(token)) {
    ReadNextToken(token);
    if (token.kind == TokenLeftBracket) {
      if (!SkipBracketed(token)) return false;
    } else {
      UngetString(token.text);
    }
  } else if (token.kind == TokenEndOfInput) {
    return Fail(kUnexpectedEndOfFile);
  } else {
    return Fail(kInvalidInstruction);
  }
  ReadNextToken(token);
  return true;
}

bool OpenQASM::SkipBoxStatement(QASMToken& token) {
  ReadNextToken(token);
  if (token.kind == TokenLeftBracket) {
    if (!SkipBracketed(token)) return false;
    ReadNextToken(token);
  }
  if (token.kind != TokenLeftBrace) return Fail(kLeftCurlyBracesExpected, 32);
  return SkipBraceBlock(token);
}

bool OpenQASM::SkipConditional(QASMToken& token, bool& elseRead) {
  elseRead = false;
  ReadNextToken(token);
  if (token.kind != TokenLeftParen) return Fail(kLeftParenthesisExpected, token.text.size());
  if (!SkipParenthesized(token)) return false;
  ReadNextToken(token);
  if (!SkipIfElseChain(token)) return false;
  ReadNextToken(token);
  if (token.kind != TokenElse) return true;
  elseRead = true;
  return SkipElseBody(token);
}

}  // namespace zentrix
