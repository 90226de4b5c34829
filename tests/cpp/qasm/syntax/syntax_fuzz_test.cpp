// Random programs from a small grammar and random edits of real programs:
// every valid one parses, every other fails with a numbered code, and
// nothing crashes. Fixed seeds, bounded counts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "foundation/qasm_messages.hpp"
#include "qasm/source_mutation.hpp"
#include "qasm/syntax/syntax_test_support.hpp"

namespace zentrix::syntax_test {
namespace {

// Source text and the dump the parser must give for it, both written by the
// generator from the tree it drew.
struct Drawn {
  // The text handed to the parser; for statements only this half is used, and built expressions
  // embed the `source` of their parts.
  std::string source;
  std::string dump;
};

// Every draw comes from one mt19937 seeded in the constructor, so a seed fixes the whole sequence,
// and each `Pick` moves that sequence on: reordering calls changes every later program.
class Generator {
 public:
  explicit Generator(uint32_t seed) : random_(seed) {}

  // Uniform over 0 to count - 1, so count must be at least 1.
  int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random_); }

  // A fully parenthesised expression: its dump follows from the drawing alone.
  Drawn Expression(int depth) {
    // The 19 binary operators, 3 unary operators and 5 names match the literal counts passed to
    // `Pick` below; growing a table without changing its count leaves the new entries undrawn.
    static const char* kBinary[] = {"**", "*", "/", "%", "+", "-", "<<", ">>", "<", "<=", ">", ">=",
                                    "==", "!=", "&", "^", "|", "&&", "||"};
    static const char* kUnary[] = {"-", "!", "~"};
    static const char* kNames[] = {"a", "b", "theta", "q", "c"};
    // At depth 0 or below only the three leaves (cases 0 to 2) are drawn, which ends the
    // recursion; above it `Pick(9)` gives cases 0 to 8, with 8 falling to `default`.
    switch (depth <= 0 ? Pick(3) : Pick(9)) {
      case 0: {
        // An integer from 0 to 999 dumps as the same decimal text.
        const std::string n = std::to_string(Pick(1000));
        return {n, n};
      }
      case 1: {
        const std::string n = kNames[Pick(5)];
        return {n, n};
      }
      case 2: return {"true", "true"};
      // Every binary node is wrapped in parentheses, so the parsed shape never depends on
      // precedence or associativity; the parentheses leave no node, e.g. "(1 + a)" must dump as
      // "(+ 1 a)".
      case 3: {
        const char* op = kBinary[Pick(19)];
        const Drawn l = Expression(depth - 1), r = Expression(depth - 1);
        return {"(" + l.source + " " + op + " " + r.source + ")", "(" + std::string(op) + " " + l.dump + " " + r.dump + ")"};
      }
      case 4: {
        const char* op = kUnary[Pick(3)];
        const Drawn x = Expression(depth - 1);
        // The operator sits right against its operand, e.g. "(-7)" dumps as "(- 7)"; a nested
        // unary is itself parenthesised, so "--" never forms.
        return {"(" + std::string(op) + x.source + ")", "(" + std::string(op) + " " + x.dump + ")"};
      }
      case 5: {
        const Drawn i = Expression(depth - 1);
        return {"a[" + i.source + "]", "(index a " + i.dump + ")"};
      }
      case 6: {
        const Drawn x = Expression(depth - 1), y = Expression(depth - 1);
        return {"f(" + x.source + ", " + y.source + ")", "(call f " + x.dump + " " + y.dump + ")"};
      }
      case 7: {
        const Drawn x = Expression(depth - 1);
        return {"int[8](" + x.source + ")", "(cast int[8] " + x.dump + ")"};
      }
      default: {
        const Drawn x = Expression(depth - 1);
        // A slice with a start and a stop of 2; the middle slot of the range dump is the absent
        // step.
        return {"a[" + x.source + ":2]", "(index a (range " + x.dump + " _ 2))"};
      }
    }
  }

