// The dialect of a source is read from its version line, for texts and files alike.
#include "qasm/dialect_choice.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace zentrix {
namespace {

using qasm_syntax::Dialect;

struct DialectCase {
  std::string source;
  Dialect dialect;
};

const DialectCase kCases[] = {
    {"OPENQASM 2.0;\ninclude \"qelib1.inc\";\n", Dialect::OpenQasm2},
    {"// written by a tool\n\n/* a block\n comment */ OPENQASM /* here too */ 2.0;", Dialect::OpenQasm2},
    {"\r\n\t OPENQASM\n2.0\n;", Dialect::OpenQasm2},
    {"OPENQASM 2.0", Dialect::OpenQasm2},  // the end of the source ends the version
    {"OPENQASM 3.0;\nqubit q;", Dialect::OpenQasm3},
    {"OPENQASM 3;", Dialect::OpenQasm3},
    {"OPENQASM 2;", Dialect::OpenQasm3},      // no version the importer takes: the OpenQASM 3 reader refuses it
    {"OPENQASM 2.00;", Dialect::OpenQasm3},
    {"OPENQASM 2.0e0;", Dialect::OpenQasm3},
    {"OPENQASM2.0;", Dialect::OpenQasm3},     // one word, no version line
    {"openqasm 2.0;", Dialect::OpenQasm3},
    {"qubit[2] q;\nh q[0];", Dialect::OpenQasm3},  // the version line is optional in OpenQASM 3 only
    {"include \"qelib1.inc\";\nOPENQASM 2.0;", Dialect::OpenQasm3},
    {"// OPENQASM 2.0;\nqubit q;", Dialect::OpenQasm3},
    {"/* OPENQASM 2.0; never closed", Dialect::OpenQasm3},
    {"", Dialect::OpenQasm3},
};

TEST(DialectChoice, TextsAndFilesAreChosenByTheirVersionLine) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "zentrix_dialect_choice.qasm";
  for (const DialectCase& c : kCases) {
    EXPECT_EQ(SourceDialect(c.source), c.dialect) << c.source;
    std::ofstream(path, std::ios::binary) << c.source;
    EXPECT_EQ(FileDialect(path.string()), c.dialect) << c.source;
  }
  std::filesystem::remove(path);
}

TEST(DialectChoice, AFileIsReadOnWhileItsStartRunsOn) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "zentrix_dialect_long_start.qasm";
  // A comment longer than the first reads, the version line split at each
  // place by the end of what was read (the reads end at 4, 12 and 28 KiB).
  for (const std::string version : {"2.0", "3.0"}) {
    for (size_t comment = 12270; comment <= 12290; ++comment) {
      std::ofstream(path, std::ios::binary) << "// " << std::string(5000, 'c') << "\n/*"
                                            << std::string(comment - 5008, 'b') << "*/OPENQASM " << version << ";";
      EXPECT_EQ(FileDialect(path.string()), version == "2.0" ? Dialect::OpenQasm2 : Dialect::OpenQasm3) << comment;
    }
  }
  std::filesystem::remove(path);
}

TEST(DialectChoice, AFileThatCannotBeReadGoesToTheImporterThatReportsIt) {
  EXPECT_EQ(FileDialect("/nonexistent/zentrix/program.qasm"), Dialect::OpenQasm2);
  EXPECT_EQ(FileDialect(std::filesystem::temp_directory_path().string()), Dialect::OpenQasm2);
}

}  // namespace
}  // namespace zentrix
