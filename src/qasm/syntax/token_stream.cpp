#include "qasm/syntax/token_stream.hpp"

#include <fstream>
#include <iterator>
#include <sstream>

#include "foundation/file_system.hpp"
#include "qasm/openqasm_error_codes.hpp"
#include "qasm/qasm_include_search.hpp"
#include "qasm/syntax/lexer.hpp"

namespace zentrix::qasm_syntax {
namespace {

std::optional<std::string> ReadWholeFile(const std::string& path) {
  if (!IsRegularFile(path)) return std::nullopt;
  std::ifstream stream(path, std::ios::in | std::ios::binary);
  if (!stream.is_open()) return std::nullopt;
  std::ostringstream text;
  text << stream.rdbuf();
  return std::move(text).str();
}

class IncludeExpander {
 public:
  IncludeExpander(const LexOptions& options, LexedProgram& program) : options_(options), program_(program) {}

  // Lexes the source of file number fileIndex and appends its tokens with
  // every include expanded.
  std::optional<SyntaxDiagnostic> Expand(std::string_view text, uint32_t fileIndex, size_t depth) {
    std::vector<SyntaxToken> own;
    own.reserve(text.size() / 4 + 16);
    auto lexFailure = LexSource(text, fileIndex, options_, own);
    if (lexFailure && !options_.characterReaderRules) return lexFailure;
    std::vector<SyntaxToken>& out = program_.stream.tokens;
    std::vector<size_t> includeEnds;  // the ";" of each include of a file to read
    for (size_t i = 2; i < own.size(); ++i) {
      if (own[i].kind == TokenKind::Semicolon && own[i - 1].kind == TokenKind::StringLiteral &&
          own[i - 2].kind == TokenKind::Include && !IsBuiltIn(own[i - 1].text)) {
        includeEnds.push_back(i);
      }
    }
    if (out.empty() && includeEnds.empty()) {
      out = std::move(own);  // the common case: one source, nothing to splice
      return lexFailure;
    }
    size_t copied = 0;  // own[0, copied) are in out
    for (const size_t i : includeEnds) {
      const SyntaxToken name = own[i - 1];
      out.insert(out.end(), std::make_move_iterator(own.begin() + static_cast<std::ptrdiff_t>(copied)),
                 std::make_move_iterator(own.begin() + static_cast<std::ptrdiff_t>(i + 1)));
      copied = i + 1;
      if (auto failure = ExpandInclude(name, fileIndex, depth)) return failure;
    }
    out.insert(out.end(), std::make_move_iterator(own.begin() + static_cast<std::ptrdiff_t>(copied)),
               std::make_move_iterator(own.end()));
    return lexFailure;
  }

 private:
  bool IsBuiltIn(const std::string& name) const {
    return options_.dialect == Dialect::OpenQasm2 ? IsBuiltInQasm2Include(name) : IsBuiltInOpenQasm3Include(name);
  }

  std::optional<SyntaxDiagnostic> ExpandInclude(const SyntaxToken& name, uint32_t includer, size_t depth) {
    if (depth + 1 > kMaxIncludeNesting) {
      return SyntaxDiagnostic{qasm_code::kFileCannotBeOpened, name.span, "Include nesting too deep: " + name.text};
    }
    const std::string& includerName = program_.stream.files.names[includer];
    const auto path = FindIncludeFile(name.text, options_.includePath, includerName);
    const auto text = path ? ReadWholeFile(*path) : std::nullopt;
    if (!text) {
      return SyntaxDiagnostic{qasm_code::kFileCannotBeOpened, name.span,
                              "Can't open the include file: " + name.text};
    }
    auto& names = program_.stream.files.names;
    names.push_back(*path);
    return Expand(*text, static_cast<uint32_t>(names.size() - 1), depth + 1);
  }

  const LexOptions& options_;
  LexedProgram& program_;
};

LexedProgram Lex(std::string_view text, std::string mainName, const LexOptions& options) {
  LexedProgram program;
  program.stream.files.names.push_back(std::move(mainName));
  program.diagnostic = IncludeExpander(options, program).Expand(text, 0, 0);
  std::vector<SyntaxToken>& tokens = program.stream.tokens;
  SourceSpan end{0, 1, 1, 0};
  if (options.characterReaderRules) {
    end = EndOfSource(text, 0);  // where the character reader met the end of the main source
  } else if (!tokens.empty()) {
    end = tokens.back().span;
    end.column += end.length;
    end.length = 0;
  }
  tokens.push_back({TokenKind::EndOfInput, end, {}});
  return program;
}

}  // namespace

LexedProgram LexProgramText(std::string_view text, const LexOptions& options) { return Lex(text, {}, options); }

LexedProgram LexProgramFile(const std::string& path, const LexOptions& options) {
  const auto text = ReadWholeFile(path);
  if (!text) {
    LexedProgram program;
    program.stream.files.names.push_back(path);
    program.diagnostic = SyntaxDiagnostic{qasm_code::kFileCannotBeOpened, {0, 0, 0, 0}, {}};
    return program;
  }
  return Lex(*text, path, options);
}

}  // namespace zentrix::qasm_syntax
