// Real OpenQASM 2 files written elsewhere: every one is read, and mutated copies
// are refused with a numbered report (never "No error.") or read, never crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "qasm2_test_support.hpp"

namespace zentrix {
namespace {

using qasm2_test::FirstLine;

const std::filesystem::path kSmallCircuits = std::filesystem::path(ZENTRIX_CORPUS_DIR) / "qasmbench" / "small";

std::vector<std::filesystem::path> CorpusFiles(uintmax_t max_size = UINTMAX_MAX) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kSmallCircuits)) {
    if (entry.path().extension() == ".qasm" && entry.file_size() <= max_size) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

// Register totals counted straight from the declarations, as an independent check.
int64_t DeclaredBits(const std::string& text, const std::string& keyword) {
  const std::regex declaration("(^|[;\\s])" + keyword + "\\s+\\w+\\s*\\[\\s*(\\d+)\\s*\\]");
  int64_t total = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), declaration); it != std::sregex_iterator(); ++it) {
    total += std::stoll((*it)[2]);
  }
  return total;
}

// The first line that measures from or into a register the file never declares.
int64_t LineMeasuringAnUndeclaredRegister(const std::string& text) {
  std::set<std::string> declared;
  const std::regex declaration("(qreg|creg)\\s+(\\w+)\\s*\\[");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), declaration); it != std::sregex_iterator(); ++it) {
    declared.insert((*it)[2]);
  }
  const std::regex measure("measure\\s+(\\w+)[^;]*->\\s*(\\w+)");
  std::istringstream lines(text);
  std::string line;
  for (int64_t number = 1; std::getline(lines, line); ++number) {
    std::smatch match;
    if (std::regex_search(line, match, measure) && (!declared.count(match[1]) || !declared.count(match[2]))) {
      return number;
    }
  }
  return 0;
}

TEST(QASM2Corpus, EverySmallCircuitIsReadUnlessItMeasuresUndeclaredRegisters) {
  ASSERT_TRUE(std::filesystem::is_directory(kSmallCircuits)) << kSmallCircuits;
  const auto files = CorpusFiles();
  ASSERT_GE(files.size(), 80u);
  int refused = 0;
  for (const auto& path : files) {
    const std::string text = ReadFile(path);
    const int64_t bad_line = LineMeasuringAnUndeclaredRegister(text);
    auto importer = qasm2_test::RecordingImporter();
    std::unique_ptr<QuantumCircuit> circuit;
    try {
      circuit = importer->ImportFile(path.string(), "", "append", true);
    } catch (const std::exception& error) {
      // A few files of the suite measure registers q and c they never declare.
      EXPECT_NE(bad_line, 0) << path << ": " << error.what();
      EXPECT_EQ(importer->error_code, 26) << path;
      EXPECT_EQ(FirstLine(error.what()).find(" Found in line: " + std::to_string(bad_line) + " "),
                std::string("Error E26: Invalid Register Name.").size())
          << error.what();
      ++refused;
      continue;
    }
    EXPECT_EQ(bad_line, 0) << path;
    EXPECT_EQ(static_cast<int64_t>(circuit->num_qubits), DeclaredBits(text, "qreg")) << path;
    EXPECT_EQ(static_cast<int64_t>(circuit->num_clbits), DeclaredBits(text, "creg")) << path;
    EXPECT_GT(circuit->instruction_list.size(), 0u) << path;
  }
  EXPECT_LE(refused, 8);
}

// One random edit of a source: characters, lines and words that the grammar cares about.
std::string Mutate(std::string text, std::mt19937& random) {
  static const std::string kCharacters = std::string(" \n\t;,()[]{}.-+*/>=\"'_0123456789abcqeEx") + '\xff' + '\0';
  static const std::vector<std::string> kWords = {
      "gate", "if", "measure", "qreg", "creg", "include", "opaque", "barrier", "reset", "U", "CX", "pi",
      "->", "==", "(", ")", "{", "}", "q", "c", "99999999999", "0", "1000", "/*", "*/", "//", "sin(",
      "qelib1.inc", "OPENQASM 3.0;", "delay(1e9)", "cx", "u3", "h", "e", "E"};
  auto position = [&](size_t size) { return std::uniform_int_distribution<size_t>(0, size)(random); };
  switch (std::uniform_int_distribution<int>(0, 6)(random)) {
    case 0:
      if (!text.empty()) {
        const size_t at = position(text.size() - 1);
        text.erase(at, std::uniform_int_distribution<size_t>(1, 4)(random));
      }
      break;
    case 1:
      text.insert(position(text.size()), 1, kCharacters[position(kCharacters.size() - 1)]);
      break;
    case 2:
      if (!text.empty()) text[position(text.size() - 1)] = kCharacters[position(kCharacters.size() - 1)];
      break;
    case 3: {
      const size_t start = text.rfind('\n', position(text.size()));
      const size_t from = start == std::string::npos ? 0 : start;
      const size_t end = text.find('\n', from + 1);
      text.insert(from, text.substr(from, (end == std::string::npos ? text.size() : end) - from));
      break;
    }
    case 4:
      text.resize(position(text.size()));
      break;
    case 5:
      text.insert(position(text.size()), " " + kWords[position(kWords.size() - 1)] + " ");
      break;
    default: {
      // Replace one word by another.
      const size_t at = position(text.size());
      const size_t start = text.find_first_of(" \n,;", at);
      if (start == std::string::npos) break;
      const size_t end = text.find_first_of(" \n,;", start + 1);
      text.replace(start + 1, (end == std::string::npos ? text.size() : end) - start - 1,
                   kWords[position(kWords.size() - 1)]);
      break;
    }
  }
  return text;
}

TEST(QASM2Corpus, MutatedCircuitsAreRefusedWithANumberedReportOrRead) {
  std::vector<std::string> seeds;
  for (const auto& path : CorpusFiles(8 * 1024)) seeds.push_back(ReadFile(path));
  ASSERT_FALSE(seeds.empty());
  std::mt19937 random(20240611);
  int imported = 0;
  int refused = 0;
  for (int run = 0; run < 3000; ++run) {
    std::string text = seeds[static_cast<size_t>(run) % seeds.size()];
    const int edits = std::uniform_int_distribution<int>(1, 3)(random);
    for (int edit = 0; edit < edits; ++edit) text = Mutate(std::move(text), random);

    auto importer = qasm2_test::RecordingImporter();
    bool bad_qubit = false;
    auto record = std::move(importer->gate_word_hook);
    importer->gate_word_hook = [&](QuantumCircuit& circuit, const QASM2GateWord& word,
                                   std::span<const int64_t> qubits, std::span<const double> params) {
      try {
        return record(circuit, word, qubits, params);
      } catch (const RunTimeError&) {
        bad_qubit = true;  // the importer checks every index before any gate is called
        throw;
      }
    };
    try {
      importer->ImportText(text, "", "append", run % 2 == 0);
      ++imported;
    } catch (const RunTimeError& error) {
      ++refused;
      const std::string report = error.what();
      EXPECT_EQ(report.find("Error E0:"), std::string::npos) << report << "\n--- source:\n" << text;
      EXPECT_TRUE(report.rfind("Error", 0) == 0 || report.rfind("Can't open the include file: ", 0) == 0)
          << report;
    } catch (const std::range_error&) {
      ++refused;  // register totals above the bounds
    }
    EXPECT_FALSE(bad_qubit) << text;
  }
  EXPECT_GT(imported, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace zentrix
