// The angle and bool evaluators against the fractions of
// tests/data/openqasm3/make_expression_values_iii.py.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "openqasm_test_support.hpp"
#include "qasm/openqasm_evaluation.hpp"

namespace zentrix {
namespace {

using openqasm_test::CheckHandOver;
using openqasm_test::Declare;
using openqasm_test::ExpressionRun;
using openqasm_test::Start;

// The variables the reference script's expressions name.
void DeclareFixture(OpenQASM& reader) {
  Declare(reader, 0, QASMDataType::Int, "i", {1}, 8).Storage().SetInt64(0, 6);
  Declare(reader, 0, QASMDataType::Float64, "fr").Storage().SetFloat64(0, 6.0);
  Declare(reader, 0, QASMDataType::Float32, "f", {1}, 32).Storage().SetFloat32(0, 0.1f);
  QASMVariable& c = Declare(reader, 0, QASMDataType::Bit, "c", {4}, 4);
  for (const uint64_t e : {1, 2}) c.Storage().SetBit(e, 1);
  Declare(reader, 0, QASMDataType::Bit, "zb", {2}, 2);
  AngleValue half;
  half.fraction = uint64_t{1} << 63;
  Declare(reader, 0, QASMDataType::Angle, "ah").Storage().SetAngle(0, half);
  AngleValue quarter;
  quarter.fraction = 64;
  quarter.size = 8;
  Declare(reader, 0, QASMDataType::Angle, "aq", {1}, 8).Storage().SetAngle(0, quarter);
  Declare(reader, 0, QASMDataType::Bool, "b", {2}, 1).Storage().SetBool(1, true);
  Declare(reader, 0, QASMDataType::Complex128, "w").Storage().SetComplex128(0, 1.0, 2.0);
  Declare(reader, 0, QASMDataType::UInt, "uv", {1}, 16).Storage().SetUInt64(0, 300);
  Declare(reader, 0, QASMDataType::UInt, "a", {2, 3}, 16);
  QASMVariable& cb = Declare(reader, 0, QASMDataType::Bit, "cb", {3}, 3);
  for (const uint64_t e : {0, 1}) cb.Storage().SetBit(e, 1);
  QASMVariable& ba = Declare(reader, 0, QASMDataType::Bool, "ba", {4}, 1);
  QASMVariable& bf = Declare(reader, 0, QASMDataType::Bool, "bf", {4}, 1);
  for (const uint64_t e : {0, 1, 2, 3}) {
    ba.Storage().SetBool(e, true);
    bf.Storage().SetBool(e, e != 2);
  }
  Declare(reader, 0, QASMDataType::Int, "nb", {1}, 16).Storage().SetInt64(0, 256);
  Declare(reader, 0, QASMDataType::Float64, "nz").Storage().SetFloat64(0, -0.0);
  Declare(reader, 0, QASMDataType::Complex128, "ci").Storage().SetComplex128(0, 0.0, 1.0);
  Declare(reader, 0, QASMDataType::Angle, "az");
  Declare(reader, 0, QASMDataType::Float64, "fa", {2}).Storage().SetFloat64(1, 5.0);
  reader.scopes[0].qubitRegisters.push_back({"q", 5, nullptr, false, {}});
}

struct Row {
  std::string evaluator, text, expected;
};

std::vector<Row> ReferenceRows() {
  std::ifstream file(std::string(ZENTRIX_TEST_DATA_DIR) + "/openqasm3/expression_values_iii.txt");
  EXPECT_TRUE(file.is_open());
  std::vector<Row> rows;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    const size_t a = line.find('|');
    const size_t b = line.rfind('|');
    rows.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
  }
  return rows;
}

// A row evaluated by entry: a failure row gives its code and the token the
// reader stands on (which shows whether a right operand was read).
template <typename T, typename Check>
void RunRow(const Row& row, EvaluationResult<T> (*entry)(OpenQASM&, QuantumCircuit*, QASMToken&, const GateParameters&),
            Check check) {
  ExpressionRun run = Start(row.text);
  DeclareFixture(*run.reader);
  const EvaluationResult<T> result = entry(*run.reader, nullptr, run.token, {});
  if (row.expected[0] == '!') {
    EXPECT_FALSE(result.ok) << row.text;
    const size_t at = row.expected.find('@');
    EXPECT_EQ(run.reader->errorCode, std::stoi(row.expected.substr(1, at - 1))) << row.text;
    EXPECT_EQ(run.reader->currentToken.text, row.expected.substr(at + 1)) << row.text;
  } else {
    ASSERT_TRUE(result.ok) << row.text << " code " << run.reader->errorCode;
    check(result.value);
  }
  CheckHandOver(run, result, row.text);
  EXPECT_EQ(run.reader->nestingDepth, 0u) << row.text;
}

TEST(OpenQASMEvaluatorsIII, RowsMatchTheReferenceTable) {
  std::map<std::string, int> counts;
  for (const Row& row : ReferenceRows()) {
    ++counts[row.evaluator];
    if (row.evaluator == "angle") {
      RunRow<AngleValue>(row, EvaluateAngleExpression, [&](const AngleValue& value) {
        const size_t comma = row.expected.find(',');
        EXPECT_EQ(value.fraction, std::stoull(row.expected.substr(0, comma))) << row.text;
        const uint64_t size = comma == std::string::npos ? 64 : std::stoull(row.expected.substr(comma + 1));
        EXPECT_EQ(value.size, size) << row.text;
      });
    } else if (row.evaluator == "bool") {
      RunRow<bool>(row, EvaluateBoolExpression,
                   [&](bool value) { EXPECT_EQ(value, row.expected == "1") << row.text; });
    }
  }
  EXPECT_GT(counts["angle"], 100);
  EXPECT_GT(counts["bool"], 60);
}

// Nothing is short-circuited: the right operand of a decided or refused
// operator is evaluated (the measurement fails here without a circuit).
TEST(OpenQASMEvaluatorsIII, RightOperandsAreEvaluated) {
  for (const std::string text : {"0 && measure q", "1 || measure q", "1 & measure q", "1 | measure q"}) {
    ExpressionRun run = Start(text);
    DeclareFixture(*run.reader);
    EXPECT_FALSE(EvaluateAngleExpression(*run.reader, nullptr, run.token, {}).ok) << text;
    EXPECT_EQ(run.reader->errorCode, 29) << text;
  }
  for (const std::string text : {"false && measure q", "true || measure q", "true < measure q", "true ** measure q"}) {
    ExpressionRun run = Start(text);
    DeclareFixture(*run.reader);
    EXPECT_FALSE(EvaluateBoolExpression(*run.reader, nullptr, run.token, {}).ok) << text;
    EXPECT_EQ(run.reader->errorCode, 29) << text;
  }
}

TEST(OpenQASMEvaluatorsIII, RandomExpressionsNeverCrash) {
  const std::vector<std::string> pieces = {"pi", "tau", "1", "0", "i", "fr", "c", "aq", "ah[{1}]", "b[1]", "+",
                                           "-",  "*",   "/", "%", "**", "<<", ">>", "&&", "||", "==", "<",
                                           "!",  "~",   "(", ")", "&", "|", "^", "++", "sin(", "rotl(1,",
                                           ",",  "sizeof(a", "mod(", "1e400", "\"11\"", "true", "false", "cb[{0,1}]", "ba", "bf[2]", "nb[{8}]"};
  std::mt19937 random(32);
  for (int trial = 0; trial < 1500; ++trial) {
    std::string text;
    const int length = 1 + static_cast<int>(random() % 9);
    for (int k = 0; k < length; ++k) text += pieces[random() % pieces.size()] + " ";
    ExpressionRun run = Start(text);
    DeclareFixture(*run.reader);
    const bool angle = trial % 2 == 0;
    const bool ok = angle ? EvaluateAngleExpression(*run.reader, nullptr, run.token, {}).ok
                          : EvaluateBoolExpression(*run.reader, nullptr, run.token, {}).ok;
    EXPECT_EQ(run.reader->nestingDepth, 0u) << text;
    if (!ok) {
      EXPECT_EQ(run.token.text, run.first.text) << text;
    }
  }
}

}  // namespace
}  // namespace zentrix
