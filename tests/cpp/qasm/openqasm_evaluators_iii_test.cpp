// The angle and bool evaluators against the fractions of
// tests/data/openqasm3/make_expression_values_iii.py.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "openqasm_test_support.hpp"
#include "qasm/openqasm_evaluation.hpp"

namespace zentrix {
namespace evaluators_iii {

using openqasm_test::CheckHandOver;
using openqasm_test::CheckReferenceRow;
using openqasm_test::Declare;
using openqasm_test::ExpressionRun;
using openqasm_test::Start;

// The variables the reference script's expressions name.
void DeclareFixture(OpenQASM& reader) {
  // All fixture variables go into level 0, and the reference rows' expected values depend on them.
  Declare(reader, 0, QASMDataType::Int, "i", {1}, 8).Storage().SetInt64(0, 6);
  Declare(reader, 0, QASMDataType::Float64, "fr").Storage().SetFloat64(0, 6.0);
  Declare(reader, 0, QASMDataType::Float32, "f", {1}, 32).Storage().SetFloat32(0, 0.1f);
  QASMVariable& c = Declare(reader, 0, QASMDataType::Bit, "c", {4}, 4);
  // Bits 1 and 2 of c are set, which reads as "0110" from element 3 down.
  for (const uint64_t e : {1, 2}) c.Storage().SetBit(e, 1);
  Declare(reader, 0, QASMDataType::Bit, "zb", {2}, 2);
  AngleValue half;
  half.fraction = uint64_t{1} << 63;
  // The angle ah keeps its default size, the size the checks expect when no size is recorded.
  Declare(reader, 0, QASMDataType::Angle, "ah").Storage().SetAngle(0, half);
  AngleValue quarter;
  quarter.fraction = 64;
  quarter.size = 8;
  Declare(reader, 0, QASMDataType::Angle, "aq", {1}, 8).Storage().SetAngle(0, quarter);
  // Only element 1 of b is set to true.
  Declare(reader, 0, QASMDataType::Bool, "b", {2}, 1).Storage().SetBool(1, true);
  Declare(reader, 0, QASMDataType::Complex128, "w").Storage().SetComplex128(0, 1.0, 2.0);
  Declare(reader, 0, QASMDataType::UInt, "uv", {1}, 16).Storage().SetUInt64(0, 300);
  Declare(reader, 0, QASMDataType::UInt, "a", {2, 3}, 16);
  QASMVariable& cb = Declare(reader, 0, QASMDataType::Bit, "cb", {3}, 3);
  for (const uint64_t e : {0, 1}) cb.Storage().SetBit(e, 1);
  QASMVariable& ba = Declare(reader, 0, QASMDataType::Bool, "ba", {4}, 1);
  QASMVariable& bf = Declare(reader, 0, QASMDataType::Bool, "bf", {4}, 1);
  // Every element of ba is true, while bf is true except at element 2.
  for (const uint64_t e : {0, 1, 2, 3}) {
    ba.Storage().SetBool(e, true);
    bf.Storage().SetBool(e, e != 2);
  }
  Declare(reader, 0, QASMDataType::Int, "nb", {1}, 16).Storage().SetInt64(0, 256);
  // The variable nz holds negative zero, so the sign of a zero can reach the results.
  Declare(reader, 0, QASMDataType::Float64, "nz").Storage().SetFloat64(0, -0.0);
  Declare(reader, 0, QASMDataType::Complex128, "ci").Storage().SetComplex128(0, 0.0, 1.0);
  // The angle az is declared without any value being set.
  Declare(reader, 0, QASMDataType::Angle, "az");
  Declare(reader, 0, QASMDataType::Float64, "fa", {2}).Storage().SetFloat64(1, 5.0);
  QASMVariable& ca = Declare(reader, 0, QASMDataType::Complex128, "ca", {3});
  ca.Storage().SetComplex128(0, 1.0, 2.0);
  ca.Storage().SetComplex128(1, 3.0, -4.0);
  ca.Storage().SetComplex128(2, -0.5, 0.0);
  QASMVariable& cc = Declare(reader, 0, QASMDataType::Complex128, "cc", {3});
  cc.Storage().SetComplex128(1, 0.0, 1.0);
  cc.Storage().SetComplex128(2, 2.0, 0.0);
  QASMVariable& cx = Declare(reader, 0, QASMDataType::Complex64, "cf", {2}, 32);
  cx.Storage().SetComplex64(0, 0.5f, -1.25f);
  cx.Storage().SetComplex64(1, 0.1f, 0.0f);
  QASMVariable& m = Declare(reader, 0, QASMDataType::Float64, "m", {2, 3});
  // The array m holds 0, 1.5, 3, 4.5, 6 and 7.5 in storage order.
  for (uint64_t e = 0; e < 6; ++e) m.Storage().SetFloat64(e, 1.5 * static_cast<double>(e));
  QASMVariable& mm = Declare(reader, 0, QASMDataType::Float64, "mm", {1, 3});
  // The array mm holds 7, 8 and 9.
  for (uint64_t e = 0; e < 3; ++e) mm.Storage().SetFloat64(e, 7.0 + static_cast<double>(e));
  QASMVariable& ia = Declare(reader, 0, QASMDataType::Int, "ia", {3}, 32);
  ia.Storage().SetInt64(0, 1);
  ia.Storage().SetInt64(1, -2);
  ia.Storage().SetInt64(2, 3);
  QASMVariable& ub = Declare(reader, 0, QASMDataType::UInt, "ub", {2}, 64);
  // Elements of ub hold 2^63 and 2^64 - 1, the top of the unsigned range.
  ub.Storage().SetUInt64(0, uint64_t{1} << 63);
  ub.Storage().SetUInt64(1, ~uint64_t{0});
  QASMVariable& fb = Declare(reader, 0, QASMDataType::Float32, "fb", {2}, 32);
  fb.Storage().SetFloat32(0, 1.0f);
  fb.Storage().SetFloat32(1, 0.1f);
  Declare(reader, 0, QASMDataType::Bool, "bd", {2}, 1).Storage().SetBool(0, true);
  QASMVariable& an = Declare(reader, 0, QASMDataType::Angle, "an", {2});
  AngleValue angle;
  angle.fraction = uint64_t{1} << 62;
  an.Storage().SetAngle(0, angle);
  angle.fraction = ~uint64_t{0};
  // Element 1 of an has every fraction bit set.
  an.Storage().SetAngle(1, angle);
  QASMVariable& k3 = Declare(reader, 0, QASMDataType::Float64, "k3", {2, 2, 2});
  // The 2 by 2 by 2 array k3 holds 0 to 7 in storage order.
  for (uint64_t e = 0; e < 8; ++e) k3.Storage().SetFloat64(e, static_cast<double>(e));
  QASMVariable& fn = Declare(reader, 0, QASMDataType::Float64, "fn", {2});
  fn.Storage().SetFloat64(0, -3.141592653589793 / 2);
  fn.Storage().SetFloat64(1, 7.0);
  // The register q has no register pointer, so "measure q" fails with code 29.
  reader.scopes[0].qubitRegisters.Add({"q", 5, nullptr, false, {}});
}

using Row = openqasm_test::ReferenceRow;

std::vector<Row> ReferenceRows() { return openqasm_test::ReadReferenceRows("expression_values_iii.txt"); }

// A trailing separator adds no empty field, so "1;2;" splits to {"1", "2"}.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> fields;
  std::istringstream in(text);
  for (std::string field; std::getline(in, field, separator);) fields.push_back(field);
  return fields;
}

// An array row: the elements as texts and the recorded shape.
template <typename T>
void RunArrayRow(const Row& row,
                 EvaluationResult<std::vector<T>> (*entry)(OpenQASM&, QuantumCircuit*, QASMToken&,
                                                           const GateParameters&),
                 bool (*same)(const T&, const std::string&)) {
  // The expected text is either "!code@token" or "e1;e2;...#shape". For example, "!12@)" expects
  // code 12 with the reader on ")", and "1,2;3,-4#2" expects two elements with shape "2".
  ExpressionRun run = Start(row.text);
  DeclareFixture(*run.reader);
  const EvaluationResult<std::vector<T>> result = entry(*run.reader, nullptr, run.token, {});
  if (row.expected[0] == '!') {
    EXPECT_FALSE(result.ok) << row.evaluator << " " << row.text;
    const size_t at = row.expected.find('@');
    // The code is the text from index 1 up to, but not including, the '@'.
    EXPECT_EQ(run.reader->errorCode, std::stoi(row.expected.substr(1, at - 1))) << row.evaluator << " " << row.text;
    EXPECT_EQ(run.reader->currentToken.text, row.expected.substr(at + 1)) << row.evaluator << " " << row.text;
    // A failed evaluation must hand back no elements.
    EXPECT_TRUE(result.value.empty()) << row.text;
  } else {
    ASSERT_TRUE(result.ok) << row.evaluator << " " << row.text << " code " << run.reader->errorCode;
    const size_t hash = row.expected.find('#');
    const std::vector<std::string> want = Split(row.expected.substr(0, hash), ';');
    ASSERT_EQ(result.value.size(), want.size()) << row.evaluator << " " << row.text;
    for (size_t e = 0; e < want.size(); ++e) {
      EXPECT_TRUE(same(result.value[e], want[e])) << row.evaluator << " " << row.text << " element " << e;
    }
    std::string shape;
    // The recorded shape is the reader's sliceShape joined by commas, for example "2,3".
    for (const int64_t d : run.reader->sliceShape) {
      if (!shape.empty()) shape += ',';
      shape += std::to_string(d);
    }
    EXPECT_EQ(shape, row.expected.substr(hash + 1)) << row.evaluator << " " << row.text;
  }
  // The hand-over and the nesting depth are checked on both the success and the failure path.
  CheckHandOver(run, result, row.text);
  EXPECT_EQ(run.reader->nesting_depth, 0u) << row.text;
}

// Exact comparison with the reference's texts (Python repr of doubles).
bool SameComplex(const Complex128& z, const std::string& text) {
  const std::vector<std::string> parts = Split(text, ',');
  return parts.size() == 2 && z == Complex128(std::strtod(parts[0].c_str(), nullptr),
                                              std::strtod(parts[1].c_str(), nullptr));
}

bool SameDouble(const double& x, const std::string& text) { return x == std::strtod(text.c_str(), nullptr); }

// The text is the decimal fraction. An element of an angle array must also have size 64.
bool SameAngle(const AngleValue& angle, const std::string& text) {
  return angle.fraction == std::stoull(text) && angle.size == 64;
}

// A row evaluated by entry: a failure row gives its code and the token the
// reader stands on (which shows whether a right operand was read).
template <typename T, typename Check>
void RunRow(const Row& row, EvaluationResult<T> (*entry)(OpenQASM&, QuantumCircuit*, QASMToken&, const GateParameters&),
            Check check) {
  // Each row gets a fresh reader and fixture.
  ExpressionRun run = Start(row.text);
  DeclareFixture(*run.reader);
  CheckReferenceRow<T>(run, entry, row.expected, row.text, check);
}

TEST(OpenQASMEvaluatorsIII, RowsMatchTheReferenceTable) {
  std::map<std::string, int> counts;
  for (const Row& row : ReferenceRows()) {
    ++counts[row.evaluator];
    if (row.evaluator == "angle") {
      RunRow<AngleValue>(row, EvaluateAngleExpression, [&](const AngleValue& value) {
        // The expected text is "fraction" or "fraction,size", and a missing size means 64.
        const size_t comma = row.expected.find(',');
        EXPECT_EQ(value.fraction, std::stoull(row.expected.substr(0, comma))) << row.text;
        const uint64_t size = comma == std::string::npos ? 64 : std::stoull(row.expected.substr(comma + 1));
        EXPECT_EQ(value.size, size) << row.text;
      });
    } else if (row.evaluator == "carr") {
      RunArrayRow<Complex128>(row, EvaluateComplexArrayExpression, SameComplex);
    } else if (row.evaluator == "sarr") {
      RunArrayRow<double>(row, EvaluateScalarArrayExpression, SameDouble);
    } else if (row.evaluator == "aarr") {
      RunArrayRow<AngleValue>(row, EvaluateAngleArrayExpression, SameAngle);
    } else if (row.evaluator == "bool") {
      // A bool row expects true only for the text "1"; any other expected text means false.
      RunRow<bool>(row, EvaluateBoolExpression,
                   [&](bool value) { EXPECT_EQ(value, row.expected == "1") << row.text; });
    }
  }
  // These lower bounds catch a missing or truncated reference table.
  EXPECT_GT(counts["angle"], 100);
  EXPECT_GT(counts["bool"], 60);
  EXPECT_GT(counts["carr"] + counts["sarr"] + counts["aarr"], 150);
}

// Nothing is short-circuited: the right operand of a decided or refused
// operator is evaluated (the measurement fails here without a circuit).
TEST(OpenQASMEvaluatorsIII, RightOperandsAreEvaluated) {
  // Code 29 comes from the measurement, so the angle evaluator read the right operand even when
  // the left one had already decided "&&" or "||".
  for (const std::string text : {"0 && measure q", "1 || measure q", "1 & measure q", "1 | measure q"}) {
    ExpressionRun run = Start(text);
    DeclareFixture(*run.reader);
    EXPECT_FALSE(EvaluateAngleExpression(*run.reader, nullptr, run.token, {}).ok) << text;
    EXPECT_EQ(run.reader->errorCode, 29) << text;
  }
  // The same check runs for the bool evaluator, including "<" and "**", where the left operand is
  // a bool.
  for (const std::string text : {"false && measure q", "true || measure q", "true < measure q", "true ** measure q"}) {
    ExpressionRun run = Start(text);
    DeclareFixture(*run.reader);
    EXPECT_FALSE(EvaluateBoolExpression(*run.reader, nullptr, run.token, {}).ok) << text;
    EXPECT_EQ(run.reader->errorCode, 29) << text;
  }
}

TEST(OpenQASMEvaluatorsIII, RandomExpressionsNeverCrash) {
  // The pieces include half-open calls such as "sin(", "rotl(1," and "sizeof(a", lone parentheses,
  // and 1e400, which overflows a double.
  const std::vector<std::string> pieces = {"pi", "tau", "1", "0", "i", "fr", "c", "aq", "ah[{1}]", "b[1]", "+",
                                           "-",  "*",   "/", "%", "**", "<<", ">>", "&&", "||", "==", "<",
                                           "!",  "~",   "(", ")", "&", "|", "^", "++", "sin(", "rotl(1,",
                                           ",",  "sizeof(a", "mod(", "1e400", "\"11\"", "true", "false", "cb[{0,1}]", "ba", "bf[2]", "nb[{8}]"};
  std::mt19937 random(32);
  for (int trial = 0; trial < 1500; ++trial) {
    std::string text;
    // Each text has one to nine pieces, each followed by a space.
    const int length = 1 + static_cast<int>(random() % 9);
    for (int k = 0; k < length; ++k) text += pieces[random() % pieces.size()] + " ";
    ExpressionRun run = Start(text);
    DeclareFixture(*run.reader);
    // Even trials use the angle evaluator and odd trials the bool evaluator.
    const bool angle = trial % 2 == 0;
    const bool ok = angle ? EvaluateAngleExpression(*run.reader, nullptr, run.token, {}).ok
                          : EvaluateBoolExpression(*run.reader, nullptr, run.token, {}).ok;
    EXPECT_EQ(run.reader->nesting_depth, 0u) << text;
    // Only a failure is checked against the first token; the token left after a success is not
    // checked here.
    if (!ok) {
      EXPECT_EQ(run.token.text, run.first.text) << text;
    }
  }
}

}  // namespace evaluators_iii
}  // namespace zentrix

