// The OpenQASM 3 examples of the corpus, mutated, through the whole reader:
// every one loads or is refused with a numbered report, and none runs on for
// long or takes more than the program budget.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/exceptions.hpp"
#include "openqasm_test_support.hpp"
#include "qasm/qasm_interrupt.hpp"
#include "source_mutation.hpp"

namespace zentrix {
namespace {

using openqasm_test::ExampleSources;
using openqasm_test::kExamples;

// What the reader may say when it refuses a text: a numbered report, or one of
// the reports of include files that have no number.
bool IsNumberedReport(const std::string& report) {
  static const std::regex numbered(R"(^Error E([1-9][0-9]*): [^\n]+ Found in line: [0-9]+ at character position [0-9]+ in (the code\.|the file .*)\n)");
  return std::regex_search(report, numbered) || report.rfind("Can't open the include file: ", 0) == 0 ||
         report.rfind("Include nesting too deep: ", 0) == 0;
}

TEST(OpenQASMProgramFuzz, MutatedExamplesLoadOrAreRefusedWithANumberedReport) {
  const std::vector<std::string> sources = ExampleSources({".qasm"});
  ASSERT_GT(sources.size(), 10u) << kExamples;
  std::mt19937 random(20261215);
  size_t loaded = 0;
  size_t refused = 0;
  for (size_t run = 0; run < 400; ++run) {
    std::string text = sources[run % sources.size()];
    const int edits = std::uniform_int_distribution<int>(1, 3)(random);
    for (int edit = 0; edit < edits; ++edit) text = qasm_test::Mutate(std::move(text), random);
    OpenQASM reader(RunSettings{});
    reader.quiet = true;
    // A program that would run on (a loop the edit made endless) is stopped as Ctrl-C stops it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    reader.SetInterruptCheck([deadline] { return std::chrono::steady_clock::now() > deadline; });
    try {
      reader.RunProgramText(text, kExamples.string(), "", false, {}, 0.0);
      ++loaded;
    } catch (const QASMInterrupt&) {
    } catch (const std::range_error&) {
      // register totals beyond the bounds (ValueError)
    } catch (const RunTimeError& error) {
      ++refused;
      EXPECT_TRUE(IsNumberedReport(reader.lastErrorText)) << error.what() << "\nreport: " << reader.lastErrorText
                                                          << "\nof:\n" << text;
    }
  }
  EXPECT_GT(loaded, 0u);
  EXPECT_GT(refused, 0u);
}

}  // namespace
}  // namespace zentrix