  // One depth-2 expression is drawn before the form is chosen, so forms that ignore it still
  // consume draws; at depth 0 or below only the eight flat forms 0 to 7 are reachable.
  std::string Statement(int depth) {
    const std::string e = Expression(2).source;
    switch (depth <= 0 ? Pick(8) : Pick(15)) {
      case 0: return "int[32] v" + std::to_string(Pick(9)) + " = " + e + ";\n";
      case 1: return "a += " + e + ";\n";
      case 2: return "h q[" + e + "];\n";
      case 3: return "ctrl @ inv @ pow(" + e + ") @ rz(" + e + ") q[0], q[1];\n";
      case 4: return "c[0] = measure q[1];\n";
      case 5: return "barrier;\nreset $" + std::to_string(Pick(4)) + ";\n";
      case 6: return "array[float[64], 2, 2] m = {{1.5, .5}, {1e5, 2e-3}};\n";
      case 7: return "let r = q[1:] ++ q[:1];\n";
      // The else branch is another statement one level down, which may itself be an `if`, giving
      // else-if chains.
      case 8: return "if (" + e + ") {\n" + Block(depth) + "} else " + Statement(depth - 1);
      case 9: return "for uint i in [0:" + e + "] {\n" + Block(depth) + "  continue;\n}\n";
      case 10: return "while (" + e + ") {\n" + Block(depth) + "  break;\n}\n";
      case 11: return "switch (" + e + ") { case 1, 2 {\n" + Block(depth) + "} default { } }\n";
      case 12: return "box [10ns] {\n" + Block(depth) + "}\n";
      case 13: return "def s(int[8] x, qubit p) -> int { " + Block(depth) + " return x + " + e + "; }\n";
      default: return "gate g(t) r, s {\n  cx r, s;\n  rz(t) s;\n}\n";
    }
  }

  // Zero to two statements, each one level down; an empty block is a valid outcome.
  std::string Block(int depth) {
    std::string out;
    for (int n = Pick(3); n > 0; --n) out += "  " + Statement(depth - 1);
    return out;
  }

 private:
  std::mt19937 random_;
};

// A refusal names a code of the message table and a place in the source.
void ExpectCodedOrParsed(const std::string& text) {
  // A success must carry a tree; a failure must carry no tree, a positive code with a non-empty
  // message in the table, and a line of 1 or more.
  const ParsedProgram parsed = ParseProgramText(text, {});
  if (!parsed.diagnostic) {
    ASSERT_TRUE(parsed.tree) << text;
    return;
  }
  EXPECT_FALSE(parsed.tree);
  const int32_t code = parsed.diagnostic->code;
  EXPECT_TRUE(code > 0 && !QASMErrorMessage(code).empty()) << code << " for\n" << text;
  EXPECT_GE(parsed.diagnostic->span.line, 1u) << text;
}

// Fixed seed, 3000 expressions of up to 5 levels: each must parse and dump exactly as drawn.
TEST(SyntaxFuzz, RandomExpressionsParseToTheTreeTheyWereDrawnFrom) {
  Generator generator(20261215);
  for (int n = 0; n < 3000; ++n) {
    const Drawn drawn = generator.Expression(5);
    const ParsedExpression parsed = ParseExpressionText(drawn.source);
    ASSERT_FALSE(parsed.diagnostic) << drawn.source;
    EXPECT_EQ(DumpExpression(*parsed.expression), drawn.dump) << drawn.source;
  }
}

// Each program opens with a version and a four-qubit register, then one to six statements drawn at
// depth 3; only the absence of a diagnostic is checked, not the tree.
TEST(SyntaxFuzz, RandomProgramsParse) {
  Generator generator(7);
  for (int n = 0; n < 1500; ++n) {
    std::string program = "OPENQASM 3.0;\nqubit[4] q;\n";
    for (int k = generator.Pick(6) + 1; k > 0; --k) program += generator.Statement(3);
    const ParsedProgram parsed = ParseProgramText(program, {});
    ASSERT_FALSE(parsed.diagnostic) << Outcome(parsed) << "\n" << program;
  }
}

TEST(SyntaxFuzz, EditedProgramsParseOrFailWithACode) {
  std::vector<std::string> sources;
  // Directory order is unspecified, so the texts are sorted below to make the edits drawn from
  // seed 5 reproducible.
  for (const auto& entry : std::filesystem::directory_iterator(std::string(ZENTRIX_CORPUS_DIR) + "/openqasm3-examples")) {
    // Binary mode keeps bytes such as carriage returns as they are in the file.
    std::ifstream stream(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    sources.push_back(text.str());
  }
  std::sort(sources.begin(), sources.end());
  Generator generator(11);
  // Twenty generated two-statement texts join the sorted examples.
  for (int n = 0; n < 20; ++n) sources.push_back(generator.Statement(3) + generator.Statement(3));
  std::mt19937 random(5);
  // 150 rounds over every source, each copy taking 1 to 4 edits; one generator serves all rounds,
  // so its sequence depends on the order of `sources`.
  for (int round = 0; round < 150; ++round) {
    for (const std::string& source : sources) {
      std::string text = source;
      for (int edits = std::uniform_int_distribution<int>(1, 4)(random); edits > 0; --edits) {
        text = qasm_test::Mutate(std::move(text), random);
      }
      ExpectCodedOrParsed(text);
    }
  }
}

}  // namespace
}  // namespace zentrix::syntax_test
