/*
 * Checks how the QASM 2 importer reads words, comments and line ends, judging each one by what the
 * import makes of it. Every case follows a two-qubit register and is either refused with an
 * expected error code, or imported and its recorded calls compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "qasm2_test_support.hpp"

namespace zentrix {
namespace {

TEST(QASM2Tokens, DelimiterStringGivesTheDelimiterKinds) {
  const qasm2 importer;
  // The four whitespace characters come first, ahead of the punctuation.
  ASSERT_EQ(importer.delimiters.size(), 35u);
  EXPECT_EQ(importer.delimiters.substr(0, 4), "\t\r\n ");
  EXPECT_EQ(importer.delimiters[4], '!');
  EXPECT_EQ(importer.delimiters[20], ';');
  EXPECT_EQ(importer.delimiters[34], '~');
  EXPECT_EQ(importer.GetLanguageName(), "QASM2");
  EXPECT_EQ(importer.error_code, 0);
}

// How the words of a source are read, seen through what the import makes of them.
TEST(QASM2Tokens, WordsCommentsAndLineEndsAsTheImportReadsThem) {
  struct Case {
    std::string body;  // after qreg q[2];
    std::vector<std::string> calls;
    int32_t code = 0;  // 0: imported
  };
  using Calls = std::vector<std::string>;
  // These cases show that block comments nest, that a line comment inside one hides its close
  // until the line ends, and that an unclosed one gives code 6. A mixed-case Cx gives 24.
  const std::vector<Case> cases = {
      {"U(0,0,0) q[0]; u(0,0,0) q[0]; CX q[0],q[1]; cx q[0],q[1]; cnot q[0],q[1];",
       Calls{"u 0", "u 0", "cx 0 1", "cx 0 1", "cx 0 1"}},
      {"Cx q[0], q[1];", {}, 24},
      {"rz(2pi) q[0];", {}, 19},
      {"rz(2 pi) q[0];", {}, 18},
      {"x q[0]; // c\nx q[1]; // d", Calls{"x 0", "x 1"}},
      {"x q[0];\r\nx\tq[1];", Calls{"x 0", "x 1"}},
      {"/* a /* b */ c */ x q[0];", Calls{"x 0"}},
      {"/* x // */\n */ x q[0];", Calls{"x 0"}},
      {"/*\n\n*/x q[1];", Calls{"x 1"}},
      {"x q[0]; /* open", {}, 6},
      {"x q[0]; /* /* */", {}, 6},
      {std::string("x q[0];\xff x q[1];"), Calls{"x 0"}},
  };
  for (const Case& c : cases) {
    // A successful refusal reports only "(imported)", so a second Import is needed to get the
    // circuit whose calls are compared.
    const qasm2_test::Refusal refusal = qasm2_test::RefuseText("qreg q[2];\n" + c.body);
    if (c.code != 0) {
      EXPECT_EQ(refusal.code, c.code) << c.body << "\n" << refusal.report;
      continue;
    }
    EXPECT_EQ(refusal.report, "(imported)") << c.body;
    EXPECT_EQ(qasm2_test::Calls(*qasm2_test::Import("qreg q[2];\n" + c.body)), c.calls) << c.body;
  }
}

}  // namespace
}  // namespace zentrix
