#include "circuit/named_blocks.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zentrix {
namespace {

TEST(NamedBlocks, EveryRowIsCompleteAndNamedOnce) {
  std::set<std::string_view> names;
  for (const NamedBlock& row : NamedBlocks()) {
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_NE(row.picture, BlockPicture::Unset) << row.name;
    EXPECT_NE(row.control, BlockControl::Unset) << row.name;
    for (char c : row.name) EXPECT_FALSE(c >= 'A' && c <= 'Z') << row.name;
    // A controllable block has at least a control and a target.
    if (row.control != BlockControl::Refused) {
      EXPECT_GE(row.min_qubits, 2u) << row.name;
      EXPECT_LE(row.min_qubits, row.max_qubits) << row.name;
    }
  }
}

TEST(NamedBlocks, QasmNamesMatchExactlyLabelsIgnoringCase) {
  ASSERT_NE(FindNamedBlock("mcrx"), nullptr);
  EXPECT_EQ(FindNamedBlock("mcrx")->control, BlockControl::Mcrx);
  EXPECT_EQ(FindNamedBlock("MCRX"), nullptr);
  EXPECT_EQ(FindNamedBlock("mcrx_1"), nullptr);
  for (const char* label : {"mcrx", "MCRX", "McRx"}) {
    ASSERT_NE(FindNamedBlockByLabel(label), nullptr) << label;
    EXPECT_EQ(FindNamedBlockByLabel(label)->name, "mcrx");
  }
  EXPECT_EQ(FindNamedBlockByLabel("mcr"), nullptr);
  EXPECT_EQ(FindNamedBlockByLabel("mcrxx"), nullptr);
  EXPECT_EQ(FindNamedBlockByLabel(""), nullptr);
}

}  // namespace
}  // namespace zentrix