namespace zentrix {
namespace evaluators_iii {

// A two-bit c measured from q (outcomes still pending) and the statement text
// read by an assignment.
struct MeasuredBits {
  // The reader owns c; the pointer c points into the reader's scope 0 and is valid only while
  // reader lives.
  std::unique_ptr<OpenQASM> reader;
  std::unique_ptr<QuantumCircuit> circuit;
  std::shared_ptr<openqasm_test::RecordingRunner> runner = std::make_shared<openqasm_test::RecordingRunner>();
  QASMVariable* c = nullptr;

  // Each qubit i is measured into clbit i, and the two-bit classical register is bound to c.
  // Clbits 0 and 1 are marked pending, and the runner is installed as the backend only when
  // backend is true.
  MeasuredBits(const std::string& statement, const std::string& ones, bool backend) {
    reader = openqasm_test::ReaderOver(statement);
    auto q = std::make_shared<QuantumRegister>(2, "q");
    auto creg = std::make_shared<ClassicalRegister>(2, "c");
    circuit = std::make_unique<QuantumCircuit>(std::vector<QuantumRegisterPtr>{q}, std::vector<AncillaRegisterPtr>{},
                                               std::vector<ClassicalRegisterPtr>{creg}, "t", 0.0);
    c = &Declare(*reader, 0, QASMDataType::Bit, "c", {2}, 2);
    c->classicalRegister = creg;
    reader->scopes[0].qubitRegisters.Add({"q", 2, q, false, {}});
    circuit->measure(0, 0);
    circuit->measure(1, 1);
    reader->pendingMeasuredClbits = {0, 1};
    runner->ones = ones;
    if (backend) reader->runBackend = runner;
  }

