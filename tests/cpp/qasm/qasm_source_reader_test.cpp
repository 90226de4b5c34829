#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/exceptions.hpp"
#include "foundation/output_sink.hpp"
#include "qasm/qasm_common.hpp"
#include "qasm/text_reader.hpp"

namespace zentrix {
namespace {

using testing::TextReader;

TEST(QASMSourceReader, EveryLineEndFormReadsAsOneLineFeed) {
  for (const std::string text : {"a\r\nb", "a\n\rb", "a\rb", "a\nb"}) {
    TextReader reader(text);
    EXPECT_EQ(reader.GetChar(), 'a');
    EXPECT_EQ(reader.State().column, 1u) << "the first character of a source is at column 1";
    EXPECT_EQ(reader.GetChar(), '\n');
    EXPECT_EQ(reader.GetChar(), 'b');
    EXPECT_EQ(reader.State().column, 2u) << "a line end sets the column to 1";
    EXPECT_EQ(reader.GetChar(), kQASMEndOfInput);
    EXPECT_EQ(reader.State().line, 1u);
  }
  // Two line ends of the same character are two lines.
  TextReader reader("\n\n");
  EXPECT_EQ(reader.ReadAll(), "\n\n");
  EXPECT_EQ(reader.State().line, 2u);
}

TEST(QASMSourceReader, EndOfInputRepeatsAndAByte255EndsTheMainSourceThere) {
  TextReader reader(std::string("ab\xff" "cd"));
  EXPECT_EQ(reader.ReadAll(), "ab");
  EXPECT_EQ(reader.ReadAll(), "cd") << "a later call reads the bytes after it";
  const uint64_t column = reader.State().column;
  EXPECT_EQ(reader.GetChar(), kQASMEndOfInput);
  EXPECT_EQ(reader.GetChar(), kQASMEndOfInput);
  EXPECT_EQ(reader.State().column, column + 2);
}

TEST(QASMSourceReader, PushedBackCharactersAndTextsAreReadAgainWithTheirCounters) {
  TextReader reader("xy\nzw");
  reader.GetChar();
  reader.GetChar();
  reader.UngetChar();
  EXPECT_EQ(reader.State().column, 1u);
  EXPECT_EQ(reader.GetChar(), 'y');
  EXPECT_EQ(reader.GetChar(), '\n');
  reader.UngetChar();  // steps the line back and sets the column to 1
  EXPECT_EQ(reader.State().line, 0u);
  EXPECT_EQ(reader.State().column, 1u);
  EXPECT_EQ(reader.GetChar(), '\n');
  EXPECT_EQ(reader.GetChar(), 'z');
  reader.UngetString("q\nr");
  EXPECT_EQ(reader.State().line, 0u);
  EXPECT_EQ(reader.State().column, 0u) << "a pushed-back line end sets the column to 0";
  EXPECT_EQ(reader.ReadAll(), "q\nrw");
  reader.UngetString("");
  reader.UngetString("ab");
  EXPECT_EQ(reader.ReadAll(), "ab");
}

TEST(QASMSourceReader, AnIncludedSourceIsReadInPlaceAndItsEndIsInvisible) {
  TextReader reader("ab");
  EXPECT_EQ(reader.GetChar(), 'a');
  reader.PushIncludeReader(TextReader::TextSource("xy"));
  EXPECT_EQ(reader.IncludeDepth(), 1u);
  EXPECT_EQ(reader.ReadAll(), "xyb");
  EXPECT_EQ(reader.IncludeDepth(), 0u);

  // A byte 255 ends an included source: the rest of it is never read.
  TextReader cut("ab");
  cut.GetChar();
  cut.PushIncludeReader(TextReader::TextSource(std::string("x\xffz")));
  EXPECT_EQ(cut.ReadAll(), "xb");
}

TEST(QASMSourceReader, RewindReturnsToTheStartOfTheMainSource) {
  TextReader reader("main");
  reader.GetChar();
  reader.GetChar();
  reader.PushIncludeReader(TextReader::TextSource("inc"));
  reader.GetChar();
  reader.RewindSource();
  EXPECT_EQ(reader.IncludeDepth(), 0u);
  EXPECT_EQ(reader.State().line, 0u);
  EXPECT_EQ(reader.State().column, 0u);
  EXPECT_EQ(reader.ReadAll(), "main");
}

TEST(QASMSourceReader, SavedPositionsAreRestored) {
  TextReader reader("abc\ndef");
  reader.GetChar();
  QASMSourcePosition position;
  reader.SavePosition(position);
  EXPECT_EQ(reader.ReadAll(), "bc\ndef");
  reader.RestorePosition(&position);
  reader.RestorePosition(nullptr);
  EXPECT_EQ(reader.State().column, 1u);
  EXPECT_EQ(reader.ReadAll(), "bc\ndef");
  // A position saved at the end of the source is restored there.
  reader.SavePosition(position);
  reader.UngetString("z");
  reader.RestorePosition(&position);
  EXPECT_EQ(reader.GetChar(), kQASMEndOfInput);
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
    size_t characters_read;
    uint64_t error_token_length;
    uint64_t column;
    std::string line_and_caret;
  };
  const std::vector<Case> cases = {
      // The rest of the line is read; the line is cut before its ";".
      {"cx q[0], r;\nh q;", 4, 0, 4, "cx q[0], r\n  ^\n"},
      // The caret is moved back by the error token length.
      {"measure q -> c;", 15, 2, 15, "measure q -> c\n           ^\n"},
      // Beyond the shown line (or column 0) the caret stands at its end.
      {"abc", 3, 0, 0, "abc\n   ^\n"},
      {"ab;cd", 2, 0, 2, "ab\n^\n"},
      // A statement after the first on its line is shown to its own end, caret under it.
      {"ab;cd;ef", 5, 0, 5, "ab;cd\n   ^\n"},
      // Column 1 puts the caret at the first position; tabs are kept, other control bytes dropped.
      {"\tx\x01y", 1, 0, 1, "\txy\n^\n"},
  };
  for (const Case& c : cases) {
    TextReader reader(c.text);
    for (size_t i = 0; i < c.characters_read; ++i) reader.GetChar();
    reader.errorTokenLength = c.error_token_length;
    EXPECT_EQ(QuietReport(reader, c.column), "Message\n" + c.line_and_caret) << c.text;
    EXPECT_EQ(reader.lastErrorText, "Message\n\n" + c.line_and_caret) << c.text;
  }
}

TEST(QASMSourceReader, AReportShowsTheLineAsTheSourceHoldsItAfterASecondPass) {
  TextReader reader("a = -1 b");
  for (int i = 0; i < 8; ++i) reader.GetChar();
  reader.RewindSource();  // the statement pass reads the line again
  for (int i = 0; i < 6; ++i) reader.GetChar();
  EXPECT_EQ(QuietReport(reader, 6), "Message\na = -1 b\n    ^\n");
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
  for (int i = 0; i < 6; ++i) reader.GetChar();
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
