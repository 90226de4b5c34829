// The complex and bit-string evaluators, the built-in functions of the float64
// and unsigned evaluators, and complex declarations, against the values of
// tests/data/openqasm3/make_expression_values_ii.py.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "openqasm_test_support.hpp"
#include "qasm/openqasm_evaluation.hpp"

namespace zentrix {
namespace evaluators_ii {

using openqasm_test::CheckHandOver;
using openqasm_test::CheckReferenceRow;
using openqasm_test::Declare;
using openqasm_test::ExpressionRun;
using openqasm_test::ReaderOver;
using openqasm_test::Start;

// The variables the reference script's expressions name.
void DeclareFixture(OpenQASM& reader, const std::string& text) {
  // Every fixture variable goes into scope level 0, and the reference rows' expected results
  // depend on the values set here, so changing any value here means changing the table too.
  Declare(reader, 0, QASMDataType::Complex128, "w").Storage().SetComplex128(0, 1.0, 2.0);
  Declare(reader, 0, QASMDataType::Complex64, "k", {1}, 32).Storage().SetComplex64(0, 0.5f, -1.25f);
  Declare(reader, 0, QASMDataType::Float32, "f", {1}, 32).Storage().SetFloat32(0, 0.1f);
  Declare(reader, 0, QASMDataType::Float64, "fl").Storage().SetFloat64(0, 6.9);
  Declare(reader, 0, QASMDataType::Float64, "neg").Storage().SetFloat64(0, -1.0);
  Declare(reader, 0, QASMDataType::Int, "n", {1}, 8).Storage().SetInt64(0, 5);
  QASMVariable& c = Declare(reader, 0, QASMDataType::Bit, "c", {4}, 4);
  // Bits 0, 2 and 3 of c are set, so MostSignificantFirst(c) reads "b1101": element 3 first,
  // element 0 last.
  for (const uint64_t e : {0, 2, 3}) c.Storage().SetBit(e, 1);
  // No element of the 2 by 3 array a is set here; rows only see whatever its storage starts with.
  Declare(reader, 0, QASMDataType::UInt, "a", {2, 3}, 16);
  // The width is 2^25, far beyond any native integer, so expressions naming wide reach the
  // evaluators' handling of oversized widths.
  Declare(reader, 0, QASMDataType::Int, "wide", {1}, uint64_t{1} << 25);
  // The 2^24-element bit array is declared only when the row's text contains "big" as a substring.
  // Any text with those letters gets it, and all other rows skip it.
  if (text.find("big") != std::string::npos) {
    Declare(reader, 0, QASMDataType::Bit, "big", {int64_t{1} << 24}, uint64_t{1} << 24);
  }
  // The register q has five qubits and a null register pointer. The name "measure q" resolves, but
  // with no circuit the measurement fails with code 29, which RightOperandsAreEvaluated relies on.
  reader.scopes[0].qubitRegisters.Add({"q", 5, nullptr, false, {}});
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> fields;
  std::istringstream in(text);
  for (std::string field; std::getline(in, field, separator);) fields.push_back(field);
  if (!text.empty() && text.back() == separator) fields.emplace_back();
  return fields;
}

// Exact rows compare signed zeros and NaN; rows with a tolerance compare within
// tolerance * max(1, |expected|).
void ExpectComplex(std::complex<double> got, const std::string& expected, const std::string& text) {
  // The expected text is "real,imag" with an optional third field holding a tolerance. With no
  // third field, or a third field that is not positive, the comparison is exact.
  const std::vector<std::string> parts = Split(expected, ',');
  ASSERT_GE(parts.size(), 2u) << text;
  // std::strtod also reads "nan", "inf" and "-0.0", which the exact rows need.
  const std::complex<double> want(std::strtod(parts[0].c_str(), nullptr), std::strtod(parts[1].c_str(), nullptr));
  const double tolerance = parts.size() > 2 ? std::strtod(parts[2].c_str(), nullptr) : 0.0;
  if (tolerance > 0.0) {
    // The allowed distance scales with the expected magnitude but never drops below the bare
    // tolerance. For example, with want = 100 and tolerance 1e-12 the bound is 1e-10; with want =
    // 0.5 it stays 1e-12.
    EXPECT_LE(std::abs(got - want), tolerance * std::max(1.0, std::abs(want))) << text << " got " << got;
    return;
  }
  // The real and imaginary parts are checked separately. NaN is matched through isnan because NaN
  // never equals itself, and signbit is checked because EXPECT_EQ treats -0.0 and 0.0 as equal.
  for (const auto& [g, w] : {std::pair{got.real(), want.real()}, std::pair{got.imag(), want.imag()}}) {
    if (std::isnan(w)) {
      EXPECT_TRUE(std::isnan(g)) << text << " got " << got;
    } else {
      EXPECT_EQ(g, w) << text << " got " << got;
      EXPECT_EQ(std::signbit(g), std::signbit(w)) << text << " got " << got;
    }
  }
}

// The walk runs from the last element to the first, so element 0 ends up as the rightmost
// character. For example, bits {1, 0, 0} give "b001".
std::string MostSignificantFirst(const BitArray& value) {
  std::string text = "b";
  for (auto it = value.bits.rbegin(); it != value.bits.rend(); ++it) text.push_back(static_cast<char>('0' + *it));
  return text;
}

template <typename T>
EvaluationResult<T> Evaluate(ExpressionRun& run,
                             EvaluationResult<T> (*entry)(OpenQASM&, QuantumCircuit*, QASMToken&,
                                                          const GateParameters&)) {
  // The entry gets no circuit and an empty gate-parameter list, so any measurement inside the
  // expression fails.
  return entry(*run.reader, nullptr, run.token, {});
}

using Row = openqasm_test::ReferenceRow;

// Each row carries an evaluator tag, the expression text and its expected text.
std::vector<Row> ReferenceRows() { return openqasm_test::ReadReferenceRows("expression_values_ii.txt"); }

template <typename T, typename Check>
void RunRow(const Row& row, EvaluationResult<T> (*entry)(OpenQASM&, QuantumCircuit*, QASMToken&, const GateParameters&),
            Check check) {
  // Each row gets a fresh reader, so no declaration or error code carries over between rows. The
  // fixture receives the row text so it can decide whether to declare "big".
  ExpressionRun run = Start(row.text);
  DeclareFixture(*run.reader, row.text);
  CheckReferenceRow<T>(run, entry, row.expected, row.text, check);
}

TEST(OpenQASMEvaluatorsII, RowsMatchTheReferenceTable) {
  // Rows are counted per tag, and the lower bounds at the end catch a missing or truncated table.
  // Rows with a tag not handled below are counted but not run.
  std::map<std::string, int> counts;
  for (const Row& row : ReferenceRows()) {
    ++counts[row.evaluator];
    if (row.evaluator == "f64") {
      RunRow<double>(row, EvaluateFloat64Expression, [&](double value) {
        // A float64 row compares exactly, and NaN is matched through isnan. Unlike the complex
        // rows, the sign of a zero is not checked here.
        const double want = std::strtod(row.expected.c_str(), nullptr);
        if (std::isnan(want)) {
          EXPECT_TRUE(std::isnan(value)) << row.text;
        } else {
          EXPECT_EQ(value, want) << row.text;
        }
      });
    } else if (row.evaluator == "u64") {
      RunRow<uint64_t>(row, EvaluateUInt64Expression,
                       [&](uint64_t value) { EXPECT_EQ(value, std::stoull(row.expected)) << row.text; });
    } else if (row.evaluator == "c128") {
      RunRow<Complex128>(row, EvaluateComplex128Expression,
                         [&](Complex128 value) { ExpectComplex(value, row.expected, row.text); });
    } else if (row.evaluator == "c64") {
      RunRow<Complex64>(row, EvaluateComplex64Expression, [&](Complex64 value) {
        // Converting each float part to double is exact, so single-precision results go through
        // the same exact or tolerance rules as Complex128.
        ExpectComplex({value.real(), value.imag()}, row.expected, row.text);
      });
    } else if (row.evaluator == "bits") {
      RunRow<BitArray>(row, EvaluateBitStringExpression, [&](const BitArray& value) {
        EXPECT_EQ(MostSignificantFirst(value), row.expected) << row.text;
      });
    }
  }
  EXPECT_GT(counts["f64"], 40);
  EXPECT_GT(counts["u64"], 40);
  EXPECT_GT(counts["c128"], 70);
  EXPECT_GT(counts["c64"], 30);
  EXPECT_GT(counts["bits"], 85);
}

// Nothing is short-circuited: the right operand of a refused or decided
// operator is evaluated, measurements included (they fail here without a circuit).
TEST(OpenQASMEvaluatorsII, RightOperandsAreEvaluated) {
  // For each text, the error code 29 comes from the measurement on the right. This shows the
  // complex evaluator reached the right operand even after the left one decided or refused the
  // operator.
  for (const std::string text : {"1 || measure q", "1 % measure q", "1 < measure q", "1 | measure q"}) {
    ExpressionRun run = Start(text);
    DeclareFixture(*run.reader, text);
    EXPECT_FALSE(Evaluate(run, EvaluateComplex128Expression).ok) << text;
    EXPECT_EQ(run.reader->errorCode, 29) << text;
  }
  // The same check runs for the bit-string evaluator, with a string literal as the left operand.
  for (const std::string text : {"\"1\" || measure q", "\"1\" ** measure q", "\"1\" < measure q"}) {
    ExpressionRun run = Start(text);
    DeclareFixture(*run.reader, text);
    EXPECT_FALSE(Evaluate(run, EvaluateBitStringExpression).ok) << text;
    EXPECT_EQ(run.reader->errorCode, 29) << text;
  }
}

// "measure" operands: the temporary's bit i holds the outcome of the i-th
// measured qubit, element 0 least significant.
TEST(OpenQASMEvaluatorsII, MeasurementOperands) {
  // The three-qubit register q is bound in level 0 with the circuit's own register pointer, so
  // "measure q" can add measurements. The recording runner, installed as the backend, supplies
  // outcomes from its ones string.
  const auto prepare = [](ExpressionRun& run, const std::string& ones) {
    auto q = std::make_shared<QuantumRegister>(3, "q");
    auto circuit = std::make_unique<QuantumCircuit>(std::vector<QuantumRegisterPtr>{q},
                                                    std::vector<AncillaRegisterPtr>{},
                                                    std::vector<ClassicalRegisterPtr>{}, "t", 0.0);
    run.reader->scopes.emplace_back();
    run.reader->scopes[0].qubitRegisters.Add({"q", 3, q, false, {}});
    auto runner = std::make_shared<openqasm_test::RecordingRunner>();
    runner->ones = ones;
    run.reader->runBackend = runner;
    return circuit;
  };
  {
    ExpressionRun run = Start("measure q[{2, 0}] ++ \"0\"");
    auto circuit = prepare(run, "10");
    const EvaluationResult<BitArray> result = EvaluateBitStringExpression(*run.reader, circuit.get(), run.token, {});
    ASSERT_TRUE(result.ok) << run.reader->errorCode;
    // The two measured bits and the appended "0" give a three-element result.
    EXPECT_EQ(MostSignificantFirst(result.value), "b001");
    CheckHandOver(run, result, "bits");
  }
  {
    ExpressionRun run = Start("measure q[1] * 1im + measure q");
    auto circuit = prepare(run, "1011");
    const EvaluationResult<Complex128> result =
        EvaluateComplex128Expression(*run.reader, circuit.get(), run.token, {});
    ASSERT_TRUE(result.ok) << run.reader->errorCode;
    // The existing comment's clbits 0, 1, 1 from element 0 up give 0 + 2 + 4 = 6 for "measure q",
    // and "measure q[1]" gives 1, which multiplies 1im into the imaginary part.
    EXPECT_EQ(result.value, Complex128(6, 1));  // clbits 1..3 of the second temporary hold 0, 1, 1
  }
  {
    ExpressionRun run = Start("measure q[0] + 0.1");
    auto circuit = prepare(run, "1");
    const EvaluationResult<Complex64> result = EvaluateComplex64Expression(*run.reader, circuit.get(), run.token, {});
    ASSERT_TRUE(result.ok) << run.reader->errorCode;
    // The expected real part is the float sum 1.0f + 0.1f, and it is compared exactly.
    EXPECT_EQ(result.value, Complex64(1.0f + 0.1f, 0.0f));
  }
}

// A gate parameter is a name like any other for the single-precision primary.
TEST(OpenQASMEvaluatorsII, GateParametersInSinglePrecision) {
  // The name theta is declared in no scope, so it can only be found through the gate-parameter
  // list passed to the entry.
  ExpressionRun run = Start("theta * 2im");
  QASMVariable parameter;
  parameter.Initialize(QASMDataType::Float64, "theta", false, {1}, 64);
  parameter.Storage().SetFloat64(0, 0.1);
  const EvaluationResult<Complex64> result = EvaluateComplex64Expression(*run.reader, nullptr, run.token, {&parameter});
  ASSERT_TRUE(result.ok) << run.reader->errorCode;
  // The parameter holds the double 0.1, but the expected value uses 0.1f. The value is therefore
  // taken in single precision before it is multiplied by 2i.
  EXPECT_EQ(result.value, Complex64(0.1f, 0.0f) * Complex64(0.0f, 2.0f));
}

// ---- Complex declarations.

struct Declared {
  // After a failure, code holds the reader's error code. The variable points into the reader's
  // scope 0, so it stays valid only while reader lives.
  bool ok = false;
  int32_t code = 0;
  const QASMVariable* variable = nullptr;
  std::unique_ptr<OpenQASM> reader;
};

// The text is what follows the complex keyword. Scope 0 is created when missing and gets a
// two-qubit register q, so the name q is taken.
Declared DeclareComplexFrom(const std::string& text, bool isInput, std::vector<InputParam> inputs = {},
                            bool isArray = false, std::vector<int64_t> dimensions = {1}) {
  Declared out;
  out.reader = ReaderOver(text);
  if (out.reader->scopes.empty()) out.reader->scopes.emplace_back();
  out.reader->scopes[0].qubitRegisters.Add({"q", 2, nullptr, false, {}});
  out.reader->inputs = std::move(inputs);
  // The width passed to DeclareComplex is 8 for arrays and 32 otherwise.
  const uint64_t width = isArray ? 8 : 32;
  out.ok = out.reader->DeclareComplex(nullptr, isInput, false, isArray, dimensions, width, 0);
  out.code = out.reader->errorCode;
  // The last variable of scope 0 is taken as the declared one; it stays null when the scope holds
  // no variables.
  if (!out.reader->scopes[0].variables.empty()) out.variable = out.reader->scopes[0].variables.back().get();
  return out;
}

// Either storage type is widened to std::complex<double>, so cases compare one way whatever the
// precision.
std::complex<double> Element(const QASMVariable& v, uint64_t k) {
  if (v.dataType == QASMDataType::Complex128) return v.Storage().GetComplex128(k);
  const Complex64 z = v.Storage().GetComplex64(k);
  return {z.real(), z.imag()};
}

TEST(OpenQASMComplexDeclarations, StatementsTypesAndCodes) {
  struct Case {
    // A code of -1 means the declaration must succeed. The type, width and value fields are
    // checked only in that case.
    std::string text;  // what follows the keyword
    int32_t code;      // -1: declared
    QASMDataType type;
    uint64_t width;
    std::complex<double> value;
  };
  const auto c64 = QASMDataType::Complex64;
  const auto c128 = QASMDataType::Complex128;
  const std::vector<Case> cases = {
      {" v;", -1, c64, 32, 0.0},
      {"[float] v;", -1, c64, 32, 0.0},
      {"[float[64]] v;", -1, c128, 64, 0.0},
      {"[float[32]] v = 1 + 2im;", -1, c64, 32, {1.0, 2.0}},
      {"[float[64]] v = 0.1 + sqrt(-4);", -1, c128, 64, {0.1, -2.0}},
      {" v = 0.1;", -1, c64, 32, {static_cast<double>(0.1f), 0.0}},
      {"[float[16]] v;", 45, c64, 0, 0.0},
      {"[float[-1]] v;", 12, c64, 0, 0.0},  // a negative width is no width at all
      {"[float[nothing]] v;", 12, c64, 0, 0.0},
      {"[int] v;", 46, c64, 0, 0.0},
      {"[float) v;", 47, c64, 0, 0.0},
      {"[float[64] v;", 11, c64, 0, 0.0},
      {"[float[64]] v = 1 + 2im 3;", 9, c64, 0, 0.0},
      {"[float[64]] 5;", 1, c64, 0, 0.0},
      {"[float[64]] v 5;", 40, c64, 0, 0.0},
      {" q;", 109, c64, 0, 0.0},
      {" v = 1 < 2;", 48, c64, 0, 0.0},
  };
  // A refused declaration must add no variable to scope 0.
  for (const Case& k : cases) {
    const Declared d = DeclareComplexFrom(k.text, false);
    if (k.code >= 0) {
      EXPECT_FALSE(d.ok) << k.text;
      EXPECT_EQ(d.code, k.code) << k.text;
      EXPECT_EQ(d.variable, nullptr) << k.text;
      continue;
    }
    ASSERT_TRUE(d.ok) << k.text << " code " << d.code;
    ASSERT_NE(d.variable, nullptr);
    EXPECT_EQ(d.variable->name, "v");
    EXPECT_EQ(d.variable->dataType, k.type) << k.text;
    EXPECT_EQ(d.variable->width, k.width) << k.text;
    EXPECT_EQ(Element(*d.variable, 0), k.value) << k.text;
    // A successful declaration must consume the whole statement, including its ';'.
    EXPECT_EQ(d.reader->ReadToken().kind, TokenEndOfInput) << k.text;
  }
  // A second declaration of the name in the same level.
  Declared twice = DeclareComplexFrom(" v; v;", false);
  ASSERT_TRUE(twice.ok);
  EXPECT_FALSE(twice.reader->DeclareComplex(nullptr, false, false, false, {1}, 32, 0));
  EXPECT_EQ(twice.reader->errorCode, 2);
}

TEST(OpenQASMComplexDeclarations, ArraysFromBraceLists) {
  // The three brace elements fill a three-element single-precision array. The -2im element is
  // written expecting a real part of -0.0.
  const Declared d = DeclareComplexFrom(" v = {1 + 1im, -2im, 3};", false, {}, true, {3});
  ASSERT_TRUE(d.ok) << d.code;
  EXPECT_EQ(d.variable->dataType, QASMDataType::Complex64);
  EXPECT_EQ(Element(*d.variable, 0), std::complex<double>(1, 1));
  EXPECT_EQ(Element(*d.variable, 1), std::complex<double>(-0.0, -2));
  EXPECT_EQ(Element(*d.variable, 2), std::complex<double>(3, 0));
  // A one-element list for a three-element array is refused with code 44.
  EXPECT_EQ(DeclareComplexFrom(" v = {1};", false, {}, true, {3}).code, 44);
  // Complex brace lists keep their shape and values.
  auto reader = ReaderOver("{{1im, 2}, {3, 4 - 1im}};");
  // NextToken moves the reader onto the opening brace before the parser runs. The parser returns
  // the nested shape and fills values in row-major order: {{a, b}, {c, d}} gives shape {2, 2} and
  // values a, b, c, d.
  reader->NextToken();
  std::vector<std::complex<double>> values;
  EXPECT_EQ(reader->ParseArrayInitializer(nullptr, values), (std::vector<int64_t>{2, 2}));
  EXPECT_EQ(values, (std::vector<std::complex<double>>{{0, 1}, {2, 0}, {3, 0}, {4, -1}}));
}

TEST(OpenQASMComplexDeclarations, ProgramInputs) {
  // A row tagged "input" holds the text supplied for c. An expected text starting with '!' means
  // the input is refused with code 21; any other expected text is "real,imag".
  int rows = 0;
  for (const Row& row : ReferenceRows()) {
    if (row.evaluator != "input") continue;
    ++rows;
    // The input list maps the name c to a single value text.
    const Declared d = DeclareComplexFrom("[float[64]] c;", true, {{"c", {row.text}}});
    if (row.expected[0] == '!') {
      EXPECT_FALSE(d.ok) << row.text;
      EXPECT_EQ(d.code, 21) << row.text;
      continue;
    }
    ASSERT_TRUE(d.ok) << row.text << " code " << d.code;
    EXPECT_EQ(d.code, 0);
    EXPECT_TRUE(d.variable->isInput);
    const std::vector<std::string> parts = Split(row.expected, ',');
    EXPECT_EQ(Element(*d.variable, 0),
              std::complex<double>(std::strtod(parts[0].c_str(), nullptr), std::strtod(parts[1].c_str(), nullptr)))
        << row.text;
  }
  // This lower bound catches a table that lost its input rows.
  EXPECT_GE(rows, 15);
  // A bare complex is single precision.
  const Declared single = DeclareComplexFrom(" c;", true, {{"c", {"0.1+0.2im"}}});
  ASSERT_TRUE(single.ok);
  EXPECT_EQ(single.variable->Storage().GetComplex64(0), Complex64(0.1f, 0.2f));
  // Code 101 results when no input names c, either because there are no inputs or because the only
  // input has another name.
  EXPECT_EQ(DeclareComplexFrom(" c;", true).code, 101);
  EXPECT_EQ(DeclareComplexFrom(" c;", true, {{"d", {"1"}}}).code, 101);
  // Two values for one scalar give code 100, and an initializer on an input declaration gives code
  // 97.
  EXPECT_EQ(DeclareComplexFrom(" c;", true, {{"c", {"1", "2"}}}).code, 100);
  EXPECT_EQ(DeclareComplexFrom(" c = 1;", true, {{"c", {"1"}}}).code, 97);
}

// ---- Random expressions from each evaluator's level grammar: every
// evaluation ends, a failure leaves the caller's token alone, and the nesting
// count returns to zero (the sanitizer build checks memory and undefined
// behaviour on the way).
template <typename T>
void RandomExpressions(uint32_t seed, EvaluationResult<T> (*entry)(OpenQASM&, QuantumCircuit*, QASMToken&,
                                                                  const GateParameters&),
                       const std::vector<std::string>& operands) {
  // A fixed seed makes every run produce the same 1500 texts. The list includes "im" and "," so
  // that some joins are not binary operators and reach the error paths.
  std::mt19937 random(seed);
  const std::vector<std::string> operators = {"||", "&&", "|", "^", "&", "==", "!=", "<", "<=", ">", ">=", "<<",
                                              ">>", "+", "-", "*", "/", "%", "**", "++", "im", ","};
  // Three of the seven prefixes are empty, so most terms carry no unary operator.
  const std::vector<std::string> prefixes = {"-", "+", "!", "~", "", "", ""};
  const auto pick = [&](const std::vector<std::string>& list) { return list[random() % list.size()]; };
  for (int n = 0; n < 1500; ++n) {
    std::string text;
    // Each text gets between one and six terms.
    const int terms = 1 + static_cast<int>(random() % 6);
    for (int t = 0; t < terms; ++t) {
      if (t > 0) text.append(" ").append(pick(operators)).append(" ");
      text.append(pick(prefixes)).append(pick(operands));
      // The parentheses wrap the whole text built so far rather than the last term, so nesting
      // deepens as terms are added.
      if (random() % 5 == 0) text = "(" + text + ")";
      // About one term in seven wraps everything so far in a call. Half of those calls add a
      // second argument of 3, which makes some calls have the wrong number of arguments.
      if (random() % 7 == 0) text = pick({"sin", "sqrt", "real", "popcount", "rotl", "int[8]", "complex"}) +
                                    "(" + text + (random() % 2 == 0 ? ", 3)" : ")");
    }
    ExpressionRun run = Start(text);
    DeclareFixture(*run.reader, text);
    // No circuit is passed, so every "measure q" operand fails.
    const EvaluationResult<T> result = entry(*run.reader, nullptr, run.token, {});
    // A random expression may end early (at "," or a stray word): the token
    // handed back is then the next one read.
    if (result.ok) {
      // On success, the token the entry left in run.token must be the one ReadToken gives from the
      // reader's position.
      const QASMToken next = run.reader->ReadToken();
      EXPECT_EQ(next.kind, run.token.kind) << text;
      EXPECT_EQ(next.text, run.token.text) << text;
    } else {
      // On failure, the caller's token must still be the first token of the text.
      EXPECT_EQ(run.token.text, run.first.text) << text;
    }
    // The nesting depth must return to zero on both paths, including after deep parentheses.
    EXPECT_EQ(run.reader->nesting_depth, 0u) << text;
  }
}

// The operands mix valid names with undeclared ones (nothing, z, mod), lone parentheses, division
// by zero, 1e+308 for overflow, and a string literal. Together they reach both the results and the
// refusals.
const std::vector<std::string> kNumericOperands = {
    "1", "0", "2.5", "1e+308", "2im", "pi", "true", "w", "k", "f", "n", "c", "c[1]", "c[{0, 3}]", "a[1, 2]",
    "a[0]", "w[0]", "sizeof(a, 1)", "(", ")", "measure q", "nothing", "1 / 0", "0 / 0", "\"0110\"", "mod",
    "cbrt(1)", "rotr(1, 70)", "popcount(\"101\")", "imag(z)", "sizeof(q)", "floor(-2.5im)", "neg"};
// The bit operands include an empty literal, a literal longer than 64 bits, the non-bit literal
// "2", a rotation count of 1e300, and division of strings.
const std::vector<std::string> kBitOperands = {
    "\"0110\"", "\"1\"", "\"\"", "\"0000000000000000000000000000000000000000000000000000000000000000001\"",
    "3", "euler", "pi", "c", "c[2]", "c[{1, 3}]", "n", "fl", "neg", "w", "a[1]", "a[1, 1][0]", "(", ")",
    "measure q", "nothing", "\"2\"", "rotl(\"011\", -1)", "rotr(c, 1e300)", "popcount(c)", "real(1)",
    "sizeof(a)", "sqrt(1)", "mod", "int[8](\"1\")", "wide", "\"1\" / \"0\""};

TEST(OpenQASMEvaluatorsII, RandomComplex128ExpressionsNeverCrash) {
  // Each test uses its own seed, so each evaluator sees a different sequence of texts.
  RandomExpressions<Complex128>(20261214, EvaluateComplex128Expression, kNumericOperands);
}

TEST(OpenQASMEvaluatorsII, RandomComplex64ExpressionsNeverCrash) {
  RandomExpressions<Complex64>(20261215, EvaluateComplex64Expression, kNumericOperands);
}

TEST(OpenQASMEvaluatorsII, RandomBitStringExpressionsNeverCrash) {
  RandomExpressions<BitArray>(20261216, EvaluateBitStringExpression, kBitOperands);
}

TEST(OpenQASMEvaluatorsII, RandomBuiltInsInFloat64AndUnsignedNeverCrash) {
  RandomExpressions<double>(20261217, EvaluateFloat64Expression, kNumericOperands);
  // Both evaluators share the numeric operands so their built-in functions are reached.
  RandomExpressions<uint64_t>(20261218, EvaluateUInt64Expression, kNumericOperands);
}

}  // namespace evaluators_ii
}  // namespace zentrix
