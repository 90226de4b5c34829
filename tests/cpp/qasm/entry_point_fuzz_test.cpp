// Edited and enlarged programs through the entry points the Python methods
// call (QuantumCircuit.from_qasm_str, OpenQASM().loads, a backend's run of a
// file): each ends with a circuit or a refusal, never another exception or a
// crash. Fixed seeds, bounded counts, so the sanitizer build runs it quickly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string_view>
#include <typeinfo>

#include "backend/backend_v2.hpp"
#include "backend/job_v1.hpp"
#include "backend/program_run_support.hpp"
#include "circuit/quantum_circuit.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/output_sink.hpp"
#include "foundation/run_settings.hpp"
#include "qasm/execution/tree_program_entry.hpp"
#include "qasm/qasm_import_entry_points.hpp"
#include "qasm/source_mutation.hpp"

namespace zentrix::entry_point_fuzz_test {
namespace {

// A few edits change little of a text of megabytes, which would take most of the time here:
// such texts are read whole by the corpus tests.
constexpr uintmax_t kMostSourceBytes = 256 << 10;

std::vector<std::string> CorpusSources() {
  std::vector<std::string> sources;
  for (const char* folder : {"/openqasm3-examples", "/qasmbench/small"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(ZENTRIX_CORPUS_DIR) + folder)) {
      if (entry.path().extension() != ".qasm" || entry.file_size() > kMostSourceBytes) continue;
      std::ifstream stream(entry.path(), std::ios::binary);
      std::ostringstream text;
      text << stream.rdbuf();
      sources.push_back(text.str());
    }
  }
  std::sort(sources.begin(), sources.end());
  return sources;
}

// A refusal of an entry point is the system's general error (its report, and
// that it is printed, are the readers' own tests').
template <class Entry>
void ExpectCircuitOrRefusal(const std::string& text, Entry entry) {
  try {
    entry();
  } catch (const RunTimeError&) {
    return;
  } catch (const std::exception& error) {
    ADD_FAILURE() << typeid(error).name() << ": " << error.what() << "\n" << text.substr(0, 400);
  }
}

TEST(EntryPointFuzz, EditedAndEnlargedProgramsEndWithACircuitOrARefusal) {
  const std::vector<std::string> sources = CorpusSources();
  ASSERT_GE(sources.size(), 20u);
  testing::ProgramFolder folder("entry_point_fuzz");
  auto backend = BackendV2::Make();
  // The readers' printed reports (some of long lines) are not kept.
  InstallUserPrinter([](std::string_view) { return true; });
  std::mt19937 random(70);
  for (int round = 0; round < 2; ++round) {
    for (const std::string& source : sources) {
      std::string text = source;
      for (int edits = std::uniform_int_distribution<int>(0, 2)(random); edits > 0; --edits) {
        text = qasm_test::Mutate(std::move(text), random);
      }
      if (std::uniform_int_distribution<int>(0, 1)(random) == 1) text = qasm_test::Amplify(std::move(text), random);
      ExpectCircuitOrRefusal(text, [&] { CircuitFromQasmText(text, 0.0); });
      ExpectCircuitOrRefusal(text, [&] {
        RunProgramTextThroughTree(text, "", "append", false, {}, 0.0, ProcessRunSettings().Snapshot(), {}, true);
      });
      const std::string file = folder.Write("fuzzed.qasm", text);
      ExpectCircuitOrRefusal(text, [&] { backend->RunFile(file, testing::ProgramRunOptions(1)); });
    }
  }
  InstallUserPrinter(nullptr);
}

}  // namespace
}  // namespace zentrix::entry_point_fuzz_test
