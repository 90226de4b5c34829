// Values of each type as programs declare and read them: complex
// declarations and their refusals, brace lists, program inputs of complex
// type, measured bits read inside expressions, gate parameters in single
// precision, and random expressions that end in a value or a numbered code.
#include <gtest/gtest.h>

#include <complex>
#include <random>
#include <sstream>
#include <span>
#include <string>
#include <vector>

#include "foundation/qasm_messages.hpp"
#include "qasm/execution/program_outcome.hpp"
#include "qasm/execution/reference_rows_behaviour.hpp"

namespace zentrix::execution_test::typed_value_behaviour {
namespace {

using qasm::ClassicalValue;

std::complex<double> Global(const ProgramOutcome& outcome, const std::string& name) {
  return outcome.result.globals.at(name).AsComplex();
}

TEST(TypedValueBehaviour, ComplexDeclarationsTypesAndCodes) {
  struct Case {
    const char* text;  // what follows the keyword complex
    int32_t code;      // 0: declared
    uint32_t width;    // of each component
    std::complex<double> value;
  };
  const Case cases[] = {
      {" v;", 0, 64, 0.0},
      {"[float] v;", 0, 64, 0.0},
      {"[float[64]] v;", 0, 64, 0.0},
      {"[float[32]] v = 1 + 2im;", 0, 32, {1.0, 2.0}},
      {"[float[32]] v = 0.1;", 0, 32, {static_cast<double>(0.1f), 0.0}},
      {"[float[16]] v;", 45, 0, 0.0},
      {"[float[-1]] v;", 12, 0, 0.0},
      {"[int] v;", 46, 0, 0.0},
      {"[float[64] v;", 11, 0, 0.0},
      {"[float[64]] v = 1 + 2im 3;", 9, 0, 0.0},
      {"[float[64]] 5;", 1, 0, 0.0},
      {"[float) v;", 47, 0, 0.0},
      {"[float[64]] v 5;", 40, 0, 0.0},
      {" q;", 109, 0, 0.0},
      {" v;\ncomplex v;", 2, 0, 0.0},
  };
  for (const Case& c : cases) {
    const ProgramOutcome outcome = RunProgram("qubit[2] q;\ncomplex" + std::string(c.text));
    EXPECT_EQ(outcome.code, c.code) << c.text;
    if (c.code != 0 || outcome.code != 0) continue;
    const ClassicalValue& v = outcome.result.globals.at("v");
    EXPECT_EQ(v.Type().Bits(), c.width) << c.text;
    EXPECT_EQ(v.AsComplex(), c.value) << c.text;
  }
  // An unsized complex is complex[float[64]] (the language's default; the
  // reader made it single precision), and a square root of a negative real
  // is not a number (the reader made it imaginary).
  EXPECT_EQ(Global(RunProgram("complex v = 0.1;"), "v"), std::complex<double>(0.1, 0.0));
  EXPECT_TRUE(std::isnan(Global(RunProgram("complex[float[64]] v = 0.1 + sqrt(-4);"), "v").real()));
  // A bool converts to every standard type, complex included, as in C99 (the reader: E48).
  EXPECT_EQ(Global(RunProgram("complex v = 1 < 2;"), "v"), std::complex<double>(1.0, 0.0));
}

TEST(TypedValueBehaviour, ComplexArraysFromBraceLists) {
  const ProgramOutcome outcome =
      RunProgram("array[complex[float[32]], 3] v = {1 + 1im, -2im, 3};\n"
                 "array[complex[float[64]], 2, 2] w = {{1im, 2}, {3, 4 - 1im}};");
  ASSERT_EQ(outcome.code, 0);
  const std::vector<std::complex<double>> v = {{1, 1}, {-0.0, -2}, {3, 0}};
  const std::vector<std::complex<double>> w = {{0, 1}, {2, 0}, {3, 0}, {4, -1}};
  for (size_t k = 0; k < v.size(); ++k) EXPECT_EQ(outcome.result.globals.at("v").Elements()[k].AsComplex(), v[k]);
  for (size_t k = 0; k < w.size(); ++k) EXPECT_EQ(outcome.result.globals.at("w").Elements()[k].AsComplex(), w[k]);
  EXPECT_EQ(RunProgram("array[complex[float[32]], 3] v = {1};").code, 44);
}

// The complex inputs of the reference table (computed by Python's complex()).
TEST(TypedValueBehaviour, ComplexProgramInputs) {
  int rows = 0;
  for (const ReferenceRow& row : ReadReferenceTable("expression_values_ii.txt")) {
    if (row.kind != "input") continue;
    ++rows;
    qasm_execution::ExecutionOptions options;
    options.inputs = {{"c", {row.text}}};
    const ProgramOutcome outcome = RunProgram("input complex[float[64]] c;", std::move(options));
    if (row.expected[0] == '!') {
      EXPECT_EQ(outcome.code, 21) << row.text;
      continue;
    }
    ASSERT_EQ(outcome.code, 0) << row.text;
    EXPECT_TRUE(SameComplex(Global(outcome, "c"), row.expected)) << row.text << " " << Global(outcome, "c");
  }
  EXPECT_GE(rows, 15);
  const auto input = [](const char* declaration, std::vector<InputParam> inputs) {
    qasm_execution::ExecutionOptions options;
    options.inputs = std::move(inputs);
    return RunProgram(declaration, std::move(options));
  };
  const ProgramOutcome single = input("input complex[float[32]] c;", {{"c", {"0.1+0.2im"}}});
  ASSERT_EQ(single.code, 0);
  EXPECT_EQ(Global(single, "c"), std::complex<double>(0.1f, 0.2f));
  EXPECT_EQ(input("input complex c;", {}).code, 101);
  EXPECT_EQ(input("input complex c;", {{"d", {"1"}}}).code, 101);
  EXPECT_EQ(input("input complex c;", {{"c", {"1", "2"}}}).code, 100);
  EXPECT_NE(input("input complex c = 1;", {{"c", {"1"}}}).code, 0);
}

// Measured qubits read where a value is needed: bit i of the value is the
// outcome of the i-th qubit listed.
TEST(TypedValueBehaviour, MeasurementsInsideExpressions) {
  const auto measuring = [](const std::string& ones) {
    qasm_execution::ExecutionOptions options;
    options.measure = [ones](std::span<const int64_t> qubits, qasm_syntax::SourceSpan) {
      BitArray bits;
      for (const int64_t qubit : qubits) bits.bits.push_back(ones[static_cast<size_t>(qubit)] == '1' ? 1 : 0);
      if (bits.bits.size() == 1) return qasm_execution::Checked<ClassicalValue>(ClassicalValue::Bit(bits.bits[0] != 0));
      return qasm_execution::Checked<ClassicalValue>(ClassicalValue::BitRegister(bits));
    };
    options.gate = [](const qasm_execution::GateApplication&) -> qasm_execution::Checked<bool> { return true; };
    return options;
  };
  // q[2] reads 1 and q[0] 0: the set's first qubit is bit 0.
  ProgramOutcome outcome = RunProgram("qubit[3] q;\nbit[2] v = measure q[{2, 0}];", measuring("001"));
  ASSERT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.result.globals.at("v").Bits().bits, (std::vector<uint8_t>{1, 0}));
  outcome = RunProgram("qubit[3] q;\nbit v = measure q[1];\nint n = v + 10;", measuring("010"));
  ASSERT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.result.globals.at("n").AsInt(), 11);
  // A measurement is an operand in any position: q[0] reads 0, q[1] and q[2] read 1.
  outcome = RunProgram("qubit[3] q;\nfloat[64] v = measure q[0] + 0.1;", measuring("011"));
  ASSERT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.result.globals.at("v").AsFloat(), 0.0 + 0.1);
  outcome = RunProgram("qubit[3] q;\nint v = measure q[1] + 10 * measure q[2];", measuring("011"));
  ASSERT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.result.globals.at("v").AsInt(), 1 + 10 * 1);
  outcome = RunProgram("qubit[3] q;\nbool v = measure q[0] == 1;", measuring("011"));
  ASSERT_EQ(outcome.code, 0);
  EXPECT_FALSE(outcome.result.globals.at("v").AsBool());
  outcome = RunProgram("qubit[3] q;\nbit[3] v = measure q[{2, 0}] ++ \"0\";", measuring("011"));
  ASSERT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.result.globals.at("v").Bits().bits.size(), 3u);
  // Without a quantum side the outcome cannot be had.
  qasm_execution::ExecutionOptions withoutSide;
  withoutSide.gate = [](const qasm_execution::GateApplication&) -> qasm_execution::Checked<bool> { return true; };
  EXPECT_EQ(RunProgram("qubit[3] q;\nbit v = measure q[1];\nint n = v;", std::move(withoutSide)).code, 83);
}

