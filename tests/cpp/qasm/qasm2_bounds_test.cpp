// Sources that would make unbounded work: gate definitions that double at every
// level, includes of devices and folders, and lines without end. Each is refused
// at once, before anything is built.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "qasm/cpu_seconds.hpp"
#include "qasm/qasm2/gate_word_application.hpp"
#include "qasm2_test_support.hpp"

namespace zentrix {
namespace {

using qasm2_test::Calls;
using qasm2_test::FirstLine;
using qasm2_test::Import;
using qasm2_test::RefuseText;

// gate g0 a { <innermost> } and gate gN a { gN-1 a; gN-1 a; } up to levels, then a call of the last one.
std::string DoublingGates(int levels, const std::string& innermost = "h a;") {
  // The header declares one qubit and puts the innermost body in g0, so g0 is the only gate that
  // holds words rather than calls of other user gates.
  std::string source = "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[1];\ngate g0 a { " + innermost + " }\n";
  // Each level calls the one below twice, so calling gN expands to 2^N copies of the innermost
  // body; twelve levels give 4096 of them.
  for (int level = 1; level <= levels; ++level) {
    const std::string inner = "g" + std::to_string(level - 1) + " a; ";
    source += "gate g" + std::to_string(level) + " a { " + inner + inner + "}\n";
  }
  // Only this final call of the top gate makes the importer expand anything; without it the source
  // would hold nothing but declarations.
  return source + "g" + std::to_string(levels) + " q[0];\n";
}

// The report is the first line of the error, or "(imported)" when the import succeeds; gate_calls
// counts each call of the hook and cpu_seconds covers the import alone.
struct CountedImport {
  std::string report;
  int32_t code = 0;
  size_t gate_calls = 0;
  double cpu_seconds = 0.0;
};

// An import through the circuit's own gate methods, counting how many gates it asked for.
CountedImport ImportCounted(const std::string& source) {
  qasm2 importer;
  importer.quiet = true;
  CountedImport counted;
  // The hook counts and then forwards to ApplyGateWord, so the circuit is really built; counted is
  // captured by reference and lives until the function returns.
  importer.gate_word_hook = [&counted](QuantumCircuit& circuit, const GateWord& word,
                                       std::span<const int64_t> qubits, std::span<const double> params) {
    ++counted.gate_calls;
    return qasm2_import::ApplyGateWord(circuit, word, qubits, params);
  };
  const double start = qasm_test::ProcessCpuSeconds();
  try {
    importer.ImportText(source, "", "append", true);
    counted.report = "(imported)";
  } catch (const RunTimeError& error) {
    counted.report = FirstLine(error.what());
  }
  counted.cpu_seconds = qasm_test::ProcessCpuSeconds() - start;
  // The code is read after either outcome, so a refusal and a success both leave it in the result.
  counted.code = importer.error_code;
  return counted;
}

TEST(QASM2Bounds, DoublingGateDefinitionsAreRefusedBeforeAnyGateIsMade) {
  // At 22 levels a full expansion would make about four million gates, and at 40 or 200 it could
  // never end; zero gate calls and under half a CPU second show that the bound is worked out
  // before any expansion.
  for (const int levels : {22, 40, 200}) {
    const CountedImport refused = ImportCounted(DoublingGates(levels));
    EXPECT_EQ(refused.code, 23) << levels;
    // An rfind at position 0 that returns 0 is a prefix test, so only the line number and the rest
    // may vary.
    EXPECT_EQ(refused.report.rfind("Error E23: The number provided is out of range. Found in line: ", 0), 0u)
        << refused.report;
    EXPECT_EQ(refused.gate_calls, 0u) << levels;
    EXPECT_LT(refused.cpu_seconds, 0.5) << levels;
  }
  // Gates that append nothing still cost their expansions.
  EXPECT_EQ(ImportCounted(DoublingGates(60, "")).code, 23);
  EXPECT_EQ(ImportCounted(DoublingGates(60, "barrier a;")).code, 23);
}

TEST(QASM2Bounds, ModestNestingIsStillExpandedInFull) {
  const CountedImport accepted = ImportCounted(DoublingGates(12));
  EXPECT_EQ(accepted.report, "(imported)");
  // The 4096 calls are the h of g0 once per expansion, so nesting below the bound is expanded in
  // full.
  EXPECT_EQ(accepted.gate_calls, size_t{1} << 12);
}

TEST(QASM2Bounds, CyclesAreStillRefusedAsRecursion) {
  // Gate a calls b and b calls a, which gives code 35 and not the expansion bound's code 23.
  EXPECT_EQ(RefuseText("qreg q[1];\ngate a x { h x; b x; }\ngate b x { a x; }\na q[0];").code, 35);
}

TEST(QASM2Bounds, ALineLongerThanTheLimitIsRefusedWithANumberedReport) {
  const std::string head = "qreg q[1];\nh q[0];\n";
  // Two under the limit, so that with the "//" in front the comment line is exactly at the limit
  // and is still read.
  const std::string longest(QASMCommon::kMaxSourceLineLength - 2, 'x');
  EXPECT_EQ(Calls(*Import(head + "//" + longest + "\nx q[0];\n")), (std::vector<std::string>{"h 0", "x 0"}));

  for (const std::string& tail : {"//" + longest + "x\nx q[0];\n", std::string(QASMCommon::kMaxSourceLineLength * 3, ' '),
                                  std::string(QASMCommon::kMaxSourceLineLength + 1, '\0')}) {
    const auto refused = RefuseText(head + tail);
    EXPECT_EQ(refused.code, 3);
    EXPECT_EQ(FirstLine(refused.report).rfind("Error E3: Insufficient memory. Found in line: 3 at character position: ", 0),
              0u)
        << FirstLine(refused.report);
    // Keeping the report under 1000 characters shows it names the place without copying the
    // over-long line into it.
    EXPECT_LT(refused.report.size(), 1000u) << "the report does not repeat the line";
  }
}

class QASM2BoundedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random seed and the test name keep the folders of different tests and runs apart.
    directory_ = std::filesystem::temp_directory_path() /
                 ("qasm2_bounds_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A directory named like an include file, to check that it is not read as one.
    std::filesystem::create_directories(directory_ / "folder.inc");
    std::filesystem::create_directories(directory_ / "sub");
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }
  std::string Write(const std::string& name, const std::string& text) {
    const std::filesystem::path path = directory_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  // Returns the error's text, or "(imported)" when the include and the register declaration go
  // through.
  std::string IncludeError(const std::string& name, const std::string& include_path = "") {
    auto importer = qasm2_test::RecordingImporter();
    try {
      importer->ImportText("include \"" + name + "\";\nqreg q[1];", include_path, "append", false);
    } catch (const RunTimeError& error) {
      return error.what();
    }
    return "(imported)";
  }
  std::filesystem::path directory_;
};

TEST_F(QASM2BoundedFiles, IncludesOfDevicesAndFoldersCannotBeOpened) {
  const double start = qasm_test::ProcessCpuSeconds();
  // Reading /dev/zero would never end, so the CPU check below shows that it is refused before any
  // reading.
  EXPECT_EQ(IncludeError("/dev/zero"), "Can't open the include file: /dev/zero");
  const std::string folder = (directory_ / "folder.inc").string();
  EXPECT_EQ(IncludeError(folder), "Can't open the include file: " + folder);
  EXPECT_LT(qasm_test::ProcessCpuSeconds() - start, 0.5);

  // A folder is passed over like a missing file: the next candidate is tried.
  std::filesystem::create_directories(directory_ / "path" / "sub" / "gates.inc");
  Write("sub/gates.inc", "gate flip a { x a; }\n");
  const std::string main = Write("main.qasm", "include \"sub/gates.inc\";\nqreg q[1];\nflip q[0];\n");
  auto importer = qasm2_test::RecordingImporter();
  // The candidate under the include path is a folder, and the only regular file named
  // sub/gates.inc lies beside main.qasm; "x 0" shows that flip was read from there.
  EXPECT_EQ(Calls(*importer->ImportFile(main, (directory_ / "path").string(), "append", false)),
            std::vector<std::string>{"x 0"});
}

TEST_F(QASM2BoundedFiles, DevicesAndFoldersAreNoSourceFiles) {
  for (const std::string& path : {std::string("/dev/zero"), (directory_ / "folder.inc").string()}) {
    auto importer = qasm2_test::RecordingImporter();
    try {
      importer->ImportFile(path, "", "append", false);
      // Reached only when ImportFile does not throw for a device or a folder.
      ADD_FAILURE() << path;
    } catch (const RunTimeError& error) {
      EXPECT_EQ(std::string(error.what()), "Error: Unable to open the file " + path + "\n");
      EXPECT_EQ(importer->error_code, 89);
    }
  }
}

TEST_F(QASM2BoundedFiles, AnOverLongLineInAnIncludedFileIsReportedThere) {
  const std::string included = Write("long.inc", "\n" + std::string(QASMCommon::kMaxSourceLineLength + 10, ' '));
  auto importer = qasm2_test::RecordingImporter();
  try {
    importer->ImportText("include \"" + included + "\";\nqreg q[1];", "", "append", false);
    FAIL();
  } catch (const RunTimeError& error) {
    EXPECT_EQ(importer->error_code, 3);
    EXPECT_NE(FirstLine(error.what()).find(" in the file " + included), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace zentrix
