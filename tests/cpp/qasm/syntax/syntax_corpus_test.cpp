// Public programs: every one parses, in its own dialect, without a diagnostic.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "qasm/syntax/syntax_test_support.hpp"

namespace zentrix::syntax_test {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> QasmFiles(const fs::path& folder) {
  std::vector<fs::path> paths;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().extension() == ".qasm") paths.push_back(entry.path());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The example programs of the language's own repository are valid programs,
// those today's reader loads among them; timing and calibration statements
// are passed over whole.
TEST(SyntaxCorpus, EveryOpenQasm3ExampleParses) {
  const auto paths = QasmFiles(fs::path(ZENTRIX_CORPUS_DIR) / "openqasm3-examples");
  ASSERT_EQ(paths.size(), 21u);
  for (const fs::path& path : paths) {
    const ParsedProgram parsed = ParseProgramFile(path.string(), {});
    EXPECT_FALSE(parsed.diagnostic) << path << ": " << Outcome(parsed);
    if (parsed.tree) {
      EXPECT_FALSE(parsed.tree->statements.empty()) << path;
    }
  }
}

// The benchmarks the importer refuses, as "folder/file.qasm" (the reference's
// names): they measure registers they never declare.
std::vector<std::string> RefusedBenchmarks() {
  std::ifstream reference(fs::path(ZENTRIX_CORPUS_DIR).parent_path() / "qasm2" / "corpus_reference.txt");
  std::vector<std::string> refused;
  for (std::string name, rest; reference >> name && std::getline(reference, rest);) {
    if (rest == " refused") refused.push_back(name);
  }
  return refused;
}

// The two circuits of several megabytes are left out to keep the test quick.
TEST(SyntaxCorpus, EveryQasm2BenchmarkParsesInTheOlderDialect) {
  const auto paths = QasmFiles(fs::path(ZENTRIX_CORPUS_DIR) / "qasmbench");
  ASSERT_FALSE(paths.empty());
  const std::vector<std::string> refused = RefusedBenchmarks();
  ASSERT_EQ(refused.size(), 8u);
  LexOptions options;
  options.dialect = Dialect::OpenQasm2;
  for (const fs::path& path : paths) {
    if (fs::file_size(path) > (1u << 20)) continue;
    const ParsedProgram parsed = ParseProgramFile(path.string(), options);
    const std::string name = path.parent_path().filename().string() + "/" + path.filename().string();
    if (std::find(refused.begin(), refused.end(), name) != refused.end()) continue;
    EXPECT_FALSE(parsed.diagnostic) << path << ": " << Outcome(parsed);
  }
}

// The file of a relative include is found beside its includer, and its
// statements follow the include statement; spans name the file they come from.
TEST(SyntaxCorpus, IncludesAreExpandedInPlace) {
  const fs::path folder = fs::temp_directory_path() / ("syntax_include_" + std::to_string(::getpid()));
  fs::create_directories(folder / "lib");
  {
    std::ofstream(folder / "main.qasm") << "OPENQASM 3;\ninclude \"lib/gates.inc\";\nqubit q;\nmy q;\n";
    std::ofstream(folder / "lib" / "gates.inc") << "include 'inner.inc';\ngate my a { h a; }\n";
    std::ofstream(folder / "lib" / "inner.inc") << "gate h2 a { h a; }";
    std::ofstream(folder / "self.inc") << "include \"self.inc\";\n";
    std::ofstream(folder / "missing.qasm") << "qubit q;\n  include \"nowhere.inc\";\n";
  }
  const ParsedProgram parsed = ParseProgramFile((folder / "main.qasm").string(), {});
  ASSERT_FALSE(parsed.diagnostic) << Outcome(parsed);
  EXPECT_EQ(DumpStatements(parsed.tree->statements),
            "(version 3)\n(include \"lib/gates.inc\")\n(include \"inner.inc\")\n(gate h2 (a))\n  (apply h a)\n"
            "(gate my (a))\n  (apply h a)\n(declare qubit q)\n(apply my q)\n");
  const auto& files = parsed.tree->files.names;
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[1], (folder / "lib/gates.inc").string());
  const Statement& inner = *parsed.tree->statements[3];
  EXPECT_EQ(files[inner.span.file], (folder / "lib/inner.inc").string());
  EXPECT_EQ(inner.span.line, 1u);
  EXPECT_EQ(inner.span.column, 1u);

  // A file that includes itself stops at the depth bound; a missing file is named.
  const ParsedProgram looping = ParseProgramFile((folder / "self.inc").string(), {});
  ASSERT_TRUE(looping.diagnostic);
  EXPECT_EQ(looping.diagnostic->detail, "Include nesting too deep: self.inc");
  const ParsedProgram missing = ParseProgramFile((folder / "missing.qasm").string(), {});
  ASSERT_TRUE(missing.diagnostic);
  EXPECT_EQ(missing.diagnostic->detail, "Can't open the include file: nowhere.inc");
  EXPECT_EQ(missing.diagnostic->span.line, 2u);
  EXPECT_EQ(missing.diagnostic->span.column, 11u);
  const ParsedProgram absent = ParseProgramFile((folder / "absent.qasm").string(), {});
  ASSERT_TRUE(absent.diagnostic);
  EXPECT_EQ(absent.diagnostic->code, 89);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace zentrix::syntax_test
