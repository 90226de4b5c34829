// A whole program as one token vector: the main source with its includes
// expanded in place.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qasm/syntax/keyword_table.hpp"
#include "qasm/syntax/lexer.hpp"
#include "qasm/syntax/syntax_diagnostic.hpp"
#include "qasm/syntax/syntax_limits.hpp"
#include "qasm/syntax/syntax_token.hpp"

namespace zentrix::qasm_syntax {

// An include statement stays in the vector ("include", the name, ";") and the
// tokens of the file it names follow it directly, unless the name is one of
// the built-in standard gate files. The vector ends with one end-of-input token.
struct TokenStream {
  std::vector<SyntaxToken> tokens;
  SourceFiles files;
  // Where the main source ends, counted line by line as the importer reports it:
  // what a report about the whole program names.
  SourceSpan main_source_end;
  // OpenQASM 2: an include whose file cannot be read does not end the
  // stream; its failure, with the span of its name, waits here until its
  // statement is read (one inside a comment never is).
  std::vector<SyntaxDiagnostic> unread_includes;
};

struct LexedProgram {
  TokenStream stream;  // complete only without a diagnostic
  std::optional<SyntaxDiagnostic> diagnostic;
};

// Hands the tokens to a thread of their own, to be freed there: a read
// stopped by the user is not kept waiting for millions of tokens.
void ReleaseTokensInBackground(std::vector<SyntaxToken>& tokens);

// A regular file's first limit + 1 bytes at most: enough to tell that it is
// longer than limit. Nothing when it cannot be read.
std::optional<std::string> ReadSourceFile(const std::string& path, size_t limit);

LexedProgram LexProgramText(std::string_view text, const LexOptions& options);
// An unreadable file gives E89 with the span of file 0 at line 0.
LexedProgram LexProgramFile(const std::string& path, const LexOptions& options);

}  // namespace zentrix::qasm_syntax
