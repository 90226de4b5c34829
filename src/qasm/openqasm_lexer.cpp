// Tokens of the OpenQASM 3 reader: the raw token reader with its operator table,
// the token reader that classifies words, and real literals.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "qasm/openqasm.hpp"
#include "qasm/openqasm_gate_words.hpp"
#include "qasm/openqasm_literals.hpp"

namespace zentrix {

namespace {

// Index of c in the delimiter string, or -1.
int32_t DelimiterKind(int c) {
  // Only codes 1 to 127 are looked up, which also keeps a zero code from matching the terminating
  // NUL that strchr would find. The returned index doubles as the token kind of a single-character
  // delimiter.
  if (c <= 0 || c > 127) return -1;
  const char* at = std::strchr(kQASMDelimiters, c);
  return at == nullptr ? -1 : static_cast<int32_t>(at - kQASMDelimiters);
}

bool IsDigitChar(int c) { return c >= '0' && c <= '9'; }

// One node of the real-literal automaton: {kind, next node}; next -1 completes.
struct LiteralStep {
  int32_t kind;
  int32_t next;
};
enum LiteralNode { Start, Signed, Integer, Point, Fraction, Exponent, ExponentSign, kLiteralNodes };
constexpr int32_t kComplete = -1;
// Each row lists the token kinds its node accepts and ends with a TokenNone entry, where the scan
// in ReadRealLiteralText stops. For the tokens 1 . 5 e - 3 the nodes run Start, Integer, Point,
// Fraction, Exponent, ExponentSign, and the last number completes.
constexpr LiteralStep kRealLiteralGrammar[kLiteralNodes][6] = {
    /* Start */ {{TokenPlus, Signed}, {TokenMinus, Signed}, {TokenPoint, Point}, {TokenNumber, Integer},
                 {TokenE, Exponent}, {TokenNone, 0}},
    /* Signed */ {{TokenNumber, Integer}, {TokenPoint, Point}, {TokenE, Exponent}, {TokenNone, 0}},
    /* Integer */ {{TokenPoint, Point}, {TokenE, Exponent}, {TokenNone, 0}},
    /* Point */ {{TokenNumber, Fraction}, {TokenE, Exponent}, {TokenNone, 0}},
    /* Fraction */ {{TokenE, Exponent}, {TokenNone, 0}},
    /* Exponent */ {{TokenPlus, ExponentSign}, {TokenMinus, ExponentSign}, {TokenNumber, kComplete}, {TokenNone, 0}},
    /* ExponentSign */ {{TokenNumber, kComplete}, {TokenNone, 0}},
};

// A word such as "e5" or "E10": an exponent letter and digits.
bool IsUnsignedExponent(const QASMToken& t) {
  // At least one digit must follow the letter, so a bare e is not an exponent word here.
  if (t.kind != TokenIdentifier || t.text.size() < 2 || (t.text[0] != 'e' && t.text[0] != 'E')) return false;
  return std::all_of(t.text.begin() + 1, t.text.end(), [](char c) { return IsDigitChar(c); });
}

}  // namespace

// With plainDigits, a word that begins with a digit stops at its first non-digit, so reading 5e3
// after a decimal point gives 5 and then e3.
QASMToken OpenQASM::ReadRawToken(bool plainDigits) {
  std::string text;
  bool digitsOnly = true;
  for (;;) {
    const int c = GetChar();
    // Pending text is returned first and the end marker pushed back, so the next call reports the
    // empty or end-of-input token.
    if (c == 0 || c == kQASMEndOfInput) {
      if (text.empty()) return {"", c == 0 ? TokenEmpty : TokenEndOfInput, 0};
      UngetChar();
      return {text, TokenIdentifier, 0};
    }
    const int32_t delimiter = DelimiterKind(c);
    if (delimiter >= 0) {
      if (!text.empty()) {
        UngetChar();
        return {text, TokenIdentifier, 0};
      }
      // operatorIndex maps the character to a run of QASMOperatorTable entries; a negative start
      // means the character is a token by itself.
      const QASMOperatorGroup group = operatorIndex[static_cast<unsigned char>(c)];
      if (group.first < 0) return {std::string(1, static_cast<char>(c)), delimiter, 0};
      std::string window(1, static_cast<char>(c));
      // Looks three characters ahead; the longest matching entry of the run wins over the run's
      // first entry, and the window characters past its length are pushed back, so a two-character
      // match returns the last two.
      for (int i = 0; i < 3; ++i) window.push_back(static_cast<char>(GetChar()));
      const QASMOperator* best = &QASMOperatorTable[group.first];
      for (int32_t i = group.first; i < group.first + group.count; ++i) {
        const QASMOperator& entry = QASMOperatorTable[i];
        if (entry.length > best->length && window.compare(0, entry.text.size(), entry.text) == 0) best = &entry;
      }
      UngetString(window.substr(static_cast<size_t>(best->length)));
      return {std::string(best->text), best->kind, 0};
    }
    bool append;
    if (text.empty()) {
      append = true;
    } else if (plainDigits) {
      append = IsDigitChar(c) || !digitsOnly;
    } else if (text == "0") {
      append = IsDigitChar(c) || std::strchr("_bBoOxX", c) != nullptr;
    } else if (digitsOnly) {
      append = IsDigitChar(c) || c == '_';
    } else {
      append = true;
    }
    if (!append) {
      UngetChar();
      return {text, TokenIdentifier, 0};
    }
    text.push_back(static_cast<char>(c));
    digitsOnly = digitsOnly && IsDigitChar(c);
  }
}

QASMToken OpenQASM::ReadToken(bool plainDigits) {
  for (;;) {
    QASMToken raw = ReadRawToken(plainDigits);
    // A slash is a line comment only when the next character is also a slash; otherwise that
    // character is pushed back and the slash token stands.
    if (raw.kind == TokenSlash) {
      const int d = GetChar();
      if (d == '/') {
        // A line comment takes its line end with it.
        for (int c = GetChar(); c != '\n' && c != kQASMEndOfInput; c = GetChar()) {
        }
        continue;
      }
      UngetChar();
    }
    if (raw.kind == TokenTab || raw.kind == TokenBlank) continue;
    if (raw.kind == TokenQuote || raw.kind == TokenApostrophe) {
      // A string in double or single quotes, closed by the same mark.
      const int close = raw.kind == TokenQuote ? '"' : '\'';
      std::string contents;
      // An unclosed string ends at the line end or end of input, which is consumed; the contents
      // come back with the identifier kind.
      for (int c = GetChar(); c != close && c != '\n' && c != kQASMEndOfInput; c = GetChar()) {
        contents.push_back(static_cast<char>(c));
      }
      return {contents, TokenIdentifier, 0};
    }
    if (raw.kind == TokenIdentifier) {
      NumericLiteral number = IsNumericLiteral(raw.text);
      if (number.ok) return {std::move(number.text), TokenNumber, 0};
      if (IsImaginaryLiteral(raw.text)) {
        UngetString("im");
        return {raw.text, TokenNumber, 0};
      }
      if (const QASMKeyword* keyword = FindQASMKeyword(raw.text, kOpenQASM3Dialect)) {
        const bool gateWord = IsBuiltinGateSignatureKind(keyword->kind);
        // A keyword naming a builtin gate reads as a plain identifier when it is listed in
        // shadowing_names, or when it is not a stdgates name and a scoped variable holds it.
        const bool shadowed =
            gateWord && (std::find(shadowing_names.begin(), shadowing_names.end(), raw.text) != shadowing_names.end() ||
                         (!IsStdgatesName(raw.text) && FindScopedVariable(raw.text) != nullptr));
        return {raw.text, shadowed ? TokenIdentifier : keyword->kind, 0};
      }
    }
    return raw;
  }
}

void OpenQASM::NextToken() {
  currentToken = ReadToken();
  // After a semicolon, following line breaks and comments are left unread.
  if (currentToken.kind != TokenSemicolon) SkipNewlinesAndComments(currentToken);
}

void OpenQASM::SkipNewlinesAndComments(QASMToken& token) {
  for (;;) {
    while (IsLineBreak(token)) token = ReadToken();
    if (token.kind != TokenCommentOpen) return;
    SkipBlockComment(token);
    token = ReadToken();
  }
}

// errorCode is cleared only when the literal completes at an exponent. A token that fits no step
// is pushed back and the text so far returned, which is empty when the first token does not fit.
std::string OpenQASM::ReadRealLiteralText(const QASMToken& token) {
  int32_t node = Start;
  QASMToken t = token;
  std::string result;
  for (;;) {
    // After digits, "e5" reads as one word: an exponent without a sign completes the literal.
    if ((node == Integer || node == Point || node == Fraction) && IsUnsignedExponent(t)) {
      errorCode = 0;
      return result + t.text;
    }
    const LiteralStep* step = kRealLiteralGrammar[node];
    while (step->kind != TokenNone && step->kind != t.kind) ++step;
    if (step->kind == TokenNone) {
      UngetString(t.text);
      return result;
    }
    result += t.text;
    if (step->next == kComplete) {
      errorCode = 0;
      return result;
    }
    t = ReadToken(true);
    if (IsLineBreak(t) || t.kind == TokenEndOfInput) {
      UngetString(t.text);
      return result;
    }
    node = step->next;
  }
}

FloatLiteral OpenQASM::ParseFloatLiteral(const QASMToken& token) {
  const std::string text = ReadRealLiteralText(token);
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(begin, &end);
  // strtod parses a leading prefix of the text; only empty or out-of-range text fails, giving 0.0
  // with errorCode 21.
  if (end == begin || errno == ERANGE) {
    errorCode = 21;
    return {0.0, false};
  }
  return {value, true};
}

}  // namespace zentrix
