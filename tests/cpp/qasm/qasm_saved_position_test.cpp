// Saved positions name the reader they were taken in, so that a body saved in an
// included source can be read again after that source has ended.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "qasm/qasm_common.hpp"
#include "qasm/text_reader.hpp"

namespace zentrix {
namespace {

using testing::TextReader;

// An include file in a folder of its own, removed with the fixture.
class IncludedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("zentrix_saved_position_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(folder_ / name, std::ios::binary) << text;
    return (folder_ / name).string();
  }
  std::filesystem::path folder_;
};

TEST_F(IncludedFile, APositionInAFinishedIncludeReadsItAgainThenTheTextAfterItsInclude) {
  TextReader reader("m1[inc]m2|m3");
  const std::string inner = Write("inner.inc", "b1B2");
  Write("outer.inc", "a1A2");
  EXPECT_EQ(reader.Read(2), "m1");
  ASSERT_EQ(reader.OpenIncludeFile("outer.inc", folder_.string()), QASMCommon::IncludeOpening::Opened);
  EXPECT_EQ(reader.Read(2), "a1");
  ASSERT_EQ(reader.OpenIncludeFile(inner, ""), QASMCommon::IncludeOpening::Opened);
  EXPECT_EQ(reader.Read(2), "b1");
  QASMSourcePosition inInner;
  reader.SavePosition(inInner);
  const QASMReadState innerState = reader.sourceReader->State();
  EXPECT_EQ(reader.Read(3), "B2A");
  reader.RestorePosition(&inInner);
  EXPECT_EQ(reader.sourceReader->fileName, inner);
  EXPECT_EQ(reader.IncludeDepth(), 2u) << "the includers are suspended again";
  EXPECT_EQ(reader.sourceReader->State().column, innerState.column);

  // Both includes have ended and the main source has been read on.
  EXPECT_EQ(reader.Read(13), "B2A2[inc]m2|m");
  EXPECT_EQ(reader.IncludeDepth(), 0u);
  // Each end goes on where the include was opened, as in the text the includes stand for.
  for (int pass = 0; pass < 2; ++pass) {
    reader.RestorePosition(&inInner);
    EXPECT_EQ(reader.ReadAll(), "B2A2[inc]m2|m3") << pass;
  }
}

TEST(QASMSavedPosition, ABodyInTheMainSourceCalledFromAnIncludeReturnsIntoTheInclude) {
  TextReader reader("def f{body}[inc]rest");
  EXPECT_EQ(reader.Read(6), "def f{");
  QASMSourcePosition body;
  reader.SavePosition(body);
  EXPECT_EQ(reader.Read(11), "body}[inc]r");
  reader.UngetChar();
  reader.PushIncludeReader(TextReader::TextSource("f();tail"));
  EXPECT_EQ(reader.Read(4), "f();");
  QASMSourcePosition call;
  reader.SavePosition(call);
  reader.RestorePosition(&body);
  EXPECT_EQ(reader.IncludeDepth(), 0u) << "the main source is read, not the include";
  EXPECT_EQ(reader.Read(5), "body}");
  reader.RestorePosition(&call);
  EXPECT_EQ(reader.IncludeDepth(), 1u);
  EXPECT_EQ(reader.ReadAll(), "tailrest") << "the main source goes on after the include, not after the body";
}

TEST(QASMSavedPosition, AReaderIsKeptOnlyWhileAPositionOfItsRunMayNameIt) {
  TextReader reader("main");
  reader.GetChar();
  reader.PushIncludeReader(TextReader::TextSource("plain"));
  EXPECT_EQ(reader.Read(6), "plaina");
  EXPECT_EQ(reader.run_readers.size(), 1u) << "an include no position names is released at its end";

  reader.PushIncludeReader(TextReader::TextSource("saved"));
  QASMSourcePosition position;
  reader.SavePosition(position);
  EXPECT_EQ(reader.ReadAll(), "savedin");
  EXPECT_EQ(reader.run_readers.size(), 2u);

  // A rewind starts a new pass: the include is released and its position names nothing.
  reader.RewindSource();
  EXPECT_EQ(reader.run_readers.size(), 1u);
  reader.RestorePosition(&position);
  EXPECT_EQ(reader.ReadAll(), "main");

  // So does a new run, whose readers take new numbers.
  reader.PushIncludeReader(TextReader::TextSource("kept"));
  reader.SavePosition(position);
  reader.StartSource(TextReader::TextSource("next"));
  EXPECT_EQ(reader.run_readers.size(), 1u);
  EXPECT_NE(reader.sourceReader->reader_id, position.reader_id);
  EXPECT_EQ(reader.GetChar(), 'n');
  reader.RestorePosition(&position);
  EXPECT_EQ(reader.ReadAll(), "ext");
}

}  // namespace
}  // namespace zentrix
