/*
 * Tests how the reader turns a register name and an index into a circuit qubit or classical bit
 * index. The fixture builds a circuit from registers q, r, c, c___1 and d and mirrors most of them
 * in the reader's global scope. It adds aliases whose parts name an entry, a scope level and
 * element indices, as their comments show. Tests push further scope levels to check that lookup
 * goes from inner levels outward and follows aliases of aliases. Failures are reported through
 * errorCode: 26 for an index past the end, 29 for an unknown qubit name and 28 for an unknown bit.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "circuit/quantum_circuit.hpp"
#include "openqasm_test_support.hpp"

namespace zentrix {
namespace {

using openqasm_test::Declare;
using openqasm_test::Piece;

// Qubits q[0..2] = 0..2 and r[0..1] = 3..4; classical bits c = 0..1,
// c___1 = 2..4, d = 5.
class OperandResolvers : public ::testing::Test {
 protected:
  void SetUp() override {
    q_ = std::make_shared<QuantumRegister>(3, "q");
    r_ = std::make_shared<QuantumRegister>(2, "r");
    c_ = std::make_shared<ClassicalRegister>(2, "c");
    c1_ = std::make_shared<ClassicalRegister>(3, "c___1");
    d_ = std::make_shared<ClassicalRegister>(1, "d");
    circuit_ = std::make_unique<QuantumCircuit>(std::vector<QuantumRegisterPtr>{q_, r_}, std::vector<AncillaRegisterPtr>{},
                                               std::vector<ClassicalRegisterPtr>{c_, c1_, d_}, "t", 0.0);
    // Alias entries carry no register and list their parts instead; s is 3 wide, made of r[1],
    // q[0] and q[1].
    reader_.scopes[0].qubitRegisters.Add({"q", 3, q_, false, {}});
    reader_.scopes[0].qubitRegisters.Add({"r", 2, r_, false, {}});
    // let s = r[1] ++ q[0:1];
    reader_.scopes[0].qubitRegisters.Add({"s", 3, nullptr, true, {Piece(1, 0, {1}), Piece(0, 0, {0, 1})}});
    // c and d are declared at level 0 as entries 0 and 1, which the Piece calls below refer to; e
    // becomes entry 2.
    Declare(reader_, 0, QASMDataType::Bit, "c", {2}, 0).classicalRegister = c_;
    Declare(reader_, 0, QASMDataType::Bit, "d", {1}, 0).classicalRegister = d_;
    // let e = c[1] ++ d;
    QASMVariable& e = Declare(reader_, 0, QASMDataType::Bit, "e", {2}, 0);
    e.isAlias = true;
    e.aliasParts = {Piece(0, 0, {1}), Piece(1, 0, {0})};
  }

  OpenQASM reader_{RunSettings{}};
  QuantumRegisterPtr q_, r_;
  ClassicalRegisterPtr c_, c1_, d_;
  std::unique_ptr<QuantumCircuit> circuit_;
};

TEST_F(OperandResolvers, QubitsOfRegistersAndNestedAliases) {
  // let t = s[2] ++ s[0]; in a block
  reader_.scopes.emplace_back();
  reader_.scopes[1].qubitRegisters.Add({"t", 2, nullptr, true, {Piece(2, 0, {2, 0})}});
  struct Case {
    std::string name;
    uint64_t index;
    int64_t qubit;
    int32_t code;
  };
  // s[0] is r[1], circuit qubit 3 + 1 = 4, and s[2] is q[1] = 1. t[0] = s[2] goes through two
  // alias levels to 1. c is a bit name, not a qubit, so it gives 29.
  const std::vector<Case> cases = {
      {"q", 0, 0, 0},  {"q", 2, 2, 0},  {"r", 1, 4, 0},  {"s", 0, 4, 0},  {"s", 2, 1, 0},  {"t", 0, 1, 0},
      {"t", 1, 4, 0},  {"q", 3, -1, 26}, {"s", 3, -1, 26}, {"t", 2, -1, 26}, {"x", 0, -1, 29}, {"c", 0, -1, 29},
  };
  for (const Case& k : cases) {
    reader_.errorCode = 0;
    const OperandIndex result = reader_.ParseQubitOperand(*circuit_, k.name, k.index);
    EXPECT_EQ(result.index, k.qubit) << k.name << "[" << k.index << "]";
    EXPECT_EQ(result.ok, k.code == 0) << k.name << "[" << k.index << "]";
    EXPECT_EQ(reader_.errorCode, k.code) << k.name << "[" << k.index << "]";
  }
  const AliasTarget at = reader_.ResolveQubitAlias(0, 1, 1);
  EXPECT_EQ(at.entry, 1u);
  EXPECT_EQ(at.element, 1u);
  EXPECT_EQ(at.level, 0u);
  try {
    reader_.ResolveQubitAlias(0, 2, 1);
    ADD_FAILURE();
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "out of index");
  }
  reader_.scopes.clear();
  reader_.errorCode = 0;
  // With no scope at all even q is unknown, so the lookup fails with 29.
  EXPECT_FALSE(reader_.ParseQubitOperand(*circuit_, "q", 0).ok);
  EXPECT_EQ(reader_.errorCode, 29);
}

TEST_F(OperandResolvers, BitsResolveIntoTheRegisterOfTheVariableFound) {
  reader_.scopes.emplace_back();
  // A block's bit register named like the global one lives in c___1.
  Declare(reader_, 1, QASMDataType::Bit, "c", {3}, 0).classicalRegister = c1_;
  // A non-bit variable of an inner level is passed over.
  reader_.scopes.emplace_back();
  Declare(reader_, 2, QASMDataType::Int, "d", {1}, 32);
  // A bit variable without a register (a subroutine parameter, a loop variable).
  Declare(reader_, 2, QASMDataType::Bit, "p", {2}, 0);
  // let f = e[1] ++ c[2]; at level 2: aliases of aliases and of scoped registers.
  QASMVariable& f = Declare(reader_, 2, QASMDataType::Bit, "f", {2}, 0);
  f.isAlias = true;
  f.aliasParts = {Piece(2, 0, {1}), Piece(0, 1, {2})};
  struct Case {
    std::string name;
    uint64_t index;
    int64_t clbit;
    int32_t code;
  };
  // Inner levels come first: c at level 1 maps into c___1, so c[0] is clbit 2. d passes over the
  // Int at level 2 and finds the global bit at 5. f[0] = e[1] = d[0] = 5, and f[1] is level 1's
  // c[2] = 4.
  const std::vector<Case> cases = {
      {"c", 0, 2, 0},    {"c", 2, 4, 0},    {"c", 3, -1, 26},  {"d", 0, 5, 0},   {"d", 1, -1, 26},
      {"e", 0, 1, 0},    {"e", 1, 5, 0},    {"e", 2, -1, 26},  {"f", 0, 5, 0},   {"f", 1, 4, 0},
      {"p", 0, -1, 28},  {"x", 0, -1, 28},  {"q", 0, -1, 28},
  };
  for (const Case& k : cases) {
    reader_.errorCode = 0;
    const OperandIndex result = reader_.ParseBitOperand(*circuit_, k.name, k.index);
    EXPECT_EQ(result.index, k.clbit) << k.name << "[" << k.index << "]";
    EXPECT_EQ(result.ok, k.code == 0) << k.name << "[" << k.index << "]";
    EXPECT_EQ(reader_.errorCode, k.code) << k.name << "[" << k.index << "]";
  }
  // Once the block is gone the global c is found again.
  reader_.scopes.pop_back();
  reader_.scopes.pop_back();
  EXPECT_EQ(reader_.ParseBitOperand(*circuit_, "c", 1).index, 1);
  // A variable whose register the circuit does not hold.
  reader_.scopes.emplace_back();
  Declare(reader_, 1, QASMDataType::Bit, "g", {1}, 0).classicalRegister = std::make_shared<ClassicalRegister>(1, "g___1");
  reader_.errorCode = 0;
  // The variable is found, but its register g___1 is not in the circuit, so resolving gives 28.
  EXPECT_FALSE(reader_.ParseBitOperand(*circuit_, "g", 0).ok);
  EXPECT_EQ(reader_.errorCode, 28);
}

// The operand is resolved first: d[0] and e[1] both reach clbit 5, which is pending, while c[0] is
// clbit 0.
TEST_F(OperandResolvers, PendingMeasurementsAreFoundThroughTheResolver) {
  reader_.pendingMeasuredClbits = {5};
  EXPECT_TRUE(reader_.HasPendingMeasurement(*circuit_, "d", 0));
  EXPECT_TRUE(reader_.HasPendingMeasurement(*circuit_, "e", 1));
  EXPECT_FALSE(reader_.HasPendingMeasurement(*circuit_, "c", 0));
  reader_.errorCode = 7;
  EXPECT_FALSE(reader_.HasPendingMeasurement(*circuit_, "nothing", 0));
  EXPECT_EQ(reader_.errorCode, 7) << "a failed lookup leaves the code as it was";
}

}  // namespace
}  // namespace zentrix
