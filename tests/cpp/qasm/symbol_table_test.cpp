/*
 * Tests two symbol tables against expected behaviour. A scripted walk through ScopedSymbolTable's
 * Enter, Exit, Declare and Find checks shadowing, the refusal of a repeated name within one level,
 * and a depth that never drops below one. A seeded random run then drives three SymbolTable levels
 * with Add, Erase, PopBack and Clear alongside a vector model. After every step it checks
 * FindSlot, Contains and FindInnermost against linear scans of that model.
 */
#include "qasm/symbol_table.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace zentrix {
namespace {

// The entry both tables store. Tags tell entries of one name apart, and in the scripted steps a
// tag of 0 stands for "not found".
struct NamedEntry {
  std::string name;
  int tag = 0;
};

// The shadowing and scope-exit rules, step by step.
TEST(ScopedSymbolTable, ShadowingRedeclarationAndScopeExit) {
  enum Op { Enter, Exit, Declare, Find };
  struct Step {
    Op op;
    const char* name;
    int tag;          // Declare: the entry's tag; Find: the tag expected, 0 for none
    bool declared;    // Declare: whether the level takes it
  };
  const Step steps[] = {
      {Declare, "x", 1, true},   {Declare, "x", 2, false},  // a second x in one level is refused
      {Find, "x", 1, false},     {Enter, "", 0, false},      {Find, "x", 1, false},  // outer names are seen
      {Declare, "x", 3, true},   {Find, "x", 3, false},      // the inner x shadows the outer one
      {Declare, "y", 4, true},   {Enter, "", 0, false},      {Declare, "y", 5, true},
      {Find, "y", 5, false},     {Exit, "", 0, false},       {Find, "y", 4, false},
      {Exit, "", 0, false},      {Find, "x", 1, false},      // after the exit the outer x is back
      {Find, "y", 0, false},     {Exit, "", 0, false},       // the outermost level is never left
      {Find, "x", 1, false},     {Declare, "y", 6, true},    {Find, "y", 6, false},
  };
  ScopedSymbolTable<NamedEntry> table;
  // Depth starts at 1 because the table begins with one level; the Exit case's guard mirrors the
  // rule that leaving the outermost level changes nothing.
  size_t depth = 1;
  for (size_t k = 0; k < std::size(steps); ++k) {
    const Step& step = steps[k];
    switch (step.op) {
      case Enter:
        table.Enter();
        ++depth;
        break;
      case Exit:
        table.Exit();
        depth -= depth > 1 ? 1 : 0;
        break;
      // Declare's result says whether the current level took the entry; a name already in that
      // level is refused, while one in an outer level is shadowed.
      case Declare: EXPECT_EQ(table.Declare({step.name, step.tag}), step.declared) << "step " << k; break;
      case Find: {
        const NamedEntry* found = table.Find(step.name);
        EXPECT_EQ(found == nullptr ? 0 : found->tag, step.tag) << "step " << k;
      }
    }
    EXPECT_EQ(table.Depth(), depth) << "step " << k;
  }
}

// Against a linear scan: every lookup after random adds and erases, names
// repeated within a level included.
TEST(SymbolTable, HashedLookupsAgreeWithALinearScan) {
  // A fixed seed makes the 4000 steps identical on every run, so a failing step number can be
  // reproduced.
  std::mt19937 random(20261215);
  // A small name set makes repeats within one level common, which exercises first-match order.
  const std::vector<std::string> names{"a", "b", "c", "a___1", "q", ""};
  std::vector<SymbolTable<NamedEntry>> levels(3);
  std::vector<std::vector<NamedEntry>> model(3);
  int tag = 0;
  // Returns the first slot in a level that holds the name, optionally counting only even tags;
  // this is the expected answer for FindSlot and for each level that FindInnermost searches.
  const auto scanFirst = [&](size_t level, const std::string& name, bool evenOnly) -> std::optional<size_t> {
    for (size_t slot = 0; slot < model[level].size(); ++slot) {
      if (model[level][slot].name == name && (!evenOnly || model[level][slot].tag % 2 == 0)) return slot;
    }
    return std::nullopt;
  };
  for (int step = 0; step < 4000; ++step) {
    const size_t level = random() % levels.size();
    const std::string& name = names[random() % names.size()];
    const unsigned action = random() % 10;
    if (action < 6) {
      // Add must return the new entry's slot, which is the model's size before the push. Tags
      // count up from 1, so each entry's tag stays unique after erases shift the slots.
      EXPECT_EQ(levels[level].Add({name, ++tag}), model[level].size());
      model[level].push_back({name, tag});
    } else if (action < 8 && !model[level].empty()) {
      const size_t slot = random() % model[level].size();
      // Erasing a middle slot must shift later entries down as vector::erase does, so the model
      // stays aligned slot for slot.
      EXPECT_EQ(levels[level].Erase(slot).tag, model[level][slot].tag);
      model[level].erase(model[level].begin() + static_cast<std::ptrdiff_t>(slot));
    } else if (action == 8 && !model[level].empty()) {
      EXPECT_EQ(levels[level].PopBack().tag, model[level].back().tag);
      model[level].pop_back();
    } else if (action == 9 && random() % 20 == 0) {
      levels[level].Clear();
      model[level].clear();
    }
    for (const std::string& probe : names) {
      for (size_t l = 0; l < levels.size(); ++l) {
        ASSERT_EQ(levels[l].size(), model[l].size());
        EXPECT_EQ(levels[l].FindSlot(probe), scanFirst(l, probe, false)) << "step " << step;
        EXPECT_EQ(levels[l].Contains(probe), scanFirst(l, probe, false).has_value());
      }
      const auto even = [](const NamedEntry& entry) { return entry.tag % 2 == 0; };
      for (size_t outermost = 0; outermost < levels.size(); ++outermost) {
        std::optional<size_t> expectedLevel;
        std::optional<size_t> expectedSlot;
        // Walks from the innermost (highest index) level down to outermost and stops at the first
        // even-tagged match. For example, with outermost 1 and matches in levels 0 and 2, level 2
        // wins and level 0 is never searched.
        for (size_t l = levels.size(); l-- > outermost && !expectedLevel;) {
          if ((expectedSlot = scanFirst(l, probe, true))) expectedLevel = l;
        }
        // The accessor lambda maps each element of levels to its table, even filters the
        // candidates, and outermost is the lowest level searched.
        const auto found = FindInnermost(
            levels, [](const SymbolTable<NamedEntry>& table) -> const auto& { return table; }, probe, even, outermost);
        ASSERT_EQ(found.has_value(), expectedLevel.has_value()) << "step " << step << " " << probe;
        if (found) {
          EXPECT_EQ(std::make_pair(found->level, found->slot), std::make_pair(*expectedLevel, *expectedSlot));
        }
      }
    }
  }
}

}  // namespace
}  // namespace zentrix
