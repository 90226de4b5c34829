#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "openqasm_test_support.hpp"

namespace zentrix {
namespace {

using openqasm_test::ReaderOver;
using openqasm_test::Rest;

using Skipper = std::function<bool(OpenQASM&, QASMToken&)>;

struct SkipCase {
  std::string source;
  bool ok;
  std::string last_token;  // the token left in the caller's token
  std::string rest;       // what is read next (pushed-back text included)
  int32_t code = 0;
  bool raw_first_token = false;  // read the first token without skipping comments
};

// Reads the first token of source, runs skip from it and checks where it stopped.
void ExpectSkip(const Skipper& skip, const SkipCase& c) {
  auto reader = ReaderOver(c.source);
  QASMToken token = reader->ReadToken();
  if (!c.raw_first_token) reader->SkipNewlinesAndComments(token);
  EXPECT_EQ(skip(*reader, token), c.ok) << c.source;
  EXPECT_EQ(token.text, c.last_token) << c.source;
  EXPECT_EQ(Rest(*reader), c.rest) << c.source;
  EXPECT_EQ(reader->errorCode, c.code) << c.source;
}

TEST(OpenQASMTokenSkipping, BalancedGroups) {
  const Skipper brace = [](OpenQASM& r, QASMToken& t) { return r.SkipBraceBlock(t); };
  const Skipper paren = [](OpenQASM& r, QASMToken& t) { return r.SkipParenthesized(t); };
  const Skipper bracket = [](OpenQASM& r, QASMToken& t) { return r.SkipBracketed(t); };
  const Skipper comment = [](OpenQASM& r, QASMToken& t) { return r.SkipBlockComment(t); };
  ExpectSkip(brace, {"{ a; { b; } c; } tail", true, "}", " tail"});
  ExpectSkip(brace, {"a; } b; }", true, "}", " b; }"});  // entered inside the block
  ExpectSkip(brace, {"{ a; /* } */ b; } tail", true, "}", " tail"});
  ExpectSkip(brace, {"{ a; // } \n b; } tail", true, "}", " tail"});
  ExpectSkip(brace, {"{ \"}\" } tail", true, "}", " tail"});
  ExpectSkip(brace, {"{ a; { b; }", false, "", "", 6});
  ExpectSkip(paren, {"(a, (b)) c", true, ")", " c"});
  ExpectSkip(bracket, {"[0:[1]] c", true, "]", " c"});
  ExpectSkip(comment, {"/* a /* b */ c */ d", true, "*/", " d", 0, true});
  ExpectSkip(comment, {"/* a // */ still\n */ d", true, "*/", " d", 0, true});
  ExpectSkip(comment, {"/* a \"*/\" */ d", true, "*/", " d", 0, true});
  ExpectSkip(comment, {"/* a", false, "", "", 6, true});
}

TEST(OpenQASMTokenSkipping, LinesStatementsAndPragmas) {
  const Skipper line = [](OpenQASM& r, QASMToken& t) { return r.SkipLine(t); };
  const Skipper statement = [](OpenQASM& r, QASMToken& t) { return r.SkipStatement(t); };
  const Skipper pragma = [](OpenQASM& r, QASMToken& t) { return r.SkipPragma(t); };
  const Skipper block = [](OpenQASM& r, QASMToken& t) { return r.SkipParenthesesAndBlock(t); };
  ExpectSkip(line, {"a b c\nd", true, "\n", "d"});
  ExpectSkip(statement, {"a (b) c; d", true, ";", " d"});
  ExpectSkip(statement, {"a b", false, "", "", 6});
  ExpectSkip(pragma, {"# pragma anything here\nd", true, "\n", "d"});
  ExpectSkip(pragma, {"# other\nd", false, "other", "\nd", 84});
  ExpectSkip(block, {"defcal (a) x q { b; } d", true, "}", " d"});
  ExpectSkip(block, {"cal { b; } d", true, "}", " d"});
  ExpectSkip(block, {"cal x y", false, "", "", 8});

  // A line end already in the token is kept.
  auto reader = ReaderOver("\nd");
  QASMToken token = reader->ReadToken();
  EXPECT_TRUE(reader->SkipLine(token));
  EXPECT_EQ(Rest(*reader), "d");
}

TEST(OpenQASMTokenSkipping, ErrorsSetTheCaretOffset) {
  struct Case {
    std::string source;
    std::function<bool(OpenQASM&, QASMToken&)> skip;
    int32_t code;
    uint64_t token_length;
  };
  const std::vector<Case> cases = {
      {"# other", [](OpenQASM& r, QASMToken& t) { return r.SkipPragma(t); }, 84, 32},
      {"if cond", [](OpenQASM& r, QASMToken& t) { return r.SkipIfElseChain(t); }, 4, 4},
      {"while cond", [](OpenQASM& r, QASMToken& t) { return r.SkipWhileLoop(t); }, 4, 32},
      {"switch (a) b", [](OpenQASM& r, QASMToken& t) { return r.SkipSwitchStatement(t); }, 8, 0},
      {"box [1ns] b", [](OpenQASM& r, QASMToken& t) { return r.SkipBoxStatement(t); }, 8, 32},
      {"cal x", [](OpenQASM& r, QASMToken& t) { return r.SkipParenthesesAndBlock(t); }, 8, 0},
  };
  for (const Case& c : cases) {
    auto reader = ReaderOver(c.source);
    reader->NextToken();
    QASMToken token = reader->currentToken;
    EXPECT_FALSE(c.skip(*reader, token)) << c.source;
    EXPECT_EQ(reader->errorCode, c.code) << c.source;
    EXPECT_EQ(reader->errorTokenLength, c.token_length) << c.source;
  }
}

TEST(OpenQASMTokenSkipping, IfElseChainsPassOverOneWholeStatement) {
  const Skipper chain = [](OpenQASM& r, QASMToken& t) { return r.SkipIfElseChain(t); };
  const std::vector<std::string> statements = {
      "h q;",
      "{ h q; { h q; } }",
      "if (c) h q;",
      "if (c) { h q; } else { h q; }",
      "if (c) x q; else if (d) { h q; h q; }",
      "if (a) if (b) h q; else x q; else y q;",
      "if (c) for int i in [0:1] { h q; h q; }",
      "if (c) for uint[8] i in {1, 2} h q;",
      "if (c) for complex[float[64]] w in arr[0:2] { h q; }",
      "if (c) for bit b in reg h q;",
      "if (c) while (d) { h q; h q; }",
      "if (c) while (d) if (e) h q; else { x q; }",
      "if (c) switch (x) { case 1 { h q; } default { } }",
      "if (c) box [10ns] { h q; h q; }",
      "if (c) { h q; } else if (d) h q; else for int i in [0:2] { h q; }",
      "for int i in [0:1] for int j in [0:1] { h q; }",
      "while (d) h q;",
  };
  for (const std::string& statement : statements) {
    auto reader = ReaderOver(statement + "\nbit b;");
    reader->NextToken();
    QASMToken token = reader->currentToken;
    EXPECT_TRUE(chain(*reader, token)) << statement;
    // Stops right after the statement; an if without else pushed "bit" back.
    reader->NextToken();
    EXPECT_EQ(reader->currentToken.kind, TokenBit) << statement;
    EXPECT_EQ(Rest(*reader), " b;") << statement;
    EXPECT_EQ(reader->errorCode, 0) << statement;
  }
}

TEST(OpenQASMTokenSkipping, AnIfWithoutElsePushesTheNextTokenBack) {
  auto reader = ReaderOver("if (c) h q; measure q;");
  reader->NextToken();
  QASMToken token = reader->currentToken;
  EXPECT_TRUE(reader->SkipIfElseChain(token));
  EXPECT_EQ(reader->ReadToken().kind, TokenMeasure);
}

TEST(OpenQASMTokenSkipping, LongElseIfChainsAndDeepNestingCostNoStack) {
  // One branch per line: sources refuse lines beyond QASMCommon::kMaxSourceLineLength.
  std::string chain = "if (c) h q;";
  for (int i = 0; i < 100000; ++i) chain += "\nelse if (c) h q;";
  chain += "\nelse { h q; } bit b;";
  std::string nested;
  for (int i = 0; i < 100000; ++i) nested += "if (c) while (c)\n";
  nested += "h q; bit b;";
  for (const std::string& source : {chain, nested}) {
    auto reader = ReaderOver(source);
    reader->NextToken();
    QASMToken token = reader->currentToken;
    EXPECT_TRUE(reader->SkipIfElseChain(token));
    EXPECT_EQ(reader->ReadToken().kind, TokenBit);
  }
}

TEST(OpenQASMTokenSkipping, ConditionalsOfThePrescan) {
  // Without else the next statement's first token is the caller's token; after
  // an else branch the caller reads on and meets it.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"if (c) h q; bit b;", false},
      {"if (c) { h q; } bit b;", false},
      {"if (c) { h q; } else { x q; } bit b;", true},
      {"if (c) { h q; } else if (d) { h q; h q; } else { x q; } bit b;", true},
      {"if (c) x q; else if (d) { h q; h q; } bit b;", true},
      {"if (c) for int i in [0:1] { h q; h q; } bit b;", false},
  };
  for (const auto& [source, elseExpected] : cases) {
    auto reader = ReaderOver(source);
    reader->NextToken();
    QASMToken token = reader->currentToken;
    bool elseRead = !elseExpected;
    EXPECT_TRUE(reader->SkipConditional(token, elseRead)) << source;
    EXPECT_EQ(elseRead, elseExpected) << source;
    if (elseRead) {
      reader->NextToken();
      token = reader->currentToken;
    }
    EXPECT_EQ(token.kind, TokenBit) << source;
    EXPECT_EQ(Rest(*reader), " b;") << source;
  }
}

}  // namespace
}  // namespace zentrix
