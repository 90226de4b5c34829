/*
 * Tests the start indices that registers take from the process-wide totals, one for each register
 * class (quantum, ancilla, classical), and how those totals change when registers are built,
 * copied and destroyed. Since every test in the process shares the totals, each test reads them
 * first and checks only differences. Bit lookup with range checking and the text form of each
 * class are checked too.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>

#include "circuit/registers.hpp"

namespace zentrix {
namespace {

// The totals are process-wide: every expectation is a difference.
TEST(Registers, FreeStandingRegistersTakeConsecutiveStarts) {
  // Read before any register is built, so the checks still hold whatever earlier tests left in the
  // total.
  const int32_t base = QuantumRegisterTotal.load();
  // Kept in an optional so the first register can be destroyed partway through the test while the
  // second stays alive.
  std::optional<QuantumRegister> first(std::in_place, 3, "");
  QuantumRegister second(2, "");
  EXPECT_EQ(first->start, base);
  EXPECT_EQ(second.start, base + 3);
  // Destroying the three-bit register returns its 3, so the total goes from base + 5 to base + 2.
  first.reset();
  EXPECT_EQ(QuantumRegisterTotal.load(), base + 2);
  // A new register starts at the current total and does not look for a free gap.
  QuantumRegister third(4, "");
  EXPECT_EQ(third.start, base + 2);  // overlaps the second, as released totals do
}

// A register changes only the total of its own class, and leaving the block returns each size to
// its class.
TEST(Registers, ClassesKeepSeparateTotals) {
  const int32_t quantum = QuantumRegisterTotal.load(), ancilla = AncillaRegisterTotal.load(),
                classical = ClassicalRegisterTotal.load();
  {
    AncillaRegister a(2, "");
    ClassicalRegister c(5, "");
    EXPECT_EQ(a.start, ancilla);
    EXPECT_EQ(c.start, classical);
    EXPECT_EQ(QuantumRegisterTotal.load(), quantum);
    EXPECT_EQ(AncillaRegisterTotal.load(), ancilla + 2);
    EXPECT_EQ(ClassicalRegisterTotal.load(), classical + 5);
  }
  EXPECT_EQ(AncillaRegisterTotal.load(), ancilla);
  EXPECT_EQ(ClassicalRegisterTotal.load(), classical);
}

TEST(Registers, CopiesLeaveTheTotalsAlone) {
  const int32_t base = ClassicalRegisterTotal.load();
  // Held in a unique_ptr so the original can be destroyed at a chosen point after the copy is
  // gone.
  auto original = std::make_unique<ClassicalRegister>(4, "c");
  {
    // Copy construction adds nothing: two registers are alive and the total is still base + 4.
    auto copy = std::make_shared<ClassicalRegister>(*original);
    EXPECT_EQ(ClassicalRegisterTotal.load(), base + 4);
    copy->name = "laid out";
    *original = *copy;  // writing the laid-out fields back keeps the original's share
  }
  // Destroying the copy did not subtract its 4 either.
  EXPECT_EQ(ClassicalRegisterTotal.load(), base + 4);
  EXPECT_EQ(original->name, "laid out");
  // Only the original's destruction returns its share.
  original.reset();
  EXPECT_EQ(ClassicalRegisterTotal.load(), base);
}

TEST(Registers, ElementAccessAndText) {
  // Arguments are start, size and index, and the result is start + index: 5 + 0 = 5 and 5 + 2 = 7.
  EXPECT_EQ(RegisterBitAt(5, 3, 0), 5);
  EXPECT_EQ(RegisterBitAt(5, 3, 2), 7);
  // An index equal to the size, a negative index and one far past 32 bits must all throw.
  for (int64_t outside : {int64_t{3}, int64_t{-1}, int64_t{1} << 40}) {
    try {
      RegisterBitAt(5, 3, outside);
      // Reached only when no exception was thrown.
      ADD_FAILURE() << outside;
    } catch (const std::out_of_range& error) {
      EXPECT_STREQ(error.what(), "Register index out of range.");
    }
  }
  // The text is the class name, the size as given (even a negative one) and the name in single
  // quotes.
  EXPECT_EQ(RegisterText(QuantumRegister(5, "qr")), "QuantumRegister(5, 'qr')");
  EXPECT_EQ(RegisterText(AncillaRegister(-2, "")), "AncillaRegister(-2, '')");
  EXPECT_EQ(RegisterText(ClassicalRegister(3, "")), "ClassicalRegister(3, '')");
}

}  // namespace
}  // namespace zentrix
