/*
 * Checks the table of named library blocks and the lookups over it. Every row needs a unique
 * lowercase name and a set picture and control kind. A controllable row must allow at least two
 * qubits, with min_qubits no more than max_qubits. FindNamedBlock matches names exactly, case
 * included. LibraryBlockRow answers only for an instruction flagged library_block whose label has
 * a row.
 */
#include "circuit/named_blocks.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "circuit/instruction.hpp"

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

TEST(NamedBlocks, QasmNamesMatchExactly) {
  ASSERT_NE(FindNamedBlock("mcrx"), nullptr);
  EXPECT_EQ(FindNamedBlock("mcrx")->control, BlockControl::Mcrx);
  EXPECT_EQ(FindNamedBlock("MCRX"), nullptr);
  EXPECT_EQ(FindNamedBlock("mcrx_1"), nullptr);
}

TEST(NamedBlocks, OnlyLibraryBlocksHaveARow) {
  Instruction block;
  block.opcode = GateComposite;
  block.label = "mcrx";
  EXPECT_EQ(LibraryBlockRow(block), nullptr) << "a user's block named like a library gate";
  block.library_block = true;
  ASSERT_NE(LibraryBlockRow(block), nullptr);
  EXPECT_EQ(LibraryBlockRow(block)->name, "mcrx");
  block.label = "Gms";
  EXPECT_EQ(LibraryBlockRow(block), nullptr) << "a library block without a row";
}

}  // namespace
}  // namespace zentrix
