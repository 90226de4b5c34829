// The numbered reports of refused QASM 2 sources: code, text, joining words,
// line and position, as the importer composes them. Positions follow the
// reader's column counter: the first line counts its characters from 1, every
// later line from 2 (a line end sets the counter to 1).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "qasm/qasm2_declaration_faults.hpp"
#include "qasm2_test_support.hpp"

namespace zentrix {
namespace {

using qasm2_test::FirstLine;
using qasm2_test::RefuseText;

const std::map<int32_t, std::string> kMessages = {
    {1, "An identifier is expected. This error could also be because you are using a reserved keyword as a "
        "variable or a register name, or the variable is not in the current scope."},
    {2, "Duplicate definition."},
    {4, "Left parenthesis expected."},
    {5, "Parameter expected."},
    {6, "Unexpected end of file."},
    {7, "Right parenthesis expected."},
    {9, "Semicolon expected."},
    {10, "Left square bracket expected."},
    {11, "Right square bracket expected."},
    {12, "Non-negative integer expected."},
    {13, "Quotation mark expected."},
    {18, "Undefined or invalid parameter."},
    {19, "Error in arithmetic expression."},
    {22, "Invalid instruction passed."},
    {23, "The number provided is out of range."},
    {24, "User-defined gate not found."},
    {25, "The parameter list does not match."},
    {26, "Invalid Register Name."},
    {27, "Invalid operator."},
    {28, "Classical register expected."},
    {31, "The provided file does not comply with the QASM 2.0 standard."},
    {33, "Check for equality expected."},
    {35, "Recursive inclusion of a user-defined gate is not supported at this time."},
    {37, "Invalid classical bit."},
    {58, "Mismatch of register sizes used in the instruction."},
    {87, "Error generating instruction. This may be due to an incorrect register index or an incorrect "
         "instruction format."},
};

std::string ReportLine(int32_t code, int line, int position) {
  std::string report = "Error E";
  report += std::to_string(code);
  report += ": ";
  report += kMessages.at(code);
  report += " Found in line: ";
  report += std::to_string(line);
  report += " at character position: ";
  report += std::to_string(position);
  return report;
}

struct Case {
  std::string source;
  int32_t code;
  int line;
  int position;
};

// What a loud import of text prints; its exception only names the language.
std::string PrintedReport(const std::string& text) {
  qasm2 importer;
  qasm2_test::RecordGateWords(importer);
  ::testing::internal::CaptureStdout();
  try {
    importer.ImportText(text, "", "append", false);
  } catch (const RunTimeError& error) {
    EXPECT_STREQ(error.what(), "Error importing QASM2 source file.");
  }
  return ::testing::internal::GetCapturedStdout();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

// The printed report and the quiet exception carry the same first line, then
// the source's own line (lineText) and a caret under the named position
// (position 0 and any past the line: just after its end).
void ExpectLineAndCaret(const std::string& source, const std::string& quietReport, const std::string& lineText,
                        int position) {
  const std::vector<std::string> quiet = Lines(quietReport);
  const std::vector<std::string> printed = Lines(PrintedReport(source));
  ASSERT_EQ(quiet.size(), 4u) << quietReport;
  ASSERT_EQ(printed.size(), 5u) << source;
  EXPECT_EQ(printed[0], quiet[0]) << source;
  EXPECT_EQ(printed[1], "") << source;
  const size_t column = position == 0 ? lineText.size() : std::min<size_t>(position - 1, lineText.size());
  const std::string caret = std::string(column, ' ') + "^";
  EXPECT_EQ(std::vector<std::string>(printed.begin() + 2, printed.end()),
            (std::vector<std::string>{lineText, caret, ""}))
      << source;
  EXPECT_EQ(std::vector<std::string>(quiet.begin() + 1, quiet.end()), (std::vector<std::string>{lineText, caret, ""}))
      << source;
}

void ExpectReports(const std::vector<Case>& cases, const std::string& prefix = "") {
  for (const Case& c : cases) {
    const qasm2_test::Refusal refusal = RefuseText(prefix + c.source);
    EXPECT_EQ(refusal.code, c.code) << c.source;
    EXPECT_EQ(FirstLine(refusal.report), ReportLine(c.code, c.line, c.position)) << c.source;
    const std::vector<std::string> sourceLines = Lines(prefix + c.source);
    ASSERT_LE(c.line, static_cast<int>(sourceLines.size())) << c.source;
    ExpectLineAndCaret(prefix + c.source, refusal.report, sourceLines[c.line - 1], c.position);
  }
}

TEST(QASM2ErrorReports, DeclarationPass) {
  std::vector<Case> cases;
  for (const qasm2_test::PlacedFault& fault : qasm2_test::kDeclarationSyntaxFaults) {
    cases.push_back({fault.source, fault.code, fault.line, fault.position});
  }
  ExpectReports(cases);
  // Faults of names, which the importer finds in the tree.
  ExpectReports({
      {"qreg q[2];\ncreg q[2];", 2, 2, 6},
      {"qreg q[1];\ngate q a { }", 2, 2, 6},
      {"qreg h[2];", 1, 1, 5},
      {"gate h a { }", 1, 1, 5},
  });
}

// Every declaration of the file is read before any statement runs: a
// declaration's fault wins over a statement's written before it, a gate
// body's included, and a statement's fault comes in its turn among the others.
TEST(QASM2ErrorReports, DeclarationFaultsComeFirstStatementFaultsInTheirTurn) {
  ExpectReports({
      {"qreg q[1];\nx q[0] q;\nqreg r[-1];", 12, 3, 8},
      {"gate g a { x a }\nqreg q[-1];", 12, 2, 8},
      {"qreg q[1];\nh q[0]\ngate g(e) a { }", 5, 3, 8},
      {"qreg q[1];\nfoo q[0];\nx q[0] q;", 24, 2, 10},
  });
}

TEST(QASM2ErrorReports, StatementPass) {
  const std::string prefix = "qreg q[2];\ncreg c[2];\n";
  ExpectReports(
      {
          {"foo q[0];", 24, 3, 10},
          {"h\nq[0];", 18, 3, 0},  // the operands must start on the word's line
          {"x r[0];", 18, 3, 3},
          {"cx q[0], q[2];", 23, 3, 13},
          {"rx(x) q[0];", 19, 3, 5},
          {"rx(0.5) q;", 18, 3, 11},
          {"cp(0.1, 0.2) q[0], q[1];", 18, 3, 25},
          {"cs q[0], q[1];", 22, 3, 15},
          {"x", 6, 3, 3},
          {"if (c == 9) x q[0];", 37, 3, 20},
          {"if (d == 1) x q[0];", 28, 3, 6},
          {"if c == 1) x q[0];", 4, 3, 5},
          {"if (c = 1) x q[0];", 33, 3, 10},
          {"if (c[2] == 1) x q[0];", 23, 3, 8},
          {"if (c == 1 x q[0];", 7, 3, 13},
          {"if (c > 1) x q[0];", 10, 3, 8},
          {"measure q[0] -> c;", 10, 3, 19},
          {"measure q -> c[0];", 9, 3, 16},
          {"measure z -> c;", 26, 3, 10},
          {"measure q -> 5;", 28, 3, 15},
          // An undeclared name is a wrong register name, a reserved gate word included.
          {"measure q -> y;", 26, 3, 15},
          {"measure q -> w;", 26, 3, 15},
          {"measure q[0] -> y[0];", 26, 3, 18},
          {"measure q[0] -> [0];", 28, 3, 18},
          // A value wider than its register (2^64 and 2^66 - 1 against 2 bits, 2 against one bit).
          {"if (c == 18446744073709551616) x q[0];", 12, 3, 30},
          {"if (c == 73786976294838206463) x q[0];", 12, 3, 30},
          {"if (c[0] == 18446744073709551616) x q[0];", 12, 3, 33},
          {"measure q - c;", 27, 3, 14},
          {"measure q[2] -> c[0];", 23, 3, 12},
          {"gate g a { foo a; }", 22, 3, 15},
          {"gate g a { g a; }", 22, 3, 13},
          {"gate g a { x q; }", 10, 3, 16},
          {"gate g a { x b; }", 1, 3, 15},
          {"gate g a { x q[5]; }", 23, 3, 17},
      },
      prefix);
  ExpectReports({{"measure q -> d;", 58, 4, 16}}, prefix + "creg d[1];\n");
}

// Where a report points follows the reader's own reading, token by token: a
// block comment is skipped only where a statement begins, "*/" is read before
// a "/" in it could begin a comment, and a word at the end of its line, pushed
// back, leaves the position at 0 (the caret at the line's end).
TEST(QASM2ErrorReports, CommentsQuotesAndLineEndsKeepTheirPlaces) {
  ExpectReports(
      {
          {"h /* c */ q[0];", 18, 2, 3},
          {"x q[0]4\n", 18, 2, 0},
          {"rz(pi*//2) q[0];\n", 18, 2, 6},
          {"rz(pi*/*2) q[0];\n", 18, 2, 6},
          {"\"a gate-based\" x q[0];\n", 1, 2, 8},
          {"gate g a {\nu1 (/*pi) a;\n}\ng q[0];", 18, 5, 8},
      },
      "qreg q[2];\n");
  // An include name broken over lines is gathered across them, and an include
  // glued to the word before it is read too; neither file is read.
  for (const std::string source :
       {"qreg q[1];\ninclude \"a\n.inc\";\n", "OPENQASM 2.0include \"a.inc\";\nqreg q[1];"}) {
    auto importer = qasm2_test::RecordingImporter();
    EXPECT_THROW(
        {
          try {
            importer->ImportText(source, "", "append", false);
          } catch (const RunTimeError& error) {
            EXPECT_STREQ(error.what(), "Can't open the include file: a.inc");
            throw;
          }
        },
        RunTimeError)
        << source;
  }
  EXPECT_EQ(qasm2_test::Calls(*qasm2_test::Import("qreg q[1];\ninclude \"qe\nlib1.inc\";\nx q[0];")),
            std::vector<std::string>{"x 0"});
  // An include inside a comment is never read, so its missing file is no failure.
  EXPECT_EQ(qasm2_test::Calls(*qasm2_test::Import("qreg q[1];\n/* x q[0];\ninclude \"nofile.inc\";\n*/ x q[0];\n")),
            std::vector<std::string>{"x 0"});
}

TEST(QASM2ErrorReports, CarryTheSourceLineAndCaretWhenQuiet) {
  EXPECT_EQ(RefuseText("qreg q[2];\ncreg c[2];\nfoo q[0];\nh q;").report,
            ReportLine(24, 3, 10) + "\nfoo q[0];\n         ^\n");
  // A line break pushed back leaves the caret at the end of the line before it.
  EXPECT_EQ(RefuseText("qreg q[2];\nh\nq[0];").report, ReportLine(18, 2, 0) + "\nh\n ^\n");
  EXPECT_EQ(RefuseText("OPENQASM 3.0;").report, ReportLine(31, 1, 12) + "\nOPENQASM 3.0;\n           ^\n");
}

// The line shown is the source's own: whatever its line ends, with what
// follows a ";" and characters beyond ASCII; the caret counts a character
// of several bytes once, so that it stands under the named place.
TEST(QASM2ErrorReports, ShowTheSourceLineAsWritten) {
  struct LineCase {
    std::string source;
    int32_t code;
    int line;
    int position;
    std::string shown;
    size_t caret_blanks;
  };
  const std::vector<LineCase> cases = {
      {"qreg q[1];\r\nfoo q[0]; // q\r\nx q[0];", 24, 2, 10, "foo q[0]; // q", 9},
      {"qreg q[1];\n\rx q[0]; foo q[0];\n\r", 24, 2, 18, "x q[0]; foo q[0];", 17},
      {"qreg q[1];\rx q[0];\r\n\nx q[5];", 23, 4, 6, "x q[5];", 5},
      {"qreg q[1];\n/* \xCF\x80 */ foo q[0];", 24, 2, 19, "/* \xCF\x80 */ foo q[0];", 17},
  };
  for (const LineCase& c : cases) {
    const qasm2_test::Refusal refusal = RefuseText(c.source);
    EXPECT_EQ(refusal.code, c.code) << c.source;
    EXPECT_EQ(refusal.report, ReportLine(c.code, c.line, c.position) + "\n" + c.shown + "\n" +
                                  std::string(c.caret_blanks, ' ') + "^\n")
        << c.source;
    EXPECT_EQ(PrintedReport(c.source), ReportLine(c.code, c.line, c.position) + "\n\n" + c.shown + "\n" +
                                           std::string(c.caret_blanks, ' ') + "^\n")
        << c.source;
  }
}

TEST(QASM2ErrorReports, EntryPointChecksPrintTheirOwnText) {
  struct EntryCase {
    std::string source;
    bool strict;
    int32_t code;
    std::string report;
  };
  const std::vector<EntryCase> cases = {
      {"OPENQASM 2.0;\ninclude \"qelib1.inc\";\n", false, 29,
       "Error: At least one quantum register must be defined.\n"},
      {"qreg q[0];", false, 30, "Error: At least one qubit must be defined.\n"},
      {"qreg q[1];", true, 31, "Error: The given file is not QASM 2.0 standard source file.\n"},
      {"OPENQASM 2.0;\nqreg q[1];", true, 17, "Error: Default include file \"qelib1.inc\" is not included.\n"},
      // A source the declaration pass accepts nothing of: no registers, never "No error.".
      {"", false, 29, "Error: At least one quantum register must be defined.\n"},
      {"// only a comment\n", true, 31, "Error: The given file is not QASM 2.0 standard source file.\n"},
      {"h q[0];", false, 29, "Error: At least one quantum register must be defined.\n"},
  };
  for (const EntryCase& c : cases) {
    const qasm2_test::Refusal refusal = RefuseText(c.source, c.strict);
    EXPECT_EQ(refusal.code, c.code) << c.source;
    EXPECT_EQ(refusal.report, c.report) << c.source;
  }
}

TEST(QASM2ErrorReports, ReservedWordsWithoutAGateAreRefusedNamingTheInstruction) {
  for (const std::string word : {"cs", "csdg", "ct", "dcx", "rv", "ryy", "rzx", "nop", "gphase", "r", "pi"}) {
    const qasm2_test::Refusal refusal = RefuseText("qreg q[2];\n" + word + " q[0], q[1];");
    EXPECT_EQ(refusal.code, 22) << word;
  }
}

TEST(QASM2ErrorReports, AnExceptionOfAGateMethodBecomesCode87) {
  auto importer = std::make_unique<qasm2>();
  importer->quiet = true;
  importer->gate_word_hook = [](QuantumCircuit&, const GateWord&, std::span<const int64_t>,
                                std::span<const double>) -> std::unique_ptr<Gate> {
    throw RunTimeError("Invalid qubit passed to the gate instruction.");
  };
  for (const std::string statement : {"h q[0];", "measure q[0] -> c[0];", "gate g a { x a; }\ng q[0];"}) {
    try {
      importer->ImportText("qreg q[1];\ncreg c[1];\n" + statement, "", "append", false);
      ADD_FAILURE() << statement;
    } catch (const RunTimeError& error) {
      EXPECT_EQ(importer->error_code, 87) << statement;
      EXPECT_EQ(FirstLine(error.what()).substr(0, 11), "Error E87: ") << statement;
    }
  }
}

}  // namespace
}  // namespace zentrix