  // The current token after NextToken is the statement's first token, which ExecuteAssignment
  // takes together with the circuit.
  bool Run() {
    reader->NextToken();
    QASMToken token = reader->currentToken;
    return reader->ExecuteAssignment(*circuit, token);
  }

  // Element 0 comes first here, the reverse of the most-significant-first order.
  std::string Bits() const { return {char('0' + c->Storage().BitByteAt(0)), char('0' + c->Storage().BitByteAt(1))}; }
};

// A compound operator reads the measured outcome first; any write takes the
// written bits out of the pending ones, so a later run keeps them.
TEST(OpenQASMAssignments, MeasuredBitsAreFetchedBeforeAReadAndKeptAfterAWrite) {
  {
    // The compound "^=" reads c, so the pending outcomes are fetched with exactly one run and then
    // cleared.
    MeasuredBits m("c ^= \"11\";", "10", true);
    ASSERT_TRUE(m.Run()) << m.reader->errorCode;
    EXPECT_EQ(m.runner->runs.size(), 1u);
    EXPECT_EQ(m.Bits(), "01");  // element 0 first: outcome 1, 0 flipped
    EXPECT_TRUE(m.reader->pendingMeasuredClbits.empty());
  }
  {
    // A plain assignment does not read c, so the runner never runs. The write takes both bits out
    // of the pending set, so a later run of the circuit leaves "00" in place.
    MeasuredBits m("c = \"00\";", "11", true);
    ASSERT_TRUE(m.Run()) << m.reader->errorCode;
    EXPECT_TRUE(m.runner->runs.empty());
    EXPECT_TRUE(m.reader->pendingMeasuredClbits.empty());
    m.reader->ExecuteCircuitSoFar(*m.circuit);
    EXPECT_EQ(m.Bits(), "00");
  }
  {
    // Without a backend, the pending outcomes that "^=" must read cannot be fetched, and the
    // assignment fails with code 83.
    MeasuredBits m("c ^= \"11\";", "10", false);
    EXPECT_FALSE(m.Run());
    EXPECT_EQ(m.reader->errorCode, 83);
  }
}

}  // namespace evaluators_iii
}  // namespace zentrix
