#include "qasm/syntax/token_stream.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <new>

#include "foundation/background_release.hpp"
#include "foundation/file_system.hpp"
#include "foundation/instruction_budget.hpp"
#include "foundation/memory_reserve.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/qasm_include_search.hpp"
#include "qasm/qasm_interrupt.hpp"
#include "qasm/syntax/lexer.hpp"

namespace zentrix::qasm_syntax {
namespace {

constexpr size_t kTokensReservedAtMost = size_t{1} << 22;

}  // namespace

std::optional<std::string> ReadSourceFile(const std::string& path, size_t limit) {
  if (!IsRegularFile(path)) return std::nullopt;
  std::ifstream stream(path, std::ios::in | std::ios::binary);
  if (!stream.is_open()) return std::nullopt;
  stream.seekg(0, std::ios::end);
  const std::streamoff size = stream.tellg();
  stream.seekg(0, std::ios::beg);
  if (size < 0) return std::nullopt;
  std::string text(std::min(static_cast<size_t>(size), limit + 1), '\0');
  stream.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (stream.bad()) return std::nullopt;
  text.resize(static_cast<size_t>(stream.gcount()));
  return text;
}

namespace {

// The place of the byte at offset in text, file fileIndex.
SourceSpan SpanAtOffset(std::string_view text, size_t offset, uint32_t fileIndex) {
  const std::string_view before = text.substr(0, offset);
  const size_t lineStart = before.rfind('\n');
  const auto line = static_cast<uint32_t>(1 + std::count(before.begin(), before.end(), '\n'));
  const size_t column = lineStart == std::string_view::npos ? offset + 1 : offset - lineStart;
  return {fileIndex, line, static_cast<uint32_t>(column), 1};
}

class IncludeExpander {
 public:
  IncludeExpander(const LexOptions& options, LexedProgram& program) : options_(options), program_(program) {}

  // Lexes the source of file number fileIndex and appends its tokens with
  // every include expanded.
  std::optional<SyntaxDiagnostic> Expand(std::string_view text, uint32_t fileIndex, size_t depth) {
    // Past the bound of the program's whole text: E3 at the first byte too many.
    if (text.size() > BytesLeft()) {
      return SyntaxDiagnostic{qasm_code::kInsufficientMemory, SpanAtOffset(text, BytesLeft(), fileIndex), {}};
    }
    source_bytes_ += text.size();
    LexOptions options = options_;
    if (options.byte_budget != 0) {
      const uint64_t tokens = options.byte_budget / kSyntaxBytesPerToken;
      options.tokens_left = tokens > tokens_lexed_ ? tokens - tokens_lexed_ : 0;
    }
    std::vector<SyntaxToken> own;
    // Dense gate statements give about one token per 1.5 bytes; reserving that
    // (bounded) spares the growth of a vector of a million tokens.
    own.reserve(std::min<size_t>(text.size() * 2 / 3, kTokensReservedAtMost) + 16);
    std::optional<SyntaxDiagnostic> lexFailure;
    try {
      lexFailure = LexSource(text, fileIndex, options, own);
    } catch (const QASMInterrupt&) {
      ReleaseTokensInBackground(own);
      throw;
    }
    if (lexFailure) return lexFailure;
    tokens_lexed_ += own.size();
    std::vector<SyntaxToken>& out = program_.stream.tokens;
    // The name and the ";" of each include of a file to read.
    std::vector<std::pair<size_t, size_t>> includeEnds;
    for (size_t i = 0; i + 2 < own.size(); ++i) {
      if (own[i].kind == TokenKind::Include && own[i + 1].kind == TokenKind::StringLiteral &&
          own[i + 2].kind == TokenKind::Semicolon && !IsBuiltIn(own[i + 1].text)) {
        includeEnds.emplace_back(i + 1, i + 2);
      }
    }
    if (out.empty() && includeEnds.empty()) {
      out = std::move(own);  // the common case: one source, nothing to splice
      return lexFailure;
    }
    size_t copied = 0;  // own[0, copied) are in out
    for (const auto& [nameIndex, i] : includeEnds) {
      const SyntaxToken name = own[nameIndex];
      out.insert(out.end(), std::make_move_iterator(own.begin() + static_cast<std::ptrdiff_t>(copied)),
                 std::make_move_iterator(own.begin() + static_cast<std::ptrdiff_t>(i + 1)));
      copied = i + 1;
      if (auto failure = ExpandInclude(name, fileIndex, depth)) {
        if (!WaitsForItsStatement(*failure)) return failure;
        program_.stream.unread_includes.push_back(std::move(*failure));
      }
    }
    out.insert(out.end(), std::make_move_iterator(own.begin() + static_cast<std::ptrdiff_t>(copied)),
               std::make_move_iterator(own.end()));
    return lexFailure;
  }

