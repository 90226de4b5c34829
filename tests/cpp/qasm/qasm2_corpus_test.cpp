// Real OpenQASM 2 files written elsewhere: every one is read, and mutated copies
// of them and of files made here (nested user gates, includes) are refused with
// a numbered report (never "No error.") or read, never crash.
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

#include "qasm/qasm2/gate_word_application.hpp"
#include "qasm2_test_support.hpp"
#include "source_mutation.hpp"

namespace zentrix {
namespace {

// The corpus root, which holds both the reference's files and the mutation seeds.
const std::filesystem::path kSmallCircuits = std::filesystem::path(ZENTRIX_CORPUS_DIR) / "qasmbench" / "small";

// Sorting gives a fixed order, so the seeds list and its indexing by run are the same every time;
// max_size keeps only files of at most that many bytes.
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

// A line is a file name, then either the word refused or the qubit count, clbit count, operation
// count, hash and angle sum, each separated by white space.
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
      // stoull throws if the second field is neither a number nor "refused", which fails the test.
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
    // "barrier 0 1" becomes "barrier 0" and "barrier 1"; substr(7) skips the seven letters of the
    // word.
    if (call.rfind("barrier", 0) == 0) {
      std::istringstream qubits(call.substr(7));
      for (std::string qubit; qubits >> qubit;) operations.push_back("barrier " + qubit);
      continue;
    }
    // "u3 1" becomes "u 1", and other calls stay as they are.
    if (call.rfind("u3 ", 0) == 0) call = "u " + call.substr(3);
    operations.push_back(call);
  }
  return operations;
}

