#include "qasm/syntax/lexer.hpp"

#include <string>

#include "foundation/instruction_budget.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/qasm_interrupt.hpp"
#include "qasm/syntax/syntax_limits.hpp"
#include "qasm/syntax/utf8_sequence.hpp"

namespace zentrix::qasm_syntax {
namespace {

using namespace qasm_code;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Bytes above 127 belong to words, so that names such as "θ" read whole.
bool StartsWord(char c) { return IsLetter(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80; }
bool ContinuesWord(char c) { return StartsWord(c) || IsDigit(c); }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The units a timing literal may carry, longest first where one begins another.
constexpr std::string_view kTimeUnits[] = {"dt", "ns", "us", "\xC2\xB5s", "ms", "s"};

// Where the text stops being readable: a byte that breaks UTF-8 (E31 for the
// OpenQASM 2 importer, at the start of its sequence) or a line grown past
// kMaxSourceLineLength (E3, at its first byte too many). end is where reading
// stops.
struct SourceFault {
  SyntaxDiagnostic diagnostic;
  size_t end = 0;
};

std::optional<SourceFault> FindSourceFault(std::string_view text, uint32_t file) {
  uint32_t line = 1;
  size_t lineStart = 0;
  size_t sequenceStart = 0;
  Utf8Sequence utf8;
  auto fault = [&](int32_t code, size_t place, size_t end) {
    return SourceFault{{code, {file, line, static_cast<uint32_t>(place - lineStart + 1), 0}, {}}, end};
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<uint8_t>(text[i]);
    const bool starts = !utf8.Open();
    if (starts && (byte == '\n' || byte == '\r')) {
      const char pair = byte == '\n' ? '\r' : '\n';
      if (i + 1 < text.size() && text[i + 1] == pair) ++i;
      ++line;
      lineStart = i + 1;
      continue;
    }
    if (!utf8.Accept(byte)) return fault(qasm_code::kNotQasm2Compliant, starts ? i : sequenceStart, i);
    if (starts) sequenceStart = i;
    if (i - lineStart >= kMaxSourceLineLength) return fault(qasm_code::kInsufficientMemory, i, i);
  }
  if (utf8.Open()) return fault(qasm_code::kNotQasm2Compliant, sequenceStart, text.size());
  return std::nullopt;
}

class Lexer {
 public:
  Lexer(std::string_view text, uint32_t file, const LexOptions& options, std::vector<SyntaxToken>& tokens)
      : text_(text.substr(0, text.find('\xFF'))),
        file_(file),
        dialect_(options.dialect),
        tokens_(tokens),
        token_limit_(options.tokens_left == SIZE_MAX ? SIZE_MAX : tokens.size() + options.tokens_left),
        byte_budget_(options.byte_budget),
        interrupt_check_(options.interrupt_check) {
    std::optional<SourceFault> fault = FindSourceFault(text_, file_);
    if (!fault) return;
    // An OpenQASM 3 source is UTF-8 text throughout, comments and strings
    // included: the first byte of a broken sequence refuses the whole source.
    if (dialect_ == Dialect::OpenQasm3 && fault->diagnostic.code == kNotQasm2Compliant) {
      not_utf8_ = Failure(kNotOpenQasm3Compliant, fault->diagnostic.span);
      return;
    }
    // Either dialect is read up to a line too long; OpenQASM 2 up to a byte that breaks UTF-8 too.
    text_ = text_.substr(0, fault->end);
    fault_ = std::move(fault->diagnostic);
    // Its report counts the broken byte's place.
    if (fault_->code == kNotQasm2Compliant) fault_->span.column += 1;
  }

  std::optional<SyntaxDiagnostic> Run() {
    if (not_utf8_) return not_utf8_;
    for (;;) {
      if (auto failure = SkipSpaceAndComments()) return failure;
      if (pos_ >= text_.size()) return fault_;
      if (auto failure = ReadToken()) return failure;
      // What the tokens and the tree made of them would hold passes the budget.
      if (tokens_.size() > token_limit_) return BudgetPassed();
      if (tokens_.size() % kInterruptPollTokens == 0) PollInterrupt(interrupt_check_);
    }
  }

 private:
  char At(size_t offset = 0) const { return pos_ + offset < text_.size() ? text_[pos_ + offset] : '\0'; }
  bool AtEnd() const { return pos_ >= text_.size(); }

  // Steps over one character; a line end (LF, CR, CR LF or LF CR) counts once.
  void Advance() {
    const char c = text_[pos_++];
    if (c == '\n' || c == '\r') {
      const char pair = c == '\n' ? '\r' : '\n';
      if (pos_ < text_.size() && text_[pos_] == pair) ++pos_;
      ++line_;
      line_start_ = pos_;
      token_on_line_ = false;
    }
  }

  SourceSpan SpanFrom(size_t start, uint32_t line, size_t lineStart) const {
    return {file_, line, static_cast<uint32_t>(start - lineStart + 1), static_cast<uint32_t>(pos_ - start)};
  }
  SourceSpan Here(uint32_t length) const {
    return {file_, line_, static_cast<uint32_t>(pos_ - line_start_ + 1), length};
  }

  SyntaxDiagnostic Failure(int32_t code, SourceSpan span) const { return {code, span, {}}; }

  // E3 at the first token past the budget, naming it and what the program's tokens reached.
  SyntaxDiagnostic BudgetPassed() const {
    const uint64_t reached = (byte_budget_ / kSyntaxBytesPerToken + 1) * kSyntaxBytesPerToken;
    return {qasm_code::kInsufficientMemory, tokens_.back().span, {}, BudgetReachedText(reached)};
  }

  std::optional<SyntaxDiagnostic> SkipSpaceAndComments() {
    while (!AtEnd()) {
      const char c = At();
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        bare_line_end_ = bare_line_end_ || c == '\n' || c == '\r';
        Advance();
      } else if (c == '/' && At(1) == '/') {
        while (!AtEnd() && At() != '\n' && At() != '\r') Advance();
        // In OpenQASM 2 a line comment takes its line end along.
        if (dialect_ == Dialect::OpenQasm2 && !AtEnd()) Advance();
      } else if (c == '/' && At(1) == '*' && dialect_ == Dialect::OpenQasm3) {
        if (auto failure = SkipBlockComment()) return failure;
      } else {
        break;
      }
    }
    return std::nullopt;
  }

  // Block comments nest, as they always have for this reader.
  std::optional<SyntaxDiagnostic> SkipBlockComment() {
    const SourceSpan open = Here(2);
    int depth = 0;
    while (!AtEnd()) {
      if (At() == '/' && At(1) == '*') {
        ++depth;
        Advance();
        Advance();
      } else if (At() == '*' && At(1) == '/') {
        Advance();
        Advance();
        if (--depth == 0) return std::nullopt;
      } else {
        Advance();
      }
    }
    return Failure(kUnexpectedEndOfFile, open);
  }

  void Emit(TokenKind kind, size_t start, std::string text) {
    tokens_.push_back({kind, false, false, SpanFrom(start, line_, line_start_), std::move(text)});
    token_on_line_ = true;
  }

  std::optional<SyntaxDiagnostic> ReadToken() {
    if (dialect_ == Dialect::OpenQasm2) return ReadQasm2Token();
    const char c = At();
    const bool firstOnLine = !token_on_line_;
    if (StartsWord(c)) return ReadWord(firstOnLine);
    if (IsDigit(c) || (c == '.' && IsDigit(At(1)))) return ReadNumber();
    if (c == '"' || c == '\'') return ReadString();
    if (c == '$') return ReadHardwareQubit();
    if (c == '#') return ReadHash();
    if (c == '@' && firstOnLine && StartsWord(At(1))) return ReadRestOfLine(TokenKind::Annotation, 1);
    const OperatorMatch match = MatchOperator(text_.substr(pos_));
    const size_t start = pos_;
    if (match.length == 0) {
      Advance();
      Emit(TokenKind::Unknown, start, std::string(1, c));
      return std::nullopt;
    }
    pos_ += match.length;
    Emit(match.kind, start, std::string(text_.substr(start, match.length)));
    return std::nullopt;
  }

  // OpenQASM 2 has no pragmas, annotations, hardware qubits or strings but
  // an include's file name. Its block comments are read where its
  // statements begin: "/*" and "*/" stand as tokens ("*/" is read before a
  // "/" in it could begin a comment), and their contents as tokens too.
  std::optional<SyntaxDiagnostic> ReadQasm2Token() {
    const size_t before = tokens_.size();
    auto failure = ReadQasm2Spelling();
    if (tokens_.size() == before) return failure;
    SyntaxToken& token = tokens_.back();
    token.at_line_end = At() == '\n' || At() == '\r';
    token.after_line_comment = !bare_line_end_ && token.span.line > previous_line_;
    bare_line_end_ = false;
    previous_line_ = line_;
    return failure;
  }

  std::optional<SyntaxDiagnostic> ReadQasm2Spelling() {
    const char c = At();
    const size_t start = pos_;
    if ((c == '/' || c == '*') && At(1) == (c == '/' ? '*' : '/')) {
      pos_ += 2;
      Emit(TokenKind::Unknown, start, std::string(text_.substr(start, 2)));
      return std::nullopt;
    }
    if (IsDigit(c)) return ReadQasm2Number();
    if (StartsWord(c)) return ReadWord(false);
    if (c == '"' && !tokens_.empty() && tokens_.back().kind == TokenKind::Include) return ReadQasm2IncludeName();
    const OperatorMatch match = MatchOperator(text_.substr(pos_));
    const size_t length = match.length == 0 ? 1 : match.length;
    pos_ += length;
    Emit(match.length == 0 ? TokenKind::Unknown : match.kind, start, std::string(text_.substr(start, length)));
    return std::nullopt;
  }

  // Digits, then a fraction and an exponent; an exponent stands only after a
  // point. Digits that letters follow make one name, as in 2pi or 1e5.
  std::optional<SyntaxDiagnostic> ReadQasm2Number() {
    const size_t start = pos_;
    while (IsDigit(At())) ++pos_;
    if (ContinuesWord(At())) {
      while (!AtEnd() && ContinuesWord(At())) ++pos_;
      Emit(TokenKind::Identifier, start, std::string(text_.substr(start, pos_ - start)));
      return std::nullopt;
    }
    TokenKind kind = TokenKind::IntegerLiteral;
    if (At() == '.') {
      kind = TokenKind::FloatLiteral;
      ++pos_;
      while (IsDigit(At())) ++pos_;
      const size_t sign = (At(1) == '+' || At(1) == '-') ? 1 : 0;
      if ((At() == 'e' || At() == 'E') && IsDigit(At(1 + sign))) {
        pos_ += 1 + sign;
        while (IsDigit(At())) ++pos_;
      }
    }
    Emit(kind, start, std::string(text_.substr(start, pos_ - start)));
    return std::nullopt;
  }

  // "name": the name may run over lines; blanks and line ends vanish from
  // it, and a "//" in it hides the rest of its line. Unclosed, it is refused
  // just past the end of the source.
  std::optional<SyntaxDiagnostic> ReadQasm2IncludeName() {
    const size_t start = pos_;
    const uint32_t line = line_;
    const size_t lineStart = line_start_;
    std::string name;
    ++pos_;
    while (!AtEnd() && At() != '"') {
      if (At() == '/' && At(1) == '/') {
        while (!AtEnd() && At() != '\n' && At() != '\r') ++pos_;
        continue;
      }
      if (At() != ' ' && At() != '\t' && At() != '\n' && At() != '\r') name.push_back(At());
      Advance();
    }
    if (AtEnd()) {
      SourceSpan end = Here(0);
      end.column += 1;  // reading the end of input counts one more
      return Failure(kQuotationMarkExpected, end);
    }
    ++pos_;
    const auto length = static_cast<uint32_t>(line == line_ ? pos_ - start : 1);
    const SourceSpan span{file_, line, static_cast<uint32_t>(start - lineStart + 1), length};
    tokens_.push_back({TokenKind::StringLiteral, false, false, span, std::move(name)});
    token_on_line_ = true;
    return std::nullopt;
  }

  std::optional<SyntaxDiagnostic> ReadWord(bool firstOnLine) {
    const size_t start = pos_;
    while (!AtEnd() && ContinuesWord(At())) ++pos_;
    const std::string_view word = text_.substr(start, pos_ - start);
    if (word == "pragma" && firstOnLine && dialect_ == Dialect::OpenQasm3) {
      pos_ = start;
      return ReadRestOfLine(TokenKind::Pragma, word.size());
    }
    const auto keyword = FindKeyword(word, dialect_);
    Emit(keyword ? *keyword : TokenKind::Identifier, start, std::string(word));
    return std::nullopt;
  }

  // The token's text is the rest of the line after the first skip characters,
  // without surrounding blanks.
  std::optional<SyntaxDiagnostic> ReadRestOfLine(TokenKind kind, size_t skip) {
    const size_t start = pos_;
    pos_ += skip;
    while (!AtEnd() && At() != '\n' && At() != '\r') ++pos_;
    std::string_view rest = text_.substr(start + skip, pos_ - start - skip);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
    Emit(kind, start, std::string(rest));
    return std::nullopt;
  }

  std::optional<SyntaxDiagnostic> ReadHash() {
    const std::string_view rest = text_.substr(pos_);
    if (rest.substr(0, 7) == "#pragma" && !ContinuesWord(At(7))) return ReadRestOfLine(TokenKind::Pragma, 7);
    if (rest.substr(0, 4) == "#dim" && !ContinuesWord(At(4))) {
      const size_t start = pos_;
      pos_ += 4;
      Emit(TokenKind::HashDim, start, "#dim");
      return std::nullopt;
    }
    // "#" and a word is a directive; only pragma and dim are known.
    if (StartsWord(At(1))) return Failure(kPragmaExpected, Here(1));
    const size_t start = pos_++;
    Emit(TokenKind::Hash, start, "#");
    return std::nullopt;
  }

  std::optional<SyntaxDiagnostic> ReadHardwareQubit() {
    if (!IsDigit(At(1))) return Failure(kPhysicalQubitError, Here(1));
    const size_t start = pos_++;
    while (!AtEnd() && IsDigit(At())) ++pos_;
    Emit(TokenKind::HardwareQubit, start, std::string(text_.substr(start + 1, pos_ - start - 1)));
    return std::nullopt;
  }

  // A string ends at its matching quote; a line end or the end of the source
  // before it is refused. Contents made of bits (with inner "_") are a bit string.
  std::optional<SyntaxDiagnostic> ReadString() {
    const size_t start = pos_;
    const char quote = At();
    ++pos_;
    while (!AtEnd() && At() != quote && At() != '\n' && At() != '\r') ++pos_;
    if (AtEnd() || At() != quote) {
      return Failure(kQuotationMarkExpected, SpanFrom(start, line_, line_start_));
    }
    ++pos_;
    std::string contents(text_.substr(start + 1, pos_ - start - 2));
    const bool bits = !contents.empty() && contents.front() != '_' && contents.back() != '_' &&
                      contents.find_first_not_of("01_") == std::string::npos;
    Emit(bits ? TokenKind::BitStringLiteral : TokenKind::StringLiteral, start, std::move(contents));
    return std::nullopt;
  }

  // Digits with single "_" between them; false when there is no digit.
  bool ScanDigits(bool (*isDigit)(char)) {
    if (AtEnd() || !isDigit(At())) return false;
    while (!AtEnd() && (isDigit(At()) || (At() == '_' && isDigit(At(1))))) ++pos_;
    return true;
  }

  std::optional<SyntaxDiagnostic> ReadNumber() {
    const size_t start = pos_;
    if (At() == '0' && std::string_view("xXoObB").find(At(1)) != std::string_view::npos) {
      const char base = At(1);
      pos_ += 2;
      bool (*digit)(char) = IsHexDigit;
      if (base == 'o' || base == 'O') digit = [](char d) { return d >= '0' && d <= '7'; };
      if (base == 'b' || base == 'B') digit = [](char d) { return d == '0' || d == '1'; };
      if (!ScanDigits(digit) || ContinuesWord(At())) {
        while (!AtEnd() && ContinuesWord(At())) ++pos_;
        return Failure(kNumberFormatError, SpanFrom(start, line_, line_start_));
      }
      Emit(TokenKind::IntegerLiteral, start, std::string(text_.substr(start, pos_ - start)));
      return std::nullopt;
    }
    bool isFloat = false;
    if (At() != '.') ScanDigits(IsDigit);
    if (At() == '.') {
      isFloat = true;
      ++pos_;
      ScanDigits(IsDigit);
    }
    if ((At() == 'e' || At() == 'E') &&
        (IsDigit(At(1)) || ((At(1) == '+' || At(1) == '-') && IsDigit(At(2))))) {
      isFloat = true;
      pos_ += (At(1) == '+' || At(1) == '-') ? 2 : 1;
      ScanDigits(IsDigit);
    }
    const size_t numberEnd = pos_;
    std::string spelling(text_.substr(start, numberEnd - start));
    if (dialect_ == Dialect::OpenQasm3) {
      if (const std::string_view suffix = SuffixAfterBlanks(); !suffix.empty()) {
        const TokenKind kind = suffix == "im" ? TokenKind::ImaginaryLiteral : TokenKind::TimingLiteral;
        Emit(kind, start, spelling + std::string(suffix));
        return std::nullopt;
      }
    }
    Emit(isFloat ? TokenKind::FloatLiteral : TokenKind::IntegerLiteral, start, std::move(spelling));
    return std::nullopt;
  }

  // After a number: "im" or a time unit standing as a whole word, possibly
  // after blanks; the cursor moves past it. Empty (cursor kept) otherwise.
  std::string_view SuffixAfterBlanks() {
    size_t at = pos_;
    while (at < text_.size() && (text_[at] == ' ' || text_[at] == '\t')) ++at;
    size_t end = at;
    while (end < text_.size() && ContinuesWord(text_[end])) ++end;
    const std::string_view word = text_.substr(at, end - at);
    bool known = word == "im";
    for (std::string_view unit : kTimeUnits) known = known || word == unit;
    if (!known) return {};
    pos_ = end;
    return word;
  }

  std::string_view text_;
  uint32_t file_;
  Dialect dialect_;
  std::optional<SyntaxDiagnostic> fault_;  // where an OpenQASM 2 source stops being readable
  std::optional<SyntaxDiagnostic> not_utf8_;  // an OpenQASM 3 source that is not UTF-8
  std::vector<SyntaxToken>& tokens_;
  size_t pos_ = 0;
  size_t token_limit_;  // the size tokens_ may reach
  uint64_t byte_budget_;
  const std::function<bool()>& interrupt_check_;
  uint32_t line_ = 1;
  size_t line_start_ = 0;
  bool token_on_line_ = false;
  bool bare_line_end_ = false;  // a line end that ended no comment since the last token
  uint32_t previous_line_ = 0;   // where the last token ended
};

}  // namespace

std::optional<SyntaxDiagnostic> LexSource(std::string_view text, uint32_t fileIndex, const LexOptions& options,
                                          std::vector<SyntaxToken>& tokens) {
  return Lexer(text, fileIndex, options, tokens).Run();
}

void PollInterrupt(const std::function<bool()>& interrupt_check) {
  if (interrupt_check && interrupt_check()) throw QASMInterrupt();
}

SourceSpan EndOfSource(std::string_view text, uint32_t fileIndex) {
  text = text.substr(0, text.find('\xFF'));
  uint32_t line = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r') continue;
    const char pair = text[i] == '\n' ? '\r' : '\n';
    if (i + 1 < text.size() && text[i + 1] == pair) ++i;
    ++line;
    lineStart = i + 1;
  }
  return {fileIndex, line, static_cast<uint32_t>(text.size() - lineStart + 1), 0};
}

}  // namespace zentrix::qasm_syntax
