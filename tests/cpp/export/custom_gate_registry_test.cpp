/*
 * Tests for the registry that gives composite gate blocks shared definitions, using the Block
 * helper from the export test support. Blocks are recorded with a name and a body text. The tests
 * check four things: how closely parameters must agree for a block to match, which differences
 * split definitions, how definition numbers are handed out and looked up, and how Clear resets the
 * builtin name list.
 */
#include "export/custom_gate_registry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "export/export_test_support.hpp"

namespace zentrix {
namespace {

using namespace export_test;

// The cases pin two tolerances. Near small values the limit is absolute: 1e-10 matches and 2e-9
// does not. At 1e20 the limit is relative: one unit in the last place matches, but a relative
// change of 1e-15 is above 2^-52 (about 2.2e-16) and misses.
TEST(CustomGateRegistry, FindByParametersToleratesRoundingOnly) {
  CustomGateRegistry registry;
  InstructionPtr cp = Block("cp_like", {0}, {0.5}, {});
  InstructionPtr huge = Block("cu_like", {0}, {1e20}, {});
  InstructionPtr bare = Block("bare", {0}, {}, {});
  registry.Record(*cp, "cp_like", "");
  registry.Record(*huge, "cu_like", "");
  registry.Record(*bare, "bare", "");
  // Any NaN query fails because NaN compares unequal to every value, NaN included.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* name;
    std::vector<double> values;
    bool found;
  } cases[] = {
      {"cp_like", {0.5 + 1e-10}, true},
      {"cp_like", {0.5 + 2e-9}, false},
      {"cu_like", {std::nextafter(1e20, 2e20)}, true},  // one unit in the last place, far above 1e-9
      {"cu_like", {1e20 * (1 + 1e-15)}, false},
      {"bare", {}, true},
      {"bare", {0.0}, false},
      {"CP_LIKE", {0.5}, false},  // names are compared exactly
      {"cp_like", {nan}, false},
  };
  // Streaming the name labels which case failed.
  for (const auto& item : cases) EXPECT_EQ(registry.FindByParameters(item.name, item.values), item.found) << item.name;