 private:
  // An OpenQASM 2 include whose file cannot be read fails only when its
  // statement is read: one inside a block comment never is.
  bool WaitsForItsStatement(const SyntaxDiagnostic& failure) const {
    return options_.dialect == Dialect::OpenQasm2 && failure.code == qasm_code::kFileCannotBeOpened;
  }

  bool IsBuiltIn(const std::string& name) const {
    return IsBuiltInInclude(name, options_.dialect);
  }

  std::optional<SyntaxDiagnostic> ExpandInclude(const SyntaxToken& name, uint32_t includer, size_t depth) {
    const std::string& fileName = name.text;
    // An empty name names no file: the statement lacks its file name.
    if (fileName.empty()) return SyntaxDiagnostic{qasm_code::kFilenameExpected, name.span, {}};
    if (depth + 1 > kMaxIncludeNesting) {
      return SyntaxDiagnostic{qasm_code::kFileCannotBeOpened, name.span, "Include nesting too deep: " + fileName};
    }
    const std::string& includerName = program_.stream.files.names[includer];
    const auto path = FindIncludeFile(fileName, options_.includePath, includerName);
    const auto text = path ? ReadSourceFile(*path, BytesLeft()) : std::nullopt;
    if (!text) {
      return SyntaxDiagnostic{qasm_code::kFileCannotBeOpened, name.span,
                              "Can't open the include file: " + fileName};
    }
    auto& names = program_.stream.files.names;
    names.push_back(*path);
    return Expand(*text, static_cast<uint32_t>(names.size() - 1), depth + 1);
  }

  size_t BytesLeft() const { return kMaxSourceBytes - source_bytes_; }

  const LexOptions& options_;
  LexedProgram& program_;
  size_t source_bytes_ = 0;  // of every file expanded so far
  size_t tokens_lexed_ = 0;  // of every file expanded so far
};

LexedProgram Lex(std::string_view text, std::string mainName, const LexOptions& options) {
  LexedProgram program;
  program.stream.files.names.push_back(std::move(mainName));
  try {
    program.diagnostic = IncludeExpander(options, program).Expand(text, 0, 0);
  } catch (const QASMInterrupt&) {
    ReleaseTokensInBackground(program.stream.tokens);
    throw;
  } catch (const std::bad_alloc&) {
    const uint64_t reached = program.stream.tokens.size() * kSyntaxBytesPerToken;
    program.stream.tokens = {};
    ReleaseMemoryReserve();  // room for the report
    // Memory ran out below the budget: the line names what the tokens read so far would hold.
    program.diagnostic =
        SyntaxDiagnostic{qasm_code::kInsufficientMemory, EndOfSource(text, 0), {}, BudgetReachedText(reached)};
    return program;
  }
  std::vector<SyntaxToken>& tokens = program.stream.tokens;
  program.stream.main_source_end = EndOfSource(text, 0);
  SourceSpan end{0, 1, 1, 0};
  if (options.dialect == Dialect::OpenQasm2) {
    end = program.stream.main_source_end;  // where OpenQASM 2 reports meet the end of the main source
  } else if (!tokens.empty()) {
    end = tokens.back().span;
    end.column += end.length;
    end.length = 0;
  }
  tokens.push_back({TokenKind::EndOfInput, false, false, end, {}});
  return program;
}

}  // namespace

LexedProgram LexProgramText(std::string_view text, const LexOptions& options) { return Lex(text, {}, options); }

LexedProgram LexProgramFile(const std::string& path, const LexOptions& options) {
  const auto text = ReadSourceFile(path, kMaxSourceBytes);
  if (!text) {
    LexedProgram program;
    program.stream.files.names.push_back(path);
    program.diagnostic = SyntaxDiagnostic{qasm_code::kFileCannotBeOpened, {0, 0, 0, 0}, {}};
    return program;
  }
  return Lex(*text, path, options);
}

void ReleaseTokensInBackground(std::vector<SyntaxToken>& tokens) {
  ReleaseInBackground(std::make_shared<std::vector<SyntaxToken>>(std::move(tokens)));
}

}  // namespace zentrix::qasm_syntax
