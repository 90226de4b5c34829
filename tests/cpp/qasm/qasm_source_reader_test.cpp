// The sources whose lines a report shows, and the report of a refused source.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/exceptions.hpp"
#include "foundation/output_sink.hpp"
#include "qasm/qasm_common.hpp"

namespace zentrix {
namespace {

// A bare QASM reader over a text.
class TextReader : public QASMCommon {
 public:
  explicit TextReader(const std::string& text) {
    auto reader = std::make_unique<QASMSourceReader>();
    reader->SetText(text);
    StartSource(std::move(reader));
  }
  std::string GetLanguageName() const override { return "Test"; }
};

TEST(QASMSourceReader, EveryLineEndFormEndsOneLine) {
  for (const std::string text : {"a\r\nb", "a\n\rb", "a\rb", "a\nb"}) {
    QASMSourceReader reader;
    reader.SetText(text);
    EXPECT_EQ(reader.LineText(0, 100), "a") << text;
    EXPECT_EQ(reader.LineText(1, 100), "b") << text;
    EXPECT_EQ(reader.LineText(2, 100), "") << text;
  }
  // Two line ends of the same character are two lines; a line is cut at maxLength.
  QASMSourceReader reader;
  reader.SetText("\n\nabcdef");
  EXPECT_EQ(reader.LineText(1, 100), "");
  EXPECT_EQ(reader.LineText(2, 100), "abcdef");
  EXPECT_EQ(reader.LineText(2, 4), "abcd");
}

// The text a refused report carries when quiet: the message, the source line cut
// before its first ";" at or after the caret with unprintable characters dropped,
// and the caret line.
std::string QuietReport(TextReader& reader, uint64_t column) {
  reader.quiet = true;
  try {
    reader.ReportSourceError("Message\n", true, column);
  } catch (const RunTimeError& error) {
    return error.what();
  }
  return "(no exception)";
}

TEST(QASMSourceReader, QuietReportCarriesTheLineAndACaretUnderThePosition) {
  struct Case {
    std::string text;
    uint64_t line;
    uint64_t column;
    std::string line_and_caret;
  };
  const std::vector<Case> cases = {
      // The line is cut before its ";".
      {"cx q[0], r;\nh q;", 0, 4, "cx q[0], r\n  ^\n"},
      {"measure q -> c;", 0, 13, "measure q -> c\n           ^\n"},
      // The line the reader's state names.
      {"h q;\nx q[9];\ny q;", 1, 5, "x q[9]\n   ^\n"},
      // Beyond the shown line (or column 0) the caret stands at its end.
      {"abc", 0, 0, "abc\n   ^\n"},
      {"ab;cd", 0, 2, "ab\n^\n"},
      // A statement after the first on its line is shown to its own end, caret under it.
      {"ab;cd;ef", 0, 5, "ab;cd\n   ^\n"},
      // Column 1 puts the caret at the first position; tabs are kept, other control bytes dropped.
      {"\tx\x01y", 0, 1, "\txy\n^\n"},
  };
  for (const Case& c : cases) {
    TextReader reader(c.text);
    reader.sourceReader->State().line = c.line;
    EXPECT_EQ(QuietReport(reader, c.column), "Message\n" + c.line_and_caret) << c.text;
    EXPECT_EQ(reader.lastErrorText, "Message\n\n" + c.line_and_caret) << c.text;
  }
}

std::string* captured_output = nullptr;
bool Capture(std::string_view text) {
  captured_output->append(text);
  return true;
}

TEST(QASMSourceReader, ReportPrintsTheDetailsAndThrowsTheShortText) {
  std::string output;
  captured_output = &output;
  InstallUserPrinter(&Capture);
  TextReader reader("h q[5];\nx q;");
  std::string thrown;
  try {
    reader.ReportSourceError("Error E23: out of range\n", true, 6);
  } catch (const RunTimeError& error) {
    thrown = error.what();
  }
  InstallUserPrinter(nullptr);
  captured_output = nullptr;
  EXPECT_EQ(thrown, "Error importing Test source file.");
  // The message gets a second line end; the line is printed as read, then the caret.
  EXPECT_EQ(output, "Error E23: out of range\n\nh q[5];\n    ^\n");
}

}  // namespace
}  // namespace zentrix
