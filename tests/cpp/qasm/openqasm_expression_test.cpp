/*
 * Tests the OpenQASM expression evaluator, the index-operand and index-list parsers, typed
 * declarations, array initializers and measurement inside expressions. Each test builds a reader
 * over a short text with Start or ReaderOver, loads the first token, calls one entry point on the
 * reader, and then checks the value, the reader's errorCode and, for the evaluators, the run and
 * result through CheckHandOver. Variables a test needs are declared in scope 0 after the reader
 * exists, so name lookup during evaluation finds them. Two tests take their rows from data files
 * under ZENTRIX_TEST_DATA_DIR, and the nesting tests also require nesting_depth to return to zero
 * after every call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "circuit/quantum_circuit.hpp"
#include "openqasm_test_support.hpp"
#include "qasm/openqasm_evaluation.hpp"

namespace zentrix {
namespace {

using openqasm_test::Declare;
using openqasm_test::ReaderOver;

using openqasm_test::CheckHandOver;
using openqasm_test::ExpressionRun;
using openqasm_test::Start;

// Evaluates the run's text as a float64 expression from run.token, with an optional circuit (the
// measurement tests pass one) and an empty gate-parameter list.
EvaluationResult<double> Float64(ExpressionRun& run, QuantumCircuit* circuit = nullptr) {
  const EvaluationResult<double> result = EvaluateFloat64Expression(*run.reader, circuit, run.token, {});
  return result;
}

// Same as Float64 but uses the unsigned evaluator, always with no circuit and no gate parameters.
EvaluationResult<uint64_t> UInt64(ExpressionRun& run) {
  return EvaluateUInt64Expression(*run.reader, nullptr, run.token, {});
}

TEST(OpenQASMExpressions, OperatorRowsMatchTheReferenceTable) {
  std::ifstream file(std::string(ZENTRIX_TEST_DATA_DIR) + "/openqasm3/expression_values.txt");
  ASSERT_TRUE(file.is_open());
  std::string line;
  int rows = 0;
  while (std::getline(file, line)) {
    // Blank lines and lines starting with '#' are skipped as table comments.
    if (line.empty() || line[0] == '#') continue;
    // A row is evaluator|text|expected. Splitting at the first and the last '|' lets the
    // expression text itself contain '|' or '||'.
    const size_t a = line.find('|');
    const size_t b = line.rfind('|');
    const std::string evaluator = line.substr(0, a);
    const std::string escaped = line.substr(a + 1, b - a - 1);
    std::string text;
    // Turns the two-character sequence backslash-n into a newline, so multi-line expressions fit
    // on one row. A backslash not followed by 'n' is kept as is.
    for (size_t p = 0; p < escaped.size(); ++p) {
      const bool lineBreak = escaped[p] == '\\' && p + 1 < escaped.size() && escaped[p + 1] == 'n';
      text.push_back(lineBreak ? '\n' : escaped[p]);
      if (lineBreak) ++p;
    }
    const std::string expected = line.substr(b + 1);
    ExpressionRun run = Start(text);
    // Any evaluator name other than "f64" is run through the unsigned evaluator.
    if (evaluator == "f64") {
      const EvaluationResult<double> result = Float64(run);
      ASSERT_TRUE(result.ok) << text << " code " << run.reader->errorCode;
      const double want = std::strtod(expected.c_str(), nullptr);
      // Exact equality, so each expected value must be written exactly as strtod parses the
      // evaluator's result.
      EXPECT_EQ(result.value, want) << text;
      CheckHandOver(run, result, text);
    } else {
      const EvaluationResult<uint64_t> result = UInt64(run);
      ASSERT_TRUE(result.ok) << text << " code " << run.reader->errorCode;
      EXPECT_EQ(result.value, std::stoull(expected)) << text;
      CheckHandOver(run, result, text);
    }
    ++rows;
  }
  // Stops a truncated or misread table from passing with too few rows.
  EXPECT_GT(rows, 80);
}

TEST(OpenQASMExpressions, FailuresCarryTheirCodeAndLeaveTheTokenAlone) {
  struct Case {
    bool unsigned_evaluator;
    std::string text;
    int32_t code;
  };
  // A case expecting code 0 still requires failure, with errorCode left at 0. The same text, for
  // example "2 ++ 3", can appear once for each evaluator.
  const std::vector<Case> cases = {
      {false, "2 ++ 3", 48},        {true, "2 ++ 3", 48},         {false, "(1 + 2", 7},
      {false, "complex[int](2)", 46}, {false, "int 2", 4},         {false, "nothing + 1", 18},
      {false, "sin 1", 4},          {true, "sizeof(a)", 65},      {true, "pow", 0},
      {true, "7 / 0", 20},          {false, ")", 0},              {false, "sizeof 1", 4},
      {false, "sizeof(1)", 65},     {true, "(1 + 2", 7},          {false, "measure q", 29},
  };
  for (const Case& k : cases) {
    ExpressionRun run = Start(k.text);
    if (k.unsigned_evaluator) {
      const EvaluationResult<uint64_t> result = UInt64(run);
      EXPECT_FALSE(result.ok) << k.text;
      CheckHandOver(run, result, k.text);
    } else {
      const EvaluationResult<double> result = Float64(run);
      EXPECT_FALSE(result.ok) << k.text;
      CheckHandOver(run, result, k.text);
    }
    // The code is checked after CheckHandOver, so both the token hand-back and the error code are
    // verified for every case.
    EXPECT_EQ(run.reader->errorCode, k.code) << k.text;
  }
}

// Variables of every type read by both primaries.
class VariableOperands : public ::testing::Test {
 protected:
  // Must run after Start, because Start creates the reader whose global scope (index 0) receives
  // these declarations.
  void Declared(OpenQASM& reader) {
    // Bits 0 and 2 set: a whole-register read gives 0b0101 = 5, and c[{0, 2}] packs two set bits
    // into 3.
    QASMVariable& c = Declare(reader, 0, QASMDataType::Bit, "c", {4}, 4);
    c.Storage().SetBit(0, 1);
    c.Storage().SetBit(2, 1);
    // An 8-bit -6 is 11111010 in two's complement, so i[1] reads bit 1 as 1.
    QASMVariable& i = Declare(reader, 0, QASMDataType::Int, "i", {1}, 8);
    i.Storage().SetInt64(0, -6);
    QASMVariable& f = Declare(reader, 0, QASMDataType::Float64, "f", {3});
    f.Storage().SetFloat64(0, 1.5);
    f.Storage().SetFloat64(1, 2.5);
    QASMVariable& g = Declare(reader, 0, QASMDataType::Float64, "g", {1});
    g.Storage().SetFloat64(0, -1.0);
    QASMVariable& hh = Declare(reader, 0, QASMDataType::Float64, "hh", {1});
    hh.Storage().SetFloat64(0, 2.5);
    // Row-major 3×4 array with element e holding 10·e. For example, a[1, 2] is flat index 1·4+2 =
    // 6, giving 60.
    QASMVariable& a = Declare(reader, 0, QASMDataType::Int, "a", {3, 4}, 32);
    for (uint64_t e = 0; e < 12; ++e) a.Storage().SetInt64(e, static_cast<int64_t>(e * 10));
    QASMVariable& zz = Declare(reader, 0, QASMDataType::Complex128, "zz", {1});
    zz.Storage().SetComplex128(0, 3.75, -1.0);
    QASMVariable& b = Declare(reader, 0, QASMDataType::Bool, "b", {1});
    b.Storage().SetBool(0, 1);
    // Qubit register q of 5 qubits with no backing register, which is enough for sizeof(q) to
    // return 5.
    reader.scopes[0].qubitRegisters.Add({"q", 5, nullptr, false, {}});
  }
};

TEST_F(VariableOperands, Float64Reads) {
  struct Case {
    std::string text;
    double value;
    int32_t code;  // -1: ok
  };
  // "1 << hh" yields 4 because hh = 2.5 becomes the shift count 2. "a[2, 1][1]" takes bit 1 of 90
  // (0b1011010), which is 1. Underscores in bit strings are skipped, so "1_0" is 2.
  const std::vector<Case> cases = {
      {"c", 5, -1},          {"c[2]", 1, -1},         {"c[1]", 0, -1},      {"c[{0, 2}]", 3, -1},
      {"c[7]", 0, 41},       {"i", -6, -1},           {"i[1]", 1, -1},      {"f", 1.5, -1},
      {"f[1]", 2.5, -1},     {"f[0:1]", 1.5, -1},     {"f[1][0]", 0, 52},   {"a[1, 2]", 60, -1},
      {"a[2][1]", 90, -1},    {"a[2, 1][1]", 1, -1},   {"a[3, 0]", 0, 41},   {"a[0, 0, 0]", 0, 111},
      {"zz", 3.75, -1},       {"b + 1", 2, -1},        {"\"0110\"", 6, -1},  {"\"123\"", 123, -1},
      {"\"1_0\"", 2, -1},    {"sizeof(q)", 5, -1},    {"sizeof(a)", 3, -1}, {"sizeof(a, 1)", 4, -1},
      {"sizeof(a[0])", 4, -1}, {"sizeof(a, 2)", 0, 41}, {"1 << hh", 4, -1},  {"nothing", 0, 18},
  };
  for (const Case& k : cases) {
    ExpressionRun run = Start(k.text);
    Declared(*run.reader);
    const EvaluationResult<double> result = Float64(run);
    // A negative code means success is expected. Otherwise the exact error code is compared.
    if (k.code < 0) {
      ASSERT_TRUE(result.ok) << k.text << " code " << run.reader->errorCode;
      EXPECT_EQ(result.value, k.value) << k.text;
    } else {
      EXPECT_FALSE(result.ok) << k.text;
      EXPECT_EQ(run.reader->errorCode, k.code) << k.text;
    }
    CheckHandOver(run, result, k.text);
  }
}

TEST_F(VariableOperands, UInt64Reads) {
  struct Case {
    std::string text;
    uint64_t value;
    int32_t code;
  };
  // Conversions to uint64 truncate toward zero: hh 2.5 → 2, and zz uses its real part 3.75 → 3. A
  // negative g of -1.0 gives UINT64_MAX, and i of -6 gives 2^64 − 6. a[-1, -1] counts from the end
  // to flat index 11, giving 110.
  const std::vector<Case> cases = {
      {"c", 5, -1},      {"c[0]", 1, -1},    {"c[{2, 0}]", 3, -1}, {"g", UINT64_MAX, -1},
      {"hh", 2, -1},     {"zz", 3, -1},       {"i", static_cast<uint64_t>(-6), -1},
      {"a[-1, -1]", 110, -1}, {"b", 1, -1},  {"2.9", 2, -1},       {"nothing", 0, 18},
      {"\"0110\"", 6, -1},
  };
  for (const Case& k : cases) {
    ExpressionRun run = Start(k.text);
    Declared(*run.reader);
    const EvaluationResult<uint64_t> result = UInt64(run);
    if (k.code < 0) {
      ASSERT_TRUE(result.ok) << k.text << " code " << run.reader->errorCode;
      EXPECT_EQ(result.value, k.value) << k.text;
    } else {
      EXPECT_FALSE(result.ok) << k.text;
      EXPECT_EQ(run.reader->errorCode, k.code) << k.text;
    }
    CheckHandOver(run, result, k.text);
  }
}

// Shadowing rule: a name in the gate-parameter list takes precedence over a global variable of the
// same name.
TEST(OpenQASMExpressions, GateParametersWinOverVariables) {
  ExpressionRun run = Start("theta * 2");
  Declare(*run.reader, 0, QASMDataType::Float64, "theta").Storage().SetFloat64(0, 1.0);
  QASMVariable parameter;
  parameter.Initialize(QASMDataType::Float64, "theta", false, {1}, 64);
  parameter.Storage().SetFloat64(0, 0.25);
  // Passing the parameter 0.25 gives 0.25·2 = 0.5. A result of 2.0 would mean the global theta
  // (1.0) had been read instead.
  const EvaluationResult<double> result = EvaluateFloat64Expression(*run.reader, nullptr, run.token, {&parameter});
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.value, 0.5);
}

// Each recursive form evaluates at depth 256 (the entry is level 1) and fails
// with E19 beyond it.
TEST(OpenQASMExpressions, NestingIsBounded) {
  // Builds n copies of open, then core, then n copies of close. For example, n = 2 with "(", "1",
  // ")" gives "((1))".
  const auto nested = [](int n, const std::string& open, const std::string& core, const std::string& close) {
    std::string text;
    for (int i = 0; i < n; ++i) text += open;
    text += core;
    for (int i = 0; i < n; ++i) text += close;
    return text;
  };
  struct Form {
    std::string open, core, close;
  };
  // The four recursive forms are parentheses, unary minus, logical not, and right-nested power "2
  // ** 2 ** … 1".
  const std::vector<Form> forms = {{"(", "1", ")"}, {"- ", "1", ""}, {"! ", "0", ""}, {"2 ** ", "1", ""}};
  for (const Form& form : forms) {
    for (const bool unsignedEvaluator : {false, true}) {
      // With the entry counted as level 1, 255 wrappers reach exactly level 256, which must
      // succeed. 256 wrappers go one level past and must fail.
      for (const int n : {255, 256}) {
        ExpressionRun run = Start(nested(n, form.open, form.core, form.close));
        const bool ok = unsignedEvaluator ? UInt64(run).ok : Float64(run).ok;
        // The unsigned evaluator handles a run of minus signs in a loop rather than by recursion,
        // so both counts succeed there.
        const bool countsDepth = !(unsignedEvaluator && form.open == "- ");  // unsigned signs are a loop
        EXPECT_EQ(ok, n == 255 || !countsDepth) << form.open << " " << n;
        if (!ok) {
          EXPECT_EQ(run.reader->errorCode, 19);
        }
        // The depth counter must unwind to zero on success and on failure, or later evaluations on
        // the same reader would start too deep.
        EXPECT_EQ(run.reader->nesting_depth, 0u);
      }
    }
  }
  // 100000 parentheses must fail with the depth error instead of exhausting the call stack.
  ExpressionRun deep = Start(nested(100000, "(", "1", ")"));
  EXPECT_FALSE(Float64(deep).ok);
  EXPECT_EQ(deep.reader->errorCode, 19);
}

// ---- Index operands.

IndexOperand Operand(const std::string& text, int64_t size, int32_t* code = nullptr) {
  // Appends ';' as a terminator and loads the first token. ParseIndexOperand then advances the
  // token it receives by reference.
  auto reader = ReaderOver(text + ";");
  reader->NextToken();
  QASMToken token = reader->currentToken;
  IndexOperand result = reader->ParseIndexOperand(nullptr, token, size);
  if (result.ok) {
    // On success the caller's token must be left on the closing bracket.
    EXPECT_EQ(token.kind, TokenRightBracket) << text;
  }
  // The error code is reported through the optional out-parameter so the result can still be
  // returned by value.
  if (code != nullptr) *code = reader->errorCode;
  return result;
}

TEST(OpenQASMIndexOperands, OneDimensionalOperands) {
  struct Case {
    std::string text;
    int64_t size;
    std::vector<int64_t> indices;
    int32_t code;  // 0: ok
  };
  // Ranges include their end: "[0:9]" with size 5 clips to 0..4, "[4:1]" is empty, and "[-5]" maps
  // to 0. Set entries such as {7, -1} are returned as written, without bounds checks or
  // normalisation. A size of 0 lets "[2:5]" list 2..5, but "[:2]" fails.
  const std::vector<Case> cases = {
      {"[7]", 5, {}, 41},          {"[-1]", 5, {4}, 0},          {"[-9]", 5, {}, 41},
      {"[-5]", 5, {0}, 0},         {"[4:1]", 5, {}, 0},          {"[4:-1:1]", 5, {4, 3, 2, 1}, 0},
      {"[0:0:3]", 5, {0, 1, 2, 3}, 0}, {"[3:-1:-10]", 4, {3, 2, 1, 0}, 0}, {"[0:9]", 5, {0, 1, 2, 3, 4}, 0},
      {"[{3, 1, 3}]", 5, {3, 1, 3}, 0}, {"[{1 2}]", 5, {1, 2}, 0}, {"[{7, -1}]", 5, {7, -1}, 0},
      {"[:2]", 5, {0, 1, 2}, 0},   {"[1:]", 5, {1, 2, 3, 4}, 0}, {"[:]", 3, {0, 1, 2}, 0},
      {"[:2]", 0, {}, -1},          {"[2:5]", 0, {2, 3, 4, 5}, 0},
      {"[-3:3]", 0, {1, 2, 3}, 0}, {"[0:1000000000000]", 0, {}, 23}, {"[0:9000000000000000000:9000000000000000000]", 0, {0, 9000000000000000000}, 0},
      {"[0:2:9223372036854775807]", 0, {}, 23},
      {"[0 / 0]", 5, {}, 21},      {"[1 / 0:2]", 0, {}, 21},     {"2]", 5, {}, 10},
      {"[1 2]", 5, {}, 11},        {"[{1, 2]", 5, {}, 51},       {"[9223372036854775807]", 0, {}, 23},
  };
  for (const Case& k : cases) {
    int32_t code = 0;
    const IndexOperand result = Operand(k.text, k.size, &code);
    if (k.code == 0) {
      EXPECT_TRUE(result.ok) << k.text << " code " << code;
      EXPECT_EQ(result.indices, k.indices) << k.text;
    } else {
      EXPECT_FALSE(result.ok) << k.text;
      // A negative expected code means only failure is required, without comparing the code.
      if (k.code > 0) {
        EXPECT_EQ(code, k.code) << k.text;
      }
    }
  }
}

// Holds the outcome of ResolveIndexList: flat row-major indices, the slice shape, the error code
// if parsing threw, and ok.
struct ListResult {
  std::vector<int64_t> flat;
  std::vector<int64_t> shape;
  int32_t code = 0;
  bool ok = false;
};

// ResolveIndexList reports failure by throwing std::runtime_error, unlike ParseIndexOperand, which
// returns an ok flag. The reader's errorCode is captured in the catch block.
ListResult ResolveList(const std::string& text, const std::vector<int64_t>& dimensions) {
  auto reader = ReaderOver(text + ";");
  reader->NextToken();
  ListResult out;
  try {
    out.flat = reader->ResolveIndexList(nullptr, dimensions);
    out.shape = reader->sliceShape;
    // ok also requires the parser to stop on the closing bracket, so input that ends early does
    // not count as success.
    out.ok = reader->currentToken.kind == TokenRightBracket;
  } catch (const std::runtime_error&) {
    out.code = reader->errorCode;
  }
  return out;
}

TEST(OpenQASMIndexOperands, ArrayIndexLists) {
  struct Case {
    std::string text;
    std::vector<int64_t> dimensions, flat, shape;
    int32_t code;
  };
  // With dimensions {3, 4}, "[1]" selects row 1, giving flat 4..7 and shape {4}. "[0:1, 0:2:3]"
  // takes rows 0–1 and columns 0 and 2, giving 0, 2, 4, 6 and shape {2, 2}. The middle field of a
  // two-colon form is the step: "[::-1]" ends at -1 → 3, giving 0..3, while "[:-1:]" steps
  // backwards from 3 to 0.
  const std::vector<Case> cases = {
      {"[1]", {3, 4}, {4, 5, 6, 7}, {4}, 0},       {"[1, 2]", {3, 4}, {6}, {}, 0},
      {"[0:1, 0:2:3]", {3, 4}, {0, 2, 4, 6}, {2, 2}, 0}, {"[-1, -1]", {3, 4}, {11}, {}, 0},
      {"[3, 0]", {3, 4}, {}, {}, 41},              {"[0, 0, 0]", {3, 4}, {}, {}, 111},
      {"[0:0:2]", {3, 4}, {}, {}, 21},             {"[2:-1:0]", {4}, {2, 1, 0}, {3}, 0},
      {"[3:-1:0]", {4}, {3, 2, 1, 0}, {4}, 0},     {"[:2]", {4}, {0, 1, 2}, {3}, 0},
      {"[2:]", {4}, {2, 3}, {2}, 0},               {"[::-1]", {4}, {0, 1, 2, 3}, {4}, 0}, {":-1:]", {4}, {}, {}, 10}, {"[:-1:]", {4}, {3, 2, 1, 0}, {4}, 0},
      {"[1::]", {4}, {1, 2, 3}, {3}, 0},           {"[:]", {2, 2}, {0, 1, 2, 3}, {2, 2}, 0},
      {"[0 / 0]", {4}, {}, {}, 21},                {"[1 2]", {4}, {}, {}, 11},
      {"1]", {4}, {}, {}, 10},
  };
  for (const Case& k : cases) {
    const ListResult result = ResolveList(k.text, k.dimensions);
    if (k.code == 0) {
      EXPECT_TRUE(result.ok) << k.text << " code " << result.code;
      EXPECT_EQ(result.flat, k.flat) << k.text;
      EXPECT_EQ(result.shape, k.shape) << k.text;
    } else {
      EXPECT_FALSE(result.ok) << k.text;
      EXPECT_EQ(result.code, k.code) << k.text;
    }
  }
}

// Random selections compared with numpy's (tests/data/openqasm3/make_index_cases.py).
TEST(OpenQASMIndexOperands, RandomListsMatchNumpy) {
  std::ifstream file(std::string(ZENTRIX_TEST_DATA_DIR) + "/openqasm3/index_cases.txt");
  ASSERT_TRUE(file.is_open());
  // Splits whitespace-separated integers, for example "3 4" → {3, 4}. An empty field gives an
  // empty vector.
  const auto numbers = [](const std::string& text) {
    std::vector<int64_t> values;
    std::istringstream in(text);
    for (int64_t v; in >> v;) values.push_back(v);
    return values;
  };
  std::string line;
  int rows = 0;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream in(line);
    // Fields are dimensions|selection|flat indices|shape.
    for (std::string field; std::getline(in, field, '|');) fields.push_back(field);
    if (fields.size() == 3) fields.emplace_back();  // a selection of single indices has no shape
    ASSERT_EQ(fields.size(), 4u) << line;
    // The dimensions field supplies the array shape that the selection text is resolved against.
    const ListResult result = ResolveList(fields[1], numbers(fields[0]));
    ASSERT_TRUE(result.ok) << line << " code " << result.code;
    EXPECT_EQ(result.flat, numbers(fields[2])) << line;
    EXPECT_EQ(result.shape, numbers(fields[3])) << line;
    ++rows;
  }
  EXPECT_GE(rows, 100);
}

// ---- Typed declarations.

TEST(OpenQASMDeclarations, ScalarVariablesFromInitialValues) {
  struct Case {
    QASMDataType type;
    std::string text;
    std::vector<int64_t> dimensions;
    bool made;
  };
  {
    // Integer initialisation truncates, so 7 / 2 stores 3. Afterwards the reader stands just
    // before the terminating semicolon.
    auto reader = ReaderOver("7 / 2;");
    reader->NextToken();
    QASMToken token = reader->currentToken;
    auto v = reader->DeclareScalarVariable(nullptr, token, QASMDataType::Int, "x", false, {1}, 32);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Storage().GetInt64(0), 3);
    EXPECT_EQ(reader->ReadToken().kind, TokenSemicolon);
  }
  // Declares x with width 8 from the text, reporting the reader's error code through the optional
  // out-parameter.
  const auto declare = [](const std::string& text, QASMDataType type, std::vector<int64_t> dimensions,
                          int32_t* code = nullptr) {
    auto reader = ReaderOver(text);
    reader->NextToken();
    QASMToken token = reader->currentToken;
    auto v = reader->DeclareScalarVariable(nullptr, token, type, "x", false, dimensions, 8);
    if (code != nullptr) *code = reader->errorCode;
    return v;
  };
  EXPECT_EQ(declare("300;", QASMDataType::UInt, {1})->Storage().GetUInt64(0), 300u);
  // Any nonzero value, including 0.5, makes a bool true.
  EXPECT_EQ(declare("0.5;", QASMDataType::Bool, {1})->Storage().GetBool(0), 1);
  EXPECT_EQ(declare("0;", QASMDataType::Bool, {1})->Storage().GetBool(0), 0);
  // -π/2 equals 3π/2, which is three quarters of a turn, so the 64-bit angle fraction is 3·2^62.
  const AngleValue angle = declare("-pi / 2;", QASMDataType::Angle, {1})->Storage().GetAngle(0);
  EXPECT_EQ(angle.fraction, uint64_t{3} << 62);
  EXPECT_EQ(angle.size, 64u);
  auto list = declare("{1, {2}}, 3;", QASMDataType::Float64, {3});
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Storage().GetFloat64(2), 3.0);
  // Two values cannot fill three elements, so no variable is returned.
  EXPECT_EQ(declare("{1, 2};", QASMDataType::Float64, {3}), nullptr);
  // An empty initializer with a zero-length dimension gives a variable with no elements.
  EXPECT_EQ(declare(";", QASMDataType::Float64, {0})->elementCount, 0u);
  int32_t code = 0;
  // 8192 × 4096 = 33,554,432 elements is refused.
  EXPECT_EQ(declare("1;", QASMDataType::Int, {1 << 13, 1 << 12}, &code), nullptr);
  EXPECT_EQ(code, 23);
  EXPECT_EQ(declare("nothing;", QASMDataType::Int, {1}, &code), nullptr);
  EXPECT_EQ(code, 18);
}

TEST(OpenQASMDeclarations, WidthsAndDimensions) {
  struct Width {
    std::string text;
    uint64_t width;
    bool ok;
    int32_t code;
  };
  // The width expression is evaluated, so "[2 + 1]" gives 3. Non-integer, negative and failing
  // widths are all refused with the same code.
  const std::vector<Width> widths = {
      {"[3.9]", 0, false, 12}, {"[2 + 1]", 3, true, 0}, {"[-1]", 0, false, 12}, {"3]", 0, false, 10}, {"[8;", 0, false, 11},
      {"[1 / 0]", 0, false, 12},
  };
  for (const Width& k : widths) {
    auto reader = ReaderOver(k.text);
    reader->NextToken();
    QASMToken token = reader->currentToken;
    // Starts at the '[' token. On success the caller's token is left on ']'.
    const WidthDesignator w = reader->ParseWidthDesignator(nullptr, token);
    EXPECT_EQ(w.ok, k.ok) << k.text;
    EXPECT_EQ(w.width, k.width) << k.text;
    EXPECT_EQ(reader->errorCode, k.code) << k.text;
    if (k.ok) {
      EXPECT_EQ(token.kind, TokenRightBracket);
    }
  }
  struct Dims {
    std::string text;
    std::vector<int64_t> dimensions;
    bool ok;
    int32_t code;
  };
  // Builds 66 comma-separated dimensions, which must be refused.
  std::string many;
  for (int i = 0; i < 65; ++i) many += "1, ";
  many += "1]";
  const std::vector<Dims> dims = {
      {"2, 3]", {2, 3}, true, 0}, {"2;", {2}, false, 43}, {"-1]", {}, false, 12}, {many, {}, false, 23},
  };
  // These texts start after the opening bracket. ParseArrayDimensions reads comma-separated sizes
  // up to ']', and a ';' in place of ']' fails.
  for (const Dims& k : dims) {
    auto reader = ReaderOver(k.text);
    reader->NextToken();
    QASMToken token = reader->currentToken;
    std::vector<int64_t> out;
    EXPECT_EQ(reader->ParseArrayDimensions(nullptr, token, out), k.ok) << k.text;
    if (k.ok) {
      EXPECT_EQ(out, k.dimensions);
    }
    // Only the first 20 characters are printed, so the 66-dimension text does not flood the
    // failure message.
    EXPECT_EQ(reader->errorCode, k.code) << k.text.substr(0, 20);
  }
}

// ---- Measurement inside expressions.

using openqasm_test::RecordingRunner;

// Builds a 3-qubit register q, a 1-bit classical register c and a circuit over them. The reader's
// c variable is bound to that classical register, and a RecordingRunner records each backend run.
class MeasurementInExpressions : public ::testing::Test {
 protected:
  // Must run after Start, because it registers q and c on the run's reader.
  void Prepare(ExpressionRun& run) {
    q_ = std::make_shared<QuantumRegister>(3, "q");
    c_ = std::make_shared<ClassicalRegister>(1, "c");
    circuit_ = std::make_unique<QuantumCircuit>(std::vector<QuantumRegisterPtr>{q_}, std::vector<AncillaRegisterPtr>{},
                                               std::vector<ClassicalRegisterPtr>{c_}, "t", 0.0);
    run.reader->scopes[0].qubitRegisters.Add({"q", 3, q_, false, {}});
    Declare(*run.reader, 0, QASMDataType::Bit, "c", {1}, 1).classicalRegister = c_;
    runner_ = std::make_shared<RecordingRunner>();
  }
  QuantumRegisterPtr q_;
  ClassicalRegisterPtr c_;
  std::unique_ptr<QuantumCircuit> circuit_;
  std::shared_ptr<RecordingRunner> runner_;
};

TEST_F(MeasurementInExpressions, TemporaryWeightsAndOneRunPerMeasure) {
  ExpressionRun run = Start("measure q[{2, 0}] + 10 * measure q[1]");
  Prepare(run);
  run.reader->runBackend = runner_;
  // Clbit 0 is c; the first temporary gets clbits 1..2, the second clbit 3.
  runner_->ones = "0101";
  const EvaluationResult<double> result = Float64(run, circuit_.get());
  ASSERT_TRUE(result.ok) << run.reader->errorCode;
  // q[2] -> temporary bit 0 (clbit 1: 1), q[0] -> bit 1 (clbit 2: 0); q[1] -> clbit 3: 1.
  EXPECT_EQ(result.value, 1.0 + 10.0 * 1.0);
  ASSERT_EQ(runner_->runs.size(), 2u);
  // Each measure triggers its own backend run, recorded in evaluation order.
  EXPECT_EQ(runner_->runs[0], (std::pair<uint64_t, uint64_t>{0, 2}));
  EXPECT_EQ(runner_->runs[1], (std::pair<uint64_t, uint64_t>{2, 3}));
  // Globals are c plus one temporary variable per measure, at positions 1 and 2.
  const auto& globals = run.reader->scopes[0].variables;
  ASSERT_EQ(globals.size(), 3u);
  for (size_t i = 1; i < 3; ++i) {
    const std::string& name = globals[i]->name;
    // A temporary is named "meas_" plus a 6-character random suffix, 5 + 6 = 11 characters, and a
    // classical register of the same name is added to the circuit.
    ASSERT_EQ(name.size(), 11u);
    EXPECT_EQ(name.substr(0, 5), "meas_");
    EXPECT_EQ(name.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz", 5), std::string::npos);
    EXPECT_NE(circuit_->FindClassicalRegister(name), nullptr);
  }
  EXPECT_NE(globals[1]->name, globals[2]->name);
  // Once the runs have produced their outcomes, no clbit is left pending.
  EXPECT_TRUE(run.reader->pendingMeasuredClbits.empty());
  CheckHandOver(run, result, "measure");
}

TEST_F(MeasurementInExpressions, PendingBitsRunTheCircuitOnceAndOnlyWhenListed) {
  ExpressionRun run = Start("c + c");
  Prepare(run);
  run.reader->runBackend = runner_;
  runner_->ones = "1";
  ASSERT_TRUE(Float64(run, circuit_.get()).ok);
  // Reading c twice with no pending clbit must not run the backend.
  EXPECT_TRUE(runner_->runs.empty()) << "no bit of c awaits an outcome";
  ExpressionRun again = Start("c + c");
  // Moving the reader keeps the declarations, registers and runner from the first run while new
  // source text is loaded.
  again.reader = std::move(run.reader);
  again.reader->StartSource(std::make_unique<QASMSourceReader>());
  auto source = std::make_unique<QASMSourceReader>();
  source->SetText("c + c;");
  again.reader->StartSource(std::move(source));
  again.reader->NextToken();
  again.token = again.reader->currentToken;
  // Marking clbit 0 as pending forces exactly one run, even though c is read twice. The outcome
  // "1" gives 1 + 1 = 2.
  again.reader->pendingMeasuredClbits = {0};
  const EvaluationResult<double> result = Float64(again, circuit_.get());
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.value, 2.0);
  EXPECT_EQ(runner_->runs.size(), 1u);
}

TEST_F(MeasurementInExpressions, OutsideABackendRunFailsAfterAddingTheMeasurements) {
  // With no runBackend set, the measurement is still added before evaluation fails: one temporary
  // variable, three new clbits (1 + 3 = 4) and three pending clbits.
  ExpressionRun run = Start("measure q");
  Prepare(run);
  const EvaluationResult<double> result = Float64(run, circuit_.get());
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(run.reader->errorCode, 83);
  EXPECT_EQ(run.reader->scopes[0].variables.size(), 2u);
  EXPECT_EQ(circuit_->num_clbits, 4u);
  EXPECT_EQ(run.reader->pendingMeasuredClbits.size(), 3u);
  CheckHandOver(run, result, "measure q");
  // Measuring a classical variable instead of qubits is refused with its own code.
  ExpressionRun classical = Start("measure c");
  Prepare(classical);
  EXPECT_FALSE(Float64(classical, circuit_.get()).ok);
  EXPECT_EQ(classical.reader->errorCode, 29);
}

TEST(OpenQASMExpressions, RandomNamesUseTheAlphabet) {
  const std::string a = MakeRandomName();
  // MakeRandomName returns 6 characters from the digits and lowercase letters. Two calls are
  // expected to differ.
  EXPECT_EQ(a.size(), 6u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos);
  EXPECT_NE(a, MakeRandomName());
}

}  // namespace
}  // namespace zentrix

namespace zentrix {
namespace {

// ParseArrayInitializer returns the nested shape and appends values in row-major order. A trailing
// comma, empty braces and newlines are accepted, while ragged or mixed nesting, missing commas and
// unknown names throw std::runtime_error.
TEST(OpenQASMInitializerLists, ShapesValuesAndRefusals) {
  struct Case {
    std::string text;
    std::vector<int64_t> shape;
    std::vector<double> values;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"{{1, 2}, {3, 4}, {5, 6}}", {3, 2}, {1, 2, 3, 4, 5, 6}, true},
      {"{1, 2, 3,}", {3}, {1, 2, 3}, true},
      {"{}", {0}, {}, true},
      {"{{}, {}}", {2, 0}, {}, true},
      {"{\n1 +\n 1, 2 }", {2}, {2, 2}, true},
      {"{1, {2}}", {}, {}, false},
      {"{{1, 2}, {3}}", {}, {}, false},
      {"{1 2}", {}, {}, false},
      {"{1, nothing}", {}, {}, false},
      {"1, 2}", {}, {}, false},
  };
  for (const Case& k : cases) {
    auto reader = ReaderOver(k.text + ";");
    reader->NextToken();
    std::vector<double> values;
    try {
      const std::vector<int64_t> shape = reader->ParseArrayInitializer(nullptr, values);
      EXPECT_TRUE(k.ok) << k.text;
      EXPECT_EQ(shape, k.shape) << k.text;
      EXPECT_EQ(values, k.values) << k.text;
      EXPECT_EQ(reader->currentToken.kind, TokenSemicolon) << k.text;
    } catch (const std::runtime_error&) {
      EXPECT_FALSE(k.ok) << k.text;
    }
    // Nesting depth must unwind to zero whether parsing succeeds or throws.
    EXPECT_EQ(reader->nesting_depth, 0u);
  }
  // Lists and the innermost element's evaluation share the 256 levels; deeper
  // lists (10^5 here) fail instead of exhausting the stack.
  for (const size_t depth : {size_t{255}, size_t{256}, size_t{100000}}) {
    auto reader = ReaderOver(std::string(depth, '{') + "1" + std::string(depth, '}') + ";");
    reader->NextToken();
    std::vector<double> values;
    bool ok = true;
    try {
      reader->ParseArrayInitializer(nullptr, values);
    } catch (const std::runtime_error&) {
      ok = false;
    }
    EXPECT_EQ(ok, depth == 255) << depth;
  }
}

}  // namespace
}  // namespace zentrix

namespace zentrix {
namespace {

// Random expressions from the level grammar over random variables: every
// evaluation ends, and a failure leaves ok false and the caller's token alone.
TEST(OpenQASMExpressions, RandomExpressionsNeverCrash) {
  // A fixed seed makes every generated expression reproducible when a case fails.
  std::mt19937 random(20261214);
  const std::vector<std::string> operators = {"||", "&&", "|", "^", "&", "==", "!=", "<", "<=", ">", ">=", "<<",
                                              ">>", "+", "-", "*", "/", "%", "**", "++"};
  const std::vector<std::string> prefixes = {"-", "+", "!", "~", ""};
  // The operands include stray brackets, unknown names, division by zero and out-of-range indices,
  // so error paths are exercised as often as valid ones.
  const std::vector<std::string> operands = {"1", "0", "2.5", "pi", "true", "c", "c[1]", "c[{0, 3}]", "i",
                                             "i[2]", "f", "f[1:2]", "a[1, 2]", "a[1]", "a[0, 0][3]", "ii",
                                             "\"0110\"", "int[8](3)", "sizeof(a, 1)", "(", ")", "[", "]",
                                             "measure q", "nothing", "1 / 0", "f[9]", "a[-1, 7]"};
  const auto pick = [&](const std::vector<std::string>& list) { return list[random() % list.size()]; };
  for (int n = 0; n < 3000; ++n) {
    std::string text;
    const int terms = 1 + static_cast<int>(random() % 6);
    for (int t = 0; t < terms; ++t) {
      if (t > 0) text.append(" ").append(pick(operators)).append(" ");
      text.append(pick(prefixes)).append(pick(operands));
      // About one term in five wraps the whole text built so far in parentheses, which produces
      // nesting.
      if (random() % 5 == 0) {
        text.insert(text.begin(), '(');
        text.push_back(')');
      }
    }
    ExpressionRun run = Start(text);
    OpenQASM& reader = *run.reader;
    // Declared after Start so the variables land in this run's reader.
    QASMVariable& c = Declare(reader, 0, QASMDataType::Bit, "c", {4}, 4);
    c.Storage().SetBit(1, 1);
    Declare(reader, 0, QASMDataType::Int, "i", {1}, 8).Storage().SetInt64(0, -3);
    Declare(reader, 0, QASMDataType::Float64, "f", {3}).Storage().SetFloat64(2, 0.5);
    Declare(reader, 0, QASMDataType::UInt, "a", {2, 3}, 16).Storage().SetUInt64(5, 9);
    reader.scopes[0].qubitRegisters.Add({"q", 2, nullptr, false, {}});
    // Even iterations use the float64 evaluator and odd ones the unsigned evaluator.
    if (n % 2 == 0) {
      const EvaluationResult<double> result = Float64(run);
      CheckHandOver(run, result, text);
    } else {
      const EvaluationResult<uint64_t> result = UInt64(run);
      CheckHandOver(run, result, text);
    }
    EXPECT_EQ(reader.nesting_depth, 0u) << text;
  }
}

}  // namespace
}  // namespace zentrix