// This is the FNV-1a hash over each line's bytes, each followed by a newline; the multiplication
// wraps modulo 2^64.
std::string Fnv1aHash(const std::vector<std::string>& lines) {
  uint64_t value = 0xCBF29CE484222325ull;
  for (const std::string& line : lines) {
    for (const char c : line) value = (value ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
    value = (value ^ static_cast<unsigned char>('\n')) * 0x100000001B3ull;
  }
  // Sixteen hex digits and the terminating NUL.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

TEST(QASM2Corpus, EverySmallCircuitGivesTheOperationsQiskitReads) {
  ASSERT_TRUE(std::filesystem::is_directory(kSmallCircuits)) << kSmallCircuits;
  const std::vector<Reference> references = ReadReference();
  // One reference line for each corpus file, so a file that is added or removed fails here before
  // any comparison.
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
      // Every refused file must fail with code 26, the undeclared-register case.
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
    // The tolerance is relative; for a sum of 100 it is 1.01e-7.
    EXPECT_NEAR(angle_sum, reference.angle_sum, 1e-9 * (1.0 + reference.angle_sum)) << path;
  }
}

// Sources the corpus lacks: user gates nested eight deep, with parameters, an
// include of a file written here (itself a seed) and conditioned calls.
std::vector<std::string> MadeSeeds(const std::filesystem::path& folder) {
  // g0 has three gates; each gN runs gN-1 twice around a barrier and doubles t in its first call,
  // so g7 alone expands g0 128 times.
  std::string nested = "OPENQASM 2.0;\ninclude \"qelib1.inc\";\nqreg q[3];\ncreg c[3];\n"
                       "gate g0(t) a, b { rz(t/2) a; cx a, b; u3(t, -t, pi) b; }\n";
  for (int level = 1; level < 8; ++level) {
    std::string inner = "g";
    inner += std::to_string(level - 1);
    nested += "gate g" + std::to_string(level) + "(t) a, b { " + inner + "(t*2) a, b; barrier a, b; " + inner +
              "(-t) b, a; }\n";
  }
  nested += "g7(0.25) q[0], q[1];\nif (c == 1) g3(pi/4) q[2], q[0];\nmeasure q -> c;\n";
  // The library is also a seed on its own, which gives the mutations an opaque declaration to work
  // on.
  const std::string library = "gate flip a { x a; }\ngate twist(t) a, b { crz(t) a, b; flip b; }\nopaque o(p) a;\n";
  const std::filesystem::path included = folder / "made.inc";
  // The including seed names this file by its absolute path, so it must exist before any run.
  std::ofstream(included, std::ios::binary) << library;
  const std::string including = "OPENQASM 2.0;\ninclude \"qelib1.inc\";\ninclude \"" + included.string() +
                                "\";\nqreg q[2];\ncreg c[2];\ntwist(0.5) q[0], q[1];\nreset q;\n"
                                "measure q[0] -> c[1];\nif (c == 2) flip q[1];\n";
  return {nested, library, including};
}

TEST(QASM2Corpus, MutatedCircuitsAreRefusedWithANumberedReportOrRead) {
  // random_device adds a part that differs from one run to the next, on top of the gtest seed.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("qasm2_fuzz_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
       std::to_string(std::random_device{}()));
  std::filesystem::create_directories(folder);
  std::vector<std::string> seeds = MadeSeeds(folder);
  // Only corpus files of at most 8 KiB are used, which keeps 3000 imports short.
  for (const auto& path : CorpusFiles(8 * 1024)) seeds.push_back(ReadFile(path));
  ASSERT_GT(seeds.size(), 3u);
  // A fixed seed makes the same mutations every time, so a failing source can be found again.
  std::mt19937 random(20240611);
  int imported = 0;
  int refused = 0;
  for (int run = 0; run < 3000; ++run) {
    // Seeds are taken in turn by run index, so each is mutated about equally often.
    std::string text = seeds[static_cast<size_t>(run) % seeds.size()];
    const int edits = std::uniform_int_distribution<int>(1, 3)(random);
    for (int edit = 0; edit < edits; ++edit) text = qasm_test::Mutate(std::move(text), random);

    auto importer = qasm2_test::RecordingImporter();
    bool bad_qubit = false;
    // The recording hook is moved out so that the wrapper below can call it or the real gate
    // methods.
    auto record = std::move(importer->gate_word_hook);
    if (run % 3 == 1) {
      // The circuit's own gate methods, so that the sanitizers see them take hostile values.
      record = [](QuantumCircuit& circuit, const GateWord& word, std::span<const int64_t> qubits,
                  std::span<const double> params) { return qasm2_import::ApplyGateWord(circuit, word, qubits, params); };
    }
    // Any RunTimeError from a gate call sets the flag and is thrown again, so the import is still
    // counted as refused while the flag fails the test.
    importer->gate_word_hook = [&](QuantumCircuit& circuit, const GateWord& word,
                                   std::span<const int64_t> qubits, std::span<const double> params) {
      try {
        return record(circuit, word, qubits, params);
      } catch (const RunTimeError&) {
        bad_qubit = true;  // the importer checks every index before any gate is called
        throw;
      }
    };
    try {
      // Even runs pass true as the fourth argument and odd runs false, so both settings see
      // mutated sources.
      importer->ImportText(text, "", "append", run % 2 == 0);
      ++imported;
    } catch (const RunTimeError& error) {
      ++refused;
      const std::string report = error.what();
      // "Error E0:" would be the "No error." report, which a refusal must never give.
      EXPECT_EQ(report.find("Error E0:"), std::string::npos) << report << "\n--- source:\n" << text;
      EXPECT_TRUE(report.rfind("Error", 0) == 0 || report.rfind("Can't open the include file: ", 0) == 0)
          << report;
    } catch (const std::range_error&) {
      // A range_error also counts as a refusal and needs no report check.
      ++refused;  // register totals above the bounds
    }
    EXPECT_FALSE(bad_qubit) << text;
  }
  std::filesystem::remove_all(folder);
  // Both counts above zero show that the mutations neither all pass nor all fail.
  EXPECT_GT(imported, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace zentrix