// A compound assignment reads the measured outcome first; a plain one
// needs none.
TEST(TypedValueBehaviour, MeasuredBitsAreReadBeforeACompoundAssignment) {
  int asked = 0;
  const auto measuring = [&asked] {
    qasm_execution::ExecutionOptions options;
    options.measure = [&asked](std::span<const int64_t> qubits, qasm_syntax::SourceSpan) {
      ++asked;
      BitArray bits;
      for (const int64_t qubit : qubits) bits.bits.push_back(qubit == 0 ? 1 : 0);  // q[0] reads 1
      return qasm_execution::Checked<ClassicalValue>(ClassicalValue::BitRegister(bits));
    };
    options.gate = [](const qasm_execution::GateApplication&) -> qasm_execution::Checked<bool> { return true; };
    return options;
  };
  const std::string measured = "qubit[2] q;\nbit[2] c = measure q;\n";
  ProgramOutcome outcome = RunProgram(measured + "c ^= \"11\";", measuring());
  ASSERT_EQ(outcome.code, 0);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(outcome.result.globals.at("c").Bits().bits, (std::vector<uint8_t>{0, 1}));  // element 0 first
  asked = 0;
  outcome = RunProgram(measured + "c = \"00\";", measuring());
  ASSERT_EQ(outcome.code, 0);
  EXPECT_EQ(outcome.result.globals.at("c").Bits().bits, (std::vector<uint8_t>{0, 0}));
  qasm_execution::ExecutionOptions withoutSide;
  withoutSide.gate = [](const qasm_execution::GateApplication&) -> qasm_execution::Checked<bool> { return true; };
  EXPECT_EQ(RunProgram(measured + "c ^= \"11\";", std::move(withoutSide)).code, 83);
}

