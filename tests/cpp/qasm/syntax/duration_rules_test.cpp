// Timing expressions: which are durations by their form, and where arithmetic
// the language leaves undefined on durations stands; names take the kind the
// caller's declarations give them.
#include <gtest/gtest.h>

#include "qasm/syntax/duration_rules.hpp"
#include "qasm/syntax/syntax_test_support.hpp"

namespace zentrix::syntax_test {
namespace {

// The column of the fault FindNonDuration names, 0 for none.
uint32_t FaultColumn(const std::string& text, const NameTimingKind& names = {}) {
  const ParsedExpression parsed = ParseExpressionText(text);
  EXPECT_FALSE(parsed.diagnostic) << text;
  const std::optional<SourceSpan> fault = FindNonDuration(*parsed.expression, names);
  return fault ? fault->column : 0;
}

TEST(DurationRules, RefuseNumbersAndUndefinedArithmetic) {
  struct Case {
    const char* text;
    uint32_t column;
  };
  const Case cases[] = {
      {"100ns", 0}, {"-1us", 0}, {"2 * 10ns + 1ms", 0}, {"10ns * 2 / 4", 0}, {"(1dt - 2dt) * 3", 0},
      {"2", 1}, {"2.5 * 4", 5}, {"10ns / 2ns", 6},  // a duration over a duration is a number
      {"10ns * 2ns", 6}, {"10ns + 1", 6}, {"1 - 10ns", 3}, {"1 / 10ns", 3}, {"10ns % 3", 6}, {"10ns ** 2", 6},
      {"d", 0}, {"d * 2", 0}, {"d + (10ns * 2ns)", 11},  // names unknown, faults under them found
  };
  for (const Case& c : cases) EXPECT_EQ(FaultColumn(c.text), c.column) << c.text;
}

TEST(DurationRules, NamesTakeTheKindTheirDeclarationsGive) {
  const NameTimingKind names = [](const Identifier& name) {
    return name.name == "n" ? TimingKind::Number : name.name == "d" ? TimingKind::Duration : TimingKind::Unknown;
  };
  EXPECT_EQ(FaultColumn("n", names), 1u);
  EXPECT_EQ(FaultColumn("d + n", names), 3u);
  EXPECT_EQ(FaultColumn("d * n - 1ns", names), 0u);
  EXPECT_EQ(FaultColumn("d / d", names), 3u);
  EXPECT_EQ(FaultColumn("u + 1", names), 0u);
}

}  // namespace
}  // namespace zentrix::syntax_test
