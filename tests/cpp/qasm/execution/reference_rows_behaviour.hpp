#pragma once
// The expression reference tables of tests/data/openqasm3 run through the tree
// front end: each row "kind|expression|expected" becomes a declaration of a
// variable of the row's kind initialised by the expression, after the
// fixture's declarations; the variable's value (or the refusal's code) is
// compared with the row's expected text.
#include <cmath>
#include <complex>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "qasm/execution/program_outcome.hpp"

namespace zentrix::execution_test {

struct ReferenceRow {
  std::string kind, text, expected;
};

// One line "kind|expression|expected" of a table; "\n" in a text a line break.
inline ReferenceRow ParseReferenceLine(const std::string& line) {
  const size_t a = line.find('|');
  const size_t b = line.rfind('|');
  std::string text;
  const std::string escaped = line.substr(a + 1, b - a - 1);
  for (size_t p = 0; p < escaped.size(); ++p) {
    const bool lineBreak = escaped[p] == '\\' && p + 1 < escaped.size() && escaped[p + 1] == 'n';
    text.push_back(lineBreak ? '\n' : escaped[p]);
    if (lineBreak) ++p;
  }
  return {line.substr(0, a), text, line.substr(b + 1)};
}

// The data lines of a file of tests/data/openqasm3: blank and "#" lines skipped.
inline std::vector<std::string> ReadDataLines(const std::string& fileName) {
  std::ifstream file(std::string(ZENTRIX_TEST_DATA_DIR) + "/openqasm3/" + fileName);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

// The rows of one table.
inline std::vector<ReferenceRow> ReadReferenceTable(const std::string& fileName) {
  std::vector<ReferenceRow> rows;
  for (const std::string& line : ReadDataLines(fileName)) rows.push_back(ParseReferenceLine(line));
  return rows;
}

inline std::vector<std::string> SplitText(const std::string& text, char separator) {
  std::vector<std::string> fields;
  std::istringstream in(text);
  for (std::string field; std::getline(in, field, separator);) fields.push_back(field);
  if (!text.empty() && text.back() == separator) fields.emplace_back();
  return fields;
}

// The declared type of a row's variable; empty for a kind not run here.
inline std::string RowType(const ReferenceRow& row) {
  const size_t hash = row.expected.find('#');
  const std::string shape = hash == std::string::npos ? "" : row.expected.substr(hash + 1);
  const auto arrayOf = [&](const std::string& element) {
    return shape.empty() ? element : "array[" + element + ", " + shape + "]";
  };
  if (row.kind == "f64") return "float[64]";
  if (row.kind == "u64") return "uint[64]";
  if (row.kind == "c128") return "complex[float[64]]";
  if (row.kind == "c64") return "complex[float[32]]";
  if (row.kind == "bool") return "bool";
  if (row.kind == "bits") return "bit[" + std::to_string(row.expected.size() - 1) + "]";
  if (row.kind == "angle") {
    const size_t comma = row.expected.find(',');
    return "angle[" + (comma == std::string::npos ? std::string("64") : row.expected.substr(comma + 1)) + "]";
  }
  if (row.kind == "carr") return arrayOf("complex[float[64]]");
  if (row.kind == "sarr") return arrayOf("float[64]");
  if (row.kind == "aarr") return arrayOf("angle[64]");
  return "";
}

inline bool SameDouble(double got, const std::string& expected) {
  const double want = std::strtod(expected.c_str(), nullptr);
  if (std::isnan(want)) return std::isnan(got);
  return got == want && std::signbit(got) == std::signbit(want);
}

// "re,im" exactly, or "re,im,tolerance" within tolerance * max(1, |expected|).
inline bool SameComplex(std::complex<double> got, const std::string& expected) {
  const std::vector<std::string> parts = SplitText(expected, ',');
  if (parts.size() < 2) return false;
  const std::complex<double> want(std::strtod(parts[0].c_str(), nullptr), std::strtod(parts[1].c_str(), nullptr));
  if (parts.size() > 2) {
    return std::abs(got - want) <= std::strtod(parts[2].c_str(), nullptr) * std::max(1.0, std::abs(want));
  }
  return SameDouble(got.real(), parts[0]) && SameDouble(got.imag(), parts[1]);
}

inline bool SameScalar(const std::string& kind, const qasm::ClassicalValue& value, const std::string& expected) {
  using qasm::ScalarKind;
  const ScalarKind held = value.Type().kind;
  if (kind == "f64" || kind == "sarr") return held == ScalarKind::Float && SameDouble(value.AsFloat(), expected);
  if (kind == "u64") return held == ScalarKind::UInt && std::to_string(value.Pattern()) == expected;
  if (kind == "c128" || kind == "c64" || kind == "carr") {
    return held == ScalarKind::Complex && SameComplex(value.AsComplex(), expected);
  }
  if (kind == "bool") return held == ScalarKind::Bool && value.AsBool() == (expected == "1");
  if (kind == "angle" || kind == "aarr") {
    return held == ScalarKind::Angle && std::to_string(value.Pattern()) == expected.substr(0, expected.find(','));
  }
  if (kind == "bits") {
    std::string text = "b";
    const auto& bits = value.Bits().bits;
    for (auto it = bits.rbegin(); it != bits.rend(); ++it) text.push_back(static_cast<char>('0' + *it));
    return text == expected;
  }
  return false;
}

// Whether the tree front end gives the row's expected outcome after fixture.
inline bool RowHolds(const ReferenceRow& row, const std::string& fixture) {
  const ProgramOutcome outcome = RunProgram(fixture + RowType(row) + " v = " + row.text + ";\n");
  if (row.expected[0] == '!') {
    return outcome.code == std::stoi(row.expected.substr(1, row.expected.find('@') - 1));
  }
  if (outcome.code != 0) return false;
  const auto found = outcome.result.globals.find("v");
  if (found == outcome.result.globals.end()) return false;
  const qasm::ClassicalValue& value = found->second;
  const size_t hash = row.expected.find('#');
  if (hash == std::string::npos || hash == row.expected.size() - 1) {
    return SameScalar(row.kind, value, row.expected.substr(0, hash));
  }
  const std::vector<std::string> want = SplitText(row.expected.substr(0, hash), ';');
  if (!value.Type().IsArray() || value.Elements().size() != want.size()) return false;
  for (size_t e = 0; e < want.size(); ++e) {
    if (!SameScalar(row.kind, value.Elements()[e], want[e])) return false;
  }
  return true;
}

}  // namespace zentrix::execution_test