// One value of each type converted to the others by a declaration, as the
// language converts (C99 for integers: by their bits; floats truncate toward
// zero). Worked out by hand.
TEST(TypedValueBehaviour, ConversionsBetweenTypes) {
  const std::string sources =
      "bit[3] c = \"011\";\nint[64] i = -7;\nuint[64] u = 9223372036854775809;\nfloat[32] f = -1.5;\n"
      "bool b = true;\nangle[64] a = pi;\ncomplex[float[64]] z = 2.5 - 1.0im;\n";
  struct Case {
    const char* declaration;
    const char* expected;  // the value as text: an integer pattern, a float, or "E<code>"
  };
  const Case cases[] = {
      // bit[n] converts to an integer of its own width only (the reader
      // took any width).
      {"bool v = c;", "true"},          {"uint[3] v = c;", "3"},        {"int[3] v = c;", "3"},
      {"uint[64] v = c;", "E50"},       {"int[64] v = c;", "E50"},
      {"bool v = i;", "true"},          {"uint[64] v = i;", "18446744073709551609"},
      {"float[64] v = i;", "-7"},       {"float[32] v = i;", "-7"},     {"complex[float[64]] v = i;", "(-7,0)"},
      {"int[64] v = u;", "9223372036854775809"},                       {"float[64] v = u;", "9.2233720368547758e+18"},
      {"int[64] v = f;", "18446744073709551615"},                      {"float[64] v = f;", "-1.5"},
      {"complex[float[64]] v = f;", "(-1.5,0)"},                       {"int[64] v = b;", "1"},
      {"float[64] v = b;", "1"},        {"bit v = b;", "true"},         {"bool v = a;", "true"},
      {"float[64] v = z;", "E42"},
  };
  for (const Case& c : cases) {
    const ProgramOutcome outcome = RunProgram(sources + c.declaration);
    std::string shown;
    if (outcome.code != 0) {
      shown = "E" + std::to_string(outcome.code);
    } else {
      const ClassicalValue& v = outcome.result.globals.at("v");
      std::ostringstream text;
      text.precision(17);
      switch (v.Type().kind) {
        case qasm::ScalarKind::Bool:
        case qasm::ScalarKind::Bit: text << (v.AsBool() ? "true" : "false"); break;
        case qasm::ScalarKind::Float: text << v.AsFloat(); break;
        case qasm::ScalarKind::Complex: text << v.AsComplex(); break;
        default: text << v.Pattern(); break;
      }
      shown = text.str();
    }
    EXPECT_EQ(shown, c.expected) << c.declaration;
  }
}