  // Even a definition recorded with NaN cannot be found by NaN, so NaN parameters never match.
  InstructionPtr with_nan = Block("nan", {0}, {nan}, {});
  registry.Record(*with_nan, "nan", "");
  EXPECT_FALSE(registry.FindByParameters("nan", {nan}));
}

// Lookups through FindByParameters compare names exactly, but recording treats names that differ
// only in case as the same gate.
TEST(CustomGateRegistry, BlocksShareOnlyWhenEverythingAgrees) {
  CustomGateRegistry registry;
  InstructionPtr base = Block("foo", {0, 1}, {1.0}, {});
  const struct {
    InstructionPtr block;
    const char* name;
    const char* body;
    bool shares;
  } cases[] = {
      {Block("foo", {2, 3}, {1.0 + 1e-10}, {}), "foo", "body", true},  // other qubits, same gate
      {Block("FOO", {0, 1}, {1.0}, {}), "FOO", "body", true},          // case does not matter
      {Block("foo", {0, 1}, {1.0 + 1e-8}, {}), "foo", "body", false},
      {Block("foo", {0, 1}, {1.0}, {}), "foo", "other body", false},
      {Block("foo", {0, 1, 2}, {1.0}, {}), "foo", "body", false},
      {Block("foo", {0, 1}, {1.0, 2.0}, {}), "foo", "body", false},
  };
  // The base is recorded first so that every matching case reuses its number rather than creating
  // one.
  const int32_t base_number = registry.Record(*base, "foo", "body");
  for (const auto& item : cases) {
    const int32_t number = registry.Record(*item.block, item.name, item.body);
    EXPECT_EQ(number == base_number, item.shares) << item.name << " " << item.body;
    // Whether shared or new, each block's definition carries the number that Record returned for
    // it.
    EXPECT_EQ(registry.DefinitionOf(*item.block)->number, number);
  }
  // A definition keeps the spelling of the first block recorded for it.
  EXPECT_EQ(registry.DefinitionOf(*cases[1].block)->written_name, "foo");
  // Blocks of clbits differ from blocks without.
  InstructionPtr with_clbit = Block("foo", {0, 1}, {1.0}, {});
  // Block takes no clbits, so they are set afterwards on the finished instruction.
  with_clbit->clbits = {0};
  EXPECT_NE(registry.Record(*with_clbit, "foo", "body"), base_number);
}

// Blocks are found through an index of first values; what they share is still
// the first definition, in recording order, whose values all match.
TEST(CustomGateRegistry, ABlockSharesTheFirstRecordedDefinitionItsValuesMatch) {
  CustomGateRegistry registry;
  std::vector<InstructionPtr> blocks;  // the registry refers to them
  const auto record = [&](std::vector<double> values) {
    blocks.push_back(Block("foo", {0}, std::move(values), {}));
    return registry.Record(*blocks.back(), "foo", "body");
  };
  // These four are pairwise distinct. For example, 1.5e-9 lies more than 1e-9 from 0.0.
  const int32_t zero = record({0.0, 1.0});
  const int32_t apart = record({1.5e-9, 1.0});  // beyond 1e-9 of the first
  const int32_t other_second = record({0.0, 2.0});
  const int32_t huge = record({1e20, 1.0});
  ASSERT_EQ(std::set<int32_t>({zero, apart, other_second, huge}).size(), 4u);
  const struct {
    std::vector<double> values;
    int32_t number;
  } cases[] = {
      {{0.75e-9, 1.0}, zero},  // within 1e-9 of both: the first recorded
      {{1.5e-9, 1.0}, apart},
      {{1.6e-9, 1.0 + 5e-10}, apart},
      {{-0.0, 1.0}, zero},
      {{0.0, 2.0 + 1e-10}, other_second},
      {{std::nextafter(1e20, 2e20), 1.0}, huge},  // within 2^-52 of the larger
  };
  for (const auto& item : cases) EXPECT_EQ(record(item.values), item.number) << item.values[0];
  // None of the cases created a definition.
  EXPECT_EQ(registry.Definitions().size(), 4u);
  // Only the second value is off here, by 2e-9, so every value is compared, not just the indexed
  // first one.
  EXPECT_NE(record({0.0, 1.0 + 2e-9}), zero);
}

// Numbers count up across all names in recording order: a1 gets 1, b gets 2 and a2 gets 3.
TEST(CustomGateRegistry, NumbersAreSharedByAllNamesAndUsedOnlyForRepeatedNames) {
  CustomGateRegistry registry;
  InstructionPtr a1 = Block("a", {0}, {1.0}, {});
  InstructionPtr b = Block("b", {0}, {}, {});
  InstructionPtr a2 = Block("a", {0}, {2.0}, {});
  InstructionPtr unrecorded = Block("a", {0}, {1.0}, {});
  registry.Record(*a1, "a", "");
  registry.Record(*b, "b", "");
  registry.Record(*a2, "a", "");
  EXPECT_EQ(registry.Lookup(*a1), 1);
  EXPECT_EQ(registry.Lookup(*b), 0);  // recorded once: written bare although it holds number 2
  EXPECT_EQ(registry.DefinitionOf(*b)->number, 2);
  EXPECT_EQ(registry.Lookup(*a2), 3);
  // This block has a1's values, yet it was never recorded itself, so it gets 0.
  EXPECT_EQ(registry.Lookup(*unrecorded), 0);
}

TEST(CustomGateRegistry, BuiltinNamesAndClearing) {
  CustomGateRegistry registry;
  // The builtin list holds exactly these 17 lowercase names. Matching is case sensitive, so CCX is
  // rejected.
  ASSERT_EQ(registry.BuiltinGateNames().size(), 17u);
  for (const char* name : {"ccx", "cswap", "crx", "cry", "crz", "cu1", "cp", "cu3", "csx", "cu", "rxx", "rzz", "rccx",
                           "rc3x", "c3x", "c3sqrtx", "c4x"}) {
    EXPECT_TRUE(registry.IsBuiltinGateName(name)) << name;
  }
  for (const char* name : {"ccz", "CCX", "mcx", "h", ""}) EXPECT_FALSE(registry.IsBuiltinGateName(name)) << name;

  InstructionPtr block = Block("foo", {0}, {1.0}, {});
  registry.Record(*block, "foo", "");
  // Clear empties the definitions and the builtin name list, and it forgets every recorded block.
  registry.Clear();
  EXPECT_TRUE(registry.Definitions().empty());
  EXPECT_TRUE(registry.BuiltinGateNames().empty());
  EXPECT_EQ(registry.DefinitionOf(*block), nullptr);
  EXPECT_FALSE(registry.FindByParameters("foo", {1.0}));
}

}  // namespace
}  // namespace zentrix
