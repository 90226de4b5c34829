// Real OpenQASM 2 files written elsewhere: every one is read, and mutated copies
// are refused with a numbered report (never "No error.") or read, never crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "qasm2_test_support.hpp"
#include "source_mutation.hpp"

namespace zentrix {
namespace {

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

// One line of the reference that Qiskit's reader wrote for the corpus
// (tests/data/qasm2/make_corpus_reference.py).
struct Reference {
  std::string file;
  bool refused = false;
  uint64_t qubits = 0;
  uint64_t clbits = 0;
  size_t operations = 0;
  std::string hash;
  double angle_sum = 0.0;
};

std::vector<Reference> ReadReference() {
  std::ifstream stream(std::string(ZENTRIX_TEST_DATA_DIR) + "/qasm2/corpus_reference.txt");
  std::vector<Reference> references;
  std::string line;
  while (std::getline(stream, line)) {
    std::istringstream fields(line);
    Reference reference;
    std::string second;
    fields >> reference.file >> second;
    if (second == "refused") {
      reference.refused = true;
    } else {
      reference.qubits = std::stoull(second);
      fields >> reference.clbits >> reference.operations >> reference.hash >> reference.angle_sum;
    }
    references.push_back(reference);
  }
  return references;
}

// The reference's normalisation of what was recorded: a barrier once per qubit,
// u3 named u, and each operation as its call text.
std::vector<std::string> CanonicalOperations(const QuantumCircuit& circuit) {
  std::vector<std::string> operations;
  for (std::string call : qasm2_test::Calls(circuit)) {
    if (call.rfind("barrier", 0) == 0) {
      std::istringstream qubits(call.substr(7));
      for (std::string qubit; qubits >> qubit;) operations.push_back("barrier " + qubit);
      continue;
    }
    if (call.rfind("u3 ", 0) == 0) call = "u " + call.substr(3);
    operations.push_back(call);
  }
  return operations;
}

std::string Fnv1aHash(const std::vector<std::string>& lines) {
  uint64_t value = 0xCBF29CE484222325ull;
  for (const std::string& line : lines) {
    for (const char c : line) value = (value ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    value = (value ^ static_cast<unsigned char>('\n')) * 0x100000001B3ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

TEST(QASM2Corpus, EverySmallCircuitGivesTheOperationsQiskitReads) {
  ASSERT_TRUE(std::filesystem::is_directory(kSmallCircuits)) << kSmallCircuits;
  const std::vector<Reference> references = ReadReference();
  ASSERT_EQ(references.size(), CorpusFiles().size());
  for (const Reference& reference : references) {
    const std::filesystem::path path = kSmallCircuits / reference.file;
    auto importer = qasm2_test::RecordingImporter();
    std::unique_ptr<QuantumCircuit> circuit;
    try {
      circuit = importer->ImportFile(path.string(), "", "append", true);
    } catch (const std::exception& error) {
      // A few files of the suite measure registers q and c that they never declare.
      EXPECT_TRUE(reference.refused) << path << ": " << error.what();
      EXPECT_EQ(importer->error_code, 26) << path;
      continue;
    }
    ASSERT_FALSE(reference.refused) << path;
    EXPECT_EQ(circuit->num_qubits, reference.qubits) << path;
    EXPECT_EQ(circuit->num_clbits, reference.clbits) << path;
    const std::vector<std::string> operations = CanonicalOperations(*circuit);
    EXPECT_EQ(operations.size(), reference.operations) << path;
    EXPECT_EQ(Fnv1aHash(operations), reference.hash) << path;
    double angle_sum = 0.0;
    for (const auto& params : qasm2_test::Params(*circuit)) {
      for (const double angle : params) angle_sum += std::abs(angle);
    }
    EXPECT_NEAR(angle_sum, reference.angle_sum, 1e-9 * (1.0 + reference.angle_sum)) << path;
  }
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
    for (int edit = 0; edit < edits; ++edit) text = qasm_test::Mutate(std::move(text), random);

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
