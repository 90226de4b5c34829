/*
 * Checks the static GateCatalogue table and its lookups by id: GateQasmName, GateDisplayName,
 * FindGateInfo and IsTwoQubitMatrixGate. The first test pins which ids are present and which three
 * rows are stored out of id order. The second looks up names for ids inside and outside the table.
 * The third compares the two-qubit-matrix predicate against a fixed member set over a range wider
 * than the ids.
 */
#include "foundation/gate_catalogue.hpp"

#include <gtest/gtest.h>

#include <set>

namespace zentrix {
namespace {

TEST(GateCatalogue, HoldsEachIdOnceInStoredOrder) {
  std::set<int32_t> ids;
  for (const GateInfo& row : GateCatalogue) ids.insert(row.id);
  // Ninety distinct ids with a minimum of 1 and a maximum of 90 means every id from 1 to 90 is
  // present.
  EXPECT_EQ(ids.size(), 90u);
  EXPECT_EQ(*ids.begin(), 1);
  EXPECT_EQ(*ids.rbegin(), 90);

  // Positions counted from 1: delay follows z, ct follows csx, u0 comes just before u1.
  EXPECT_EQ(GateCatalogue[19].id, 55);
  EXPECT_EQ(GateCatalogue[32].id, 56);
  EXPECT_EQ(GateCatalogue[49].id, 54);
  EXPECT_EQ(GateCatalogue[50].id, 48);

  // Apart from those three rows the order is id order.
  int32_t previous = 0;
  for (const GateInfo& row : GateCatalogue) {
    // The three displaced rows are skipped without updating previous, so the rows around them must
    // still ascend.
    if (row.id == 54 || row.id == 55 || row.id == 56) continue;
    EXPECT_GT(row.id, previous);
    previous = row.id;
  }
}

struct NameCase {
  int32_t id;
  const char* qasm;
  const char* display;
};

TEST(GateCatalogue, NamesById) {
  // Ids 0, 91 and -3 lie outside the table, while 52 and 53 lie inside it, yet all five give empty
  // names. Several ids share a name; for example 20 and 24 both give cx and X.
  const NameCase cases[] = {
      {0, "", ""},           {91, "", ""},          {-3, "", ""},          {52, "", ""},
      {53, "", ""},          {3, "i", "I"},         {4, "id", "I"},        {20, "cx", "X"},
      {24, "cx", "X"},       {57, "p", "P"},        {11, "p", "P"},        {80, "cu", "U"},
      {81, "cu", "U"},       {83, "cu", "U"},       {44, "reset", "|0>"},  {41, "measure", "M"},
      {42, "barrier", "B"},  {56, "ct", "T"},       {28, "crz", "RZ"},     {45, "cswap", "cswap"},
      {84, "unitary", "unitary"}, {90, "u3", "u3"}, {35, "iswap", "Iswap"}, {55, "delay", "delay"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(GateQasmName(c.id), c.qasm) << c.id;
    EXPECT_EQ(GateDisplayName(c.id), c.display) << c.id;
  }
  // FindGateInfo returns null only for ids outside the table; 53 is found even though both of its
  // names are empty.
  EXPECT_EQ(FindGateInfo(0), nullptr);
  EXPECT_NE(FindGateInfo(53), nullptr);
}

TEST(GateCatalogue, TwoQubitMatrixMembership) {
  const std::set<int32_t> members = {21, 23, 25, 26, 27, 28, 29, 30, 31, 32,
                                     33, 34, 35, 36, 37, 38, 39, 47, 52, 56};
  // The range -2 to 95 runs past both ends of the ids, so ids outside the table must also answer
  // false.
  for (int32_t id = -2; id <= 95; ++id)
    EXPECT_EQ(IsTwoQubitMatrixGate(id), members.count(id) == 1) << id;
}

}  // namespace
}  // namespace zentrix