// Declarations: initial values, widths, dimensions and brace lists.
TEST(TypedValueBehaviour, DeclarationsWidthsAndBraceLists) {
  const std::pair<const char*, const char*> cases[] = {
      // Two integer literals divide as integers; uint[8] keeps 8 bits (the
      // language's values; the reader kept 300).
      {"int[32] v = 7 / 2;", "3"},
      {"uint[8] v = 300;", "44"},
      {"bool v = 0.5;", "true"},
      {"bool v = 0;", "false"},
      {"angle[64] v = -pi / 2;", "13835058055282163712"},
      {"int v = nothing;", "E18"},
      {"int[3.9] v;", "E12"},
      {"int[2 + 1] v = 3;", "3"},
      {"int[-1] v;", "E12"},
      // A width that cannot be evaluated is no non-negative integer.
      {"int[1 / 0] v;", "E12"},
      {"array[int[8], 2, 3] v;", "ok"},
      {"array[float[64], 3] v = {1, 2};", "E44"},
      {"array[float[64], 3, 2] v = {{1, 2}, {3, 4}, {5, 6}};", "ok"},
      {"array[float[64], 2] v = {1, nothing};", "E18"},
      {"array[float[64], 2] v = {1 2};", "E51"},
  };
  for (const auto& [declaration, expected] : cases) {
    const ProgramOutcome outcome = RunProgram(declaration);
    std::string shown;
    if (outcome.code != 0) {
      shown = "E" + std::to_string(outcome.code);
    } else {
      const ClassicalValue& v = outcome.result.globals.at("v");
      if (v.Type().IsArray()) {
        shown = "ok";
      } else if (v.Type().kind == qasm::ScalarKind::Bool) {
        shown = v.AsBool() ? "true" : "false";
      } else {
        shown = std::to_string(v.Pattern());
      }
    }
    EXPECT_EQ(shown, expected) << declaration;
  }
  // A single element may keep braces of its own, as a Python test pins (the
  // reader: E44); a negative dimension is a number out of range (E23; the reader: E12).
  EXPECT_EQ(RunProgram("array[float[64], 2] v = {{1}, {2}};").code, 0);
  EXPECT_EQ(RunProgram("array[int[8], -1] v;").code, 23);
  // Brace lists nest no deeper than the expressions' bound.
  for (const size_t depth : {size_t{300}, size_t{100000}}) {
    const std::string list = std::string(depth, '{') + "1" + std::string(depth, '}');
    EXPECT_NE(RunProgram("array[float[64], 1] v = " + list + ";").code, 0) << depth;
  }
}

// A gate's angle parameter computes in double precision and reaches the gate whole.
TEST(TypedValueBehaviour, GateParametersReachTheGateWhole) {
  EXPECT_EQ(BuildCircuit("qubit q;\ngate g(theta) a { rz(theta * 2) a; }\ng(0.1) q;").gates, "rz(0.2) 0");
}

// Random expressions over variables of every type: each run ends in a value
// or in a code of the table.
TEST(TypedValueBehaviour, RandomExpressionsEndInAValueOrACode) {
  const std::string fixture =
      "qubit[5] q;\ncomplex[float[64]] w = 1.0 + 2.0im;\ncomplex[float[32]] k = 0.5 - 1.25im;\nfloat[32] f = 0.1;\n"
      "int[8] n = 5;\nbit[4] c = \"1101\";\narray[uint[16], 2, 3] a;\nangle[8] aq = pi / 2;\nbool b = true;\n";
  const std::vector<std::string> operands = {
      "1", "0", "2.5", "1e+308", "2im", "pi", "true", "w", "k", "f", "n", "c", "c[1]", "c[{0, 3}]", "a[1, 2]",
      "a[0]", "aq", "b", "sizeof(a, 1)", "(", ")", "measure q", "nothing", "1 / 0", "0 / 0", "\"0110\"",
      "rotr(1, 70)", "popcount(\"101\")", "sizeof(q)", "int[8](3)"};
  const std::vector<std::string> operators = {"||", "&&", "|", "^", "&", "==", "!=", "<", "<=", ">", ">=", "<<",
                                              ">>", "+", "-", "*", "/", "%", "**", "++", "im", ","};
  const std::vector<std::string> prefixes = {"-", "+", "!", "~", "", "", ""};
  const std::vector<std::string> types = {"float[64]", "uint[64]", "complex[float[64]]", "bit[4]", "angle[8]",
                                          "bool", "int[8]"};
  std::mt19937 random(20261215);
  const auto pick = [&](const std::vector<std::string>& list) { return list[random() % list.size()]; };
  for (int n = 0; n < 1500; ++n) {
    std::string text;
    const int terms = 1 + static_cast<int>(random() % 6);
    for (int t = 0; t < terms; ++t) {
      if (t > 0) text.append(" ").append(pick(operators)).append(" ");
      text.append(pick(prefixes)).append(pick(operands));
      if (random() % 5 == 0) text = "(" + text + ")";
      if (random() % 7 == 0) text = pick({"sin", "sqrt", "real", "popcount", "rotl", "int[8]", "complex"}) + "(" + text + ")";
    }
    const ProgramOutcome outcome = RunProgram(fixture + pick(types) + " v = " + text + ";");
    if (outcome.code != 0) {
      EXPECT_FALSE(QASMErrorMessage(outcome.code).empty()) << "E" << outcome.code << " " << text;
    }
  }
}

}  // namespace
}  // namespace zentrix::execution_test::typed_value_behaviour
