// Expressions as programs observe them through the tree front end: the
// reference tables of values (computed by their scripts beside the data,
// never by the library), variables of every type read as operands, index
// operands and array selections against numpy, the nesting bound, and
// measurements read where a value is needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "qasm/execution/program_outcome.hpp"
#include "qasm/execution/reference_rows_behaviour.hpp"

namespace zentrix::execution_test::expression_behaviour {
namespace {

// The variables the scripts' expressions name, as a program declares them.
const std::string kFixtureII =
    "qubit[5] q;\ncomplex[float[64]] w = 1.0 + 2.0im;\ncomplex[float[32]] k = 0.5 - 1.25im;\nfloat[32] f = 0.1;\n"
    "float[64] fl = 6.9;\nfloat[64] neg = -1.0;\nint[8] n = 5;\nbit[4] c = \"1101\";\narray[uint[16], 2, 3] a;\n";

const std::string kFixtureIII =
    "qubit[5] q;\nint[8] i = 6;\nfloat[64] fr = 6.0;\nfloat[32] f = 0.1;\nbit[4] c = \"0110\";\nbit[2] zb;\n"
    "angle[64] ah = pi;\nangle[8] aq = pi / 2;\narray[bool, 2] b = {false, true};\ncomplex[float[64]] w = 1.0 + 2.0im;\n"
    "uint[16] uv = 300;\narray[uint[16], 2, 3] a;\nbit[3] cb = \"011\";\narray[bool, 4] ba = {true, true, true, true};\n"
    "array[bool, 4] bf = {true, true, false, true};\nint[16] nb = 256;\nfloat[64] nz = -0.0;\n"
    "complex[float[64]] ci = 1.0im;\nangle[64] az;\narray[float[64], 2] fa = {0.0, 5.0};\n"
    "array[complex[float[64]], 3] ca = {1.0 + 2.0im, 3.0 - 4.0im, -0.5};\n"
    "array[complex[float[64]], 3] cc = {0.0, 1.0im, 2.0};\narray[complex[float[32]], 2] cf = {0.5 - 1.25im, 0.1};\n"
    "array[float[64], 2, 3] m = {{0.0, 1.5, 3.0}, {4.5, 6.0, 7.5}};\narray[float[64], 1, 3] mm = {{7.0, 8.0, 9.0}};\n"
    "array[int[32], 3] ia = {1, -2, 3};\narray[uint[64], 2] ub = {9223372036854775808, 18446744073709551615};\n"
    "array[float[32], 2] fb = {1.0, 0.1};\narray[bool, 2] bd = {true, false};\n"
    "array[angle[64], 2] an = {pi / 2, -2 * pi / 18446744073709551616.0};\n"
    "array[float[64], 2, 2, 2] k3 = {{{0.0, 1.0}, {2.0, 3.0}}, {{4.0, 5.0}, {6.0, 7.0}}};\n"
    "array[float[64], 2] fn = {-pi / 2, 7.0};\n";

struct Table {
  const char* file;
  const std::string* fixture;
};

// Rows the tree does not give yet, as "file|kind|text": each is checked to
// differ still, so that the list shrinks as they are settled.
std::set<std::string> NotYetSettled() {
  const std::vector<std::string> lines = ReadDataLines("expression_rows_not_yet_settled.txt");
  return {lines.begin(), lines.end()};
}

// The language's outcome of table rows where the earlier reader's evaluators
// gave another, keyed "file|kind|text" (expression_language_values.txt, from
// its script beside the data).
const std::map<std::string, std::string>& LanguageTableValues() {
  static const std::map<std::string, std::string> values = [] {
    std::map<std::string, std::string> read;
    for (const std::string& line : ReadDataLines("expression_language_values.txt")) {
      const size_t bar = line.rfind('|');
      read[line.substr(0, bar)] = line.substr(bar + 1);
    }
    return read;
  }();
  return values;
}

TEST(ExpressionBehaviour, ReferenceRowsHold) {
  static const std::string kNoFixture = "qubit[5] q;\n";
  const Table tables[] = {
      {"expression_values.txt", &kNoFixture},
      {"expression_values_ii.txt", &kFixtureII},
      {"expression_values_iii.txt", &kFixtureIII},
  };
  const std::set<std::string> unsettled = NotYetSettled();
  int held = 0;
  size_t replaced = 0;
  for (const Table& table : tables) {
    for (ReferenceRow row : ReadReferenceTable(table.file)) {
      if (RowType(row).empty()) continue;  // program inputs: their own test
      std::string key = std::string(table.file) + "|" + row.kind + "|" + row.text;
      for (size_t p = key.find('\n'); p != std::string::npos; p = key.find('\n')) key.replace(p, 1, "\\n");
      const auto language = LanguageTableValues().find(key);
      if (language != LanguageTableValues().end()) {
        row.expected = language->second;
        ++replaced;
      }
      const bool holds = RowHolds(row, *table.fixture);
      if (unsettled.count(key) != 0) {
        EXPECT_FALSE(holds) << key << ": now settled, take it out of the list";
      } else {
        EXPECT_TRUE(holds) << key << " expected " << row.expected;
        held += holds ? 1 : 0;
      }
    }
  }
  EXPECT_GT(held, 100);
  EXPECT_EQ(replaced, LanguageTableValues().size()) << "a row of the language's outcomes names no table row";
}

// Refused expressions carry their code.
TEST(ExpressionBehaviour, FailuresCarryTheirCode) {
  const std::pair<const char*, int32_t> cases[] = {
      {"2 ++ 3", 48}, {"(1 + 2", 7}, {"complex[int](2)", 46}, {"int 2", 4}, {"nothing + 1", 18},
      {"7 / 0", 20},  {")", 0},      {"sizeof(1)", 65},
      // A function name without its parentheses.
      {"sin 1", 4},   {"sizeof 1", 4},
      // A unary "+" still needs its operand; rotl takes no float.
      {"+", 0},       {"2 * +", 0},  {"rotl(1.5, 1)", 42},
      // A complex number has no truth value, on either side of "&&".
      {"1im && true", 48}, {"true && 1im", 48},
  };
  for (const auto& [text, code] : cases) {
    const ProgramOutcome outcome = RunProgram("qubit[5] q;\nfloat[64] v = " + std::string(text) + ";");
    if (code == 0) {
      EXPECT_NE(outcome.code, 0) << text;
    } else {
      EXPECT_EQ(outcome.code, code) << text;
    }
  }
  // The tree's codes: an unknown name is undefined wherever it stands (E18;
  // the reader: E65), a measured value is read only in a program run (E83;
  // the reader: E29), and a float takes no measured bits (E42).
  for (const auto& [text, code] : {std::pair{"float[64] v = sizeof(a)", 18}, std::pair{"int[64] v = measure q", 83},
                                   std::pair{"float[64] v = measure q", 42}}) {
    EXPECT_EQ(RunProgram("qubit[5] q;\n" + std::string(text) + ";").code, code) << text;
  }
}

// A built-in function's argument too many is refused at the comma before it,
// where its ")" was due; too few at the function's name.
TEST(ExpressionBehaviour, ArgumentCountRefusalsNameTheirToken) {
  const std::pair<const char*, const char*> cases[] = {
      {"mod(1, 2, 3)", "E7@3:23"}, {"sizeof(fa, 0, 1)", "E7@3:27"},
      {"mod(1)", "E88@3:15"},      {"sin(nothing, 2)", "E18@3:19"},
  };
  for (const auto& [text, outcome] : cases) {
    EXPECT_EQ(Brief(RunProgram("qubit[5] q;\narray[float[64], 2] fa;\nfloat[64] v = " + std::string(text) + ";")),
              outcome)
        << text;
  }
}

// Variables of every type read as operands.
TEST(ExpressionBehaviour, VariablesOfEveryTypeAsOperands) {
  const std::string fixture =
      "qubit[5] q;\nbit[4] c = \"0101\";\nint[8] i = -6;\narray[float[64], 3] f = {1.5, 2.5, 0.0};\n"
      "float[64] g = -1.0;\nfloat[64] hh = 2.5;\narray[int[32], 3, 4] a = {{0, 10, 20, 30}, {40, 50, 60, 70}, "
      "{80, 90, 100, 110}};\ncomplex[float[64]] zz = 3.75 - 1.0im;\nbool b = true;\n";
  struct Case {
    const char* type;
    const char* text;
    double value;
    int32_t code;  // 0: the value
  };
  const Case cases[] = {
      {"float[64]", "c[2]", 1, 0},          {"float[64]", "c[1]", 0, 0},          {"float[64]", "c[7]", 0, 41},
      {"float[64]", "i", -6, 0},            {"float[64]", "i[1]", 1, 0},          {"float[64]", "f[1]", 2.5, 0},
      {"float[64]", "a[1, 2]", 60, 0},      {"float[64]", "a[2][1]", 90, 0},      {"float[64]", "a[2, 1][1]", 1, 0},
      {"float[64]", "a[3, 0]", 0, 41},      {"float[64]", "b + 1", 2, 0},         {"float[64]", "sizeof(a)", 3, 0},
      {"float[64]", "sizeof(a, 1)", 4, 0},  {"float[64]", "sizeof(a[0])", 4, 0},  {"float[64]", "nothing", 0, 18},
      {"float[64]", "zz", 0, 42},  // a complex number has no real conversion
      {"uint[64]", "c[0]", 1, 0},           {"uint[64]", "hh", 2, 0},             {"uint[64]", "a[-1, -1]", 110, 0},
      {"uint[64]", "b", 1, 0},              {"uint[64]", "2.9", 2, 0},            {"uint[64]", "nothing", 0, 18},
  };
  for (const Case& c : cases) {
    const ProgramOutcome outcome = RunProgram(fixture + c.type + " v = " + c.text + ";");
    EXPECT_EQ(outcome.code, c.code) << c.type << " v = " << c.text;
    if (outcome.code != 0 || c.code != 0) continue;
    const qasm::ClassicalValue& v = outcome.result.globals.at("v");
    const double got = v.Type().kind == qasm::ScalarKind::Float ? v.AsFloat() : static_cast<double>(v.Pattern());
    EXPECT_EQ(got, c.value) << c.type << " v = " << c.text;
  }
  // A bit register or a set of its bits reads as an unsigned integer of its
  // width; the language gives it no float conversion (the reader's float
  // evaluator read c as 5 and c[{0, 2}] as 3).
  for (const char* text : {"c", "c[{0, 2}]"}) EXPECT_EQ(RunProgram(fixture + "float[64] v = " + text + ";").code, 42);
  // A bit register converts to an integer of its own width only (the
  // language's rule; the reader read c as 5, c[{2, 0}] as 3, "0110" as 6).
  for (const char* text : {"c", "c[{2, 0}]", "\"0110\""}) {
    EXPECT_EQ(RunProgram(fixture + "uint[64] v = " + text + ";").code, 50) << text;
  }
  // sizeof takes arrays: a qubit register is none (E77; the reader: 5).
  EXPECT_EQ(RunProgram(fixture + "float[64] v = sizeof(q);").code, 77);
}

// A gate's parameter hides a global variable of its name.
TEST(ExpressionBehaviour, GateParametersWinOverVariables) {
  EXPECT_EQ(BuildCircuit("qubit q;\nfloat[64] theta = 1.0;\ngate g(theta) a { rx(theta * 2) a; }\ng(0.25) q;").gates,
            "rx(0.5) 0");
}

// Each recursive form evaluates at depth 255 and is refused (E19) beyond.
TEST(ExpressionBehaviour, NestingIsBounded) {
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
  const Form forms[] = {{"(", "1", ")"}, {"- ", "1", ""}, {"! ", "0", ""}, {"2 ** ", "1", ""}};
  for (const Form& form : forms) {
    EXPECT_EQ(RunProgram("float[64] v = " + nested(250, form.open, form.core, form.close) + ";").code, 0) << form.open;
    // Deeper nesting meets the one bound of every nesting, E48 (the reader: E19).
    EXPECT_EQ(RunProgram("float[64] v = " + nested(300, form.open, form.core, form.close) + ";").code, 48)
        << form.open;
  }
  EXPECT_NE(RunProgram("float[64] v = " + nested(100000, "(", "1", ")") + ";").code, 0);
}

// Index operands of a register of five qubits, as the gates they address.
TEST(ExpressionBehaviour, IndexOperandsOfARegister) {
  const std::pair<const char*, const char*> cases[] = {
      {"[7]", "E41"},         {"[-1]", "x 4"},        {"[-9]", "E41"},        {"[-5]", "x 0"},
      {"[4:-1:1]", "x 4; x 3; x 2; x 1"},
      {"[:2]", "x 0; x 1; x 2"}, {"[1:]", "x 1; x 2; x 3; x 4"},          {"[:]", "x 0; x 1; x 2; x 3; x 4"},
      {"[0 / 0]", "E20"},    {"[1 2]", "E11"},       {"[{1, 2]", "E51"},     {"[9223372036854775807]", "E41"},
  };
  for (const auto& [index, outcome] : cases) {
    const BuiltCircuit built = BuildCircuit("qubit[5] q;\nx q" + std::string(index) + ";");
    EXPECT_EQ(built.code == 0 ? built.gates : "E" + std::to_string(built.code), outcome) << index;
  }
  // A one-qubit gate applies to each qubit of a set, a repeated one again
  // (the reader: E75); a gate's set past the register is a bad register, E26,
  // as for every gate statement (the reader: E41).
  for (const auto& [index, outcome] : {std::pair{"[{3, 1, 3}]", "x 3; x 1; x 3"}, std::pair{"[{7, -1}]", "E26"}}) {
    const BuiltCircuit built = BuildCircuit("qubit[5] q;\nx q" + std::string(index) + ";");
    EXPECT_EQ(built.code == 0 ? built.gates : "E" + std::to_string(built.code), outcome) << index;
  }
}

// Loop ranges are the integers they name.
TEST(ExpressionBehaviour, LoopRanges) {
  const std::pair<const char*, const char*> cases[] = {
      {"[2:5]", "ok 2345"},
      {"[-3:3]", "ok -3-2-10123"},
      {"[0:9000000000000000000:9000000000000000000]", "ok 09000000000000000000"},
      {"[3:-1:0]", "ok 3210"},
      {"[4:1]", "ok "},
  };
  for (const auto& [range, outcome] : cases) {
    EXPECT_EQ(Coded(RunProgram("for int[64] i in " + std::string(range) + " { print(i); }")), outcome) << range;
  }
}

std::vector<uint64_t> Numbers(const std::string& text) {
  std::istringstream in(text);
  std::vector<uint64_t> values;
  for (uint64_t v; in >> v;) values.push_back(v);
  return values;
}

std::string Listed(const std::vector<uint64_t>& values) {
  std::string out;
  for (const uint64_t v : values) out += (out.empty() ? "" : ", ") + std::to_string(v);
  return out;
}

// A brace list of the given dimensions whose elements count from next on.
std::string Initialiser(std::span<const uint64_t> dims, uint64_t& next) {
  if (dims.empty()) return std::to_string(next++);
  std::string out = "{";
  for (uint64_t k = 0; k < dims[0]; ++k) out += (k == 0 ? "" : ", ") + Initialiser(dims.subspan(1), next);
  return out + "}";
}

// Random selections of arrays compared with numpy's
// (tests/data/openqasm3/make_index_cases.py): an array whose elements are
// their own row-major positions, read through the selection.
TEST(ExpressionBehaviour, ArraySelectionsMatchNumpy) {
  std::ifstream file(std::string(ZENTRIX_TEST_DATA_DIR) + "/openqasm3/index_cases.txt");
  ASSERT_TRUE(file.is_open());
  int rows = 0;
  int refused = 0;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields = SplitText(line, '|');
    if (fields.size() == 3) fields.emplace_back();
    ASSERT_EQ(fields.size(), 4u) << line;
    const std::vector<uint64_t> dims = Numbers(fields[0]);
    const std::vector<uint64_t> shape = Numbers(fields[3]);
    // An empty selection has no array type to hold it.
    if (std::find(shape.begin(), shape.end(), 0) != shape.end()) continue;
    uint64_t next = 0;
    const std::string declared = shape.empty() ? "int[64] v" : "array[int[64], " + Listed(shape) + "] v";
    const std::string program = "array[int[64], " + Listed(dims) + "] a = " + Initialiser(dims, next) + ";\n" +
                                declared + " = a" + fields[1] + ";";
    const ProgramOutcome outcome = RunProgram(program);
    if (outcome.code != 0) {
      // An index or slice bound past the end is refused (E41, E112) where
      // numpy clips it: the language's rule.
      EXPECT_TRUE(outcome.code == 41 || outcome.code == 112) << program << " E" << outcome.code;
      ++refused;
      continue;
    }
    const qasm::ClassicalValue& v = outcome.result.globals.at("v");
    std::vector<uint64_t> flat;
    if (v.Type().IsArray()) {
      for (const qasm::ClassicalValue& element : v.Elements()) flat.push_back(element.Pattern());
    } else {
      flat.push_back(v.Pattern());
    }
    EXPECT_EQ(flat, Numbers(fields[2])) << program;
    ++rows;
  }
  EXPECT_GE(rows, 80);
  EXPECT_LT(refused, rows);
}

}  // namespace
}  // namespace zentrix::execution_test::expression_behaviour

