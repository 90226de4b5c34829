// The OpenQASM 3 examples of the corpus, mutated, and random bytes: the lexer
// and the skipping routines reach the end of every one without a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "openqasm_test_support.hpp"
#include "source_mutation.hpp"

namespace zentrix {
namespace {

using openqasm_test::ExampleSources;
using openqasm_test::kExamples;
using openqasm_test::ReaderOver;

// Reads every token; the end of input must come, and then stay. (A byte 0xFF
// reads as an end of input of its own, after which reading goes on.)
void ReadAllTokens(const std::string& source) {
  auto reader = ReaderOver(source);
  size_t count = 0;
  size_t ends = 0;
  const size_t byteEnds = static_cast<size_t>(std::count(source.begin(), source.end(), '\xff'));
  for (;;) {
    if (reader->ReadToken().kind == TokenEndOfInput && ++ends > byteEnds) break;
    ASSERT_LT(++count, 2 * source.size() + 2) << "every token but an end consumes a character";
  }
  EXPECT_EQ(reader->ReadToken().kind, TokenEndOfInput);
}

// Passes over the source statement by statement with the skipping routines.
void SkipAllStatements(const std::string& source) {
  auto reader = ReaderOver(source);
  for (size_t steps = 0; steps < source.size() + 2; ++steps) {
    reader->NextToken();
    QASMToken token = reader->currentToken;
    if (token.kind == TokenEndOfInput) return;
    bool elseRead = false;
    bool ok = true;
    switch (token.kind) {
      case TokenIf: ok = reader->SkipConditional(token, elseRead); break;
      case TokenHash: ok = reader->SkipPragma(token); break;
      case TokenDef:
      case TokenGate:
      case TokenDefcal: ok = reader->SkipParenthesesAndBlock(token); break;
      default: ok = reader->SkipIfElseChain(token); break;
    }
    if (!ok) {
      EXPECT_NE(reader->errorCode, 0) << source;
      return;
    }
  }
}

TEST(OpenQASMFuzz, TheExamplesReadToTheirEnd) {
  ASSERT_TRUE(std::filesystem::is_directory(kExamples)) << kExamples;
  const std::vector<std::string> sources = ExampleSources({".qasm", ".inc"});
  ASSERT_GT(sources.size(), 10u);
  for (const std::string& source : sources) {
    ReadAllTokens(source);
    auto reader = ReaderOver(source);
    // Statement by statement, each example passes over whole.
    for (;;) {
      reader->NextToken();
      QASMToken token = reader->currentToken;
      if (token.kind == TokenEndOfInput) break;
      bool elseRead = false;
      const bool ok = token.kind == TokenHash ? reader->SkipPragma(token)
                      : token.kind == TokenDef || token.kind == TokenGate || token.kind == TokenDefcal
                          ? reader->SkipParenthesesAndBlock(token)
                          : token.kind == TokenIf ? reader->SkipConditional(token, elseRead)
                                                  : reader->SkipIfElseChain(token);
      ASSERT_TRUE(ok) << "code " << reader->errorCode << " at " << token.text << " in\n" << source;
    }
  }
}

TEST(OpenQASMFuzz, MutatedExamplesAndRandomBytesEndWithoutACrash) {
  const std::vector<std::string> seeds = ExampleSources({".qasm", ".inc"});
  ASSERT_FALSE(seeds.empty());
  std::mt19937 random(20261214);
  for (int run = 0; run < 2000; ++run) {
    std::string text = seeds[static_cast<size_t>(run) % seeds.size()];
    const int edits = std::uniform_int_distribution<int>(1, 4)(random);
    for (int edit = 0; edit < edits; ++edit) text = qasm_test::Mutate(std::move(text), random);
    ReadAllTokens(text);
    SkipAllStatements(text);
  }
  for (int run = 0; run < 500; ++run) {
    std::string bytes(std::uniform_int_distribution<size_t>(0, 400)(random), '\0');
    for (char& c : bytes) c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
    ReadAllTokens(bytes);
    SkipAllStatements(bytes);
  }
}

}  // namespace
}  // namespace zentrix
