#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "foundation/exceptions.hpp"
#include "openqasm_test_support.hpp"

namespace zentrix {
namespace {

using openqasm_test::Declare;
using openqasm_test::Piece;

TEST(OpenQASMScopes, LookupsRunInnermostFirstUpToTheSubroutineLevel) {
  OpenQASM reader(RunSettings{});
  QASMVariable& globalX = Declare(reader, 0, QASMDataType::Int, "x");
  QASMVariable& globalConst = Declare(reader, 0, QASMDataType::Int, "n", {1}, 64, true);
  QASMVariable& outerY = Declare(reader, 1, QASMDataType::Int, "y");
  QASMVariable& innerX = Declare(reader, 2, QASMDataType::Float64, "x");
  EXPECT_EQ(reader.LookupVariable("x"), &innerX);
  EXPECT_EQ(reader.LookupVariable("y"), &outerY);
  EXPECT_EQ(reader.LookupVariable("n"), &globalConst);
  EXPECT_EQ(reader.LookupVariable("none"), nullptr);

  // A subroutine call's level: beyond it only the global constants are seen.
  reader.scopes.emplace_back();
  reader.scopes.back().isSubroutineScope = true;
  QASMVariable& parameter = Declare(reader, 3, QASMDataType::Bit, "p");
  Declare(reader, 4, QASMDataType::Int, "local");
  EXPECT_EQ(reader.LookupVariable("p"), &parameter);
  EXPECT_NE(reader.LookupVariable("local"), nullptr);
  EXPECT_EQ(reader.LookupVariable("y"), nullptr);
  EXPECT_EQ(reader.LookupVariable("x"), nullptr) << "the global x is not const";
  EXPECT_EQ(reader.LookupVariable("n"), &globalConst);
  (void)globalX;

  // FindScopedVariable ignores the boundary and maps scoped register names back.
  EXPECT_EQ(reader.FindScopedVariable("y"), &outerY);
  EXPECT_EQ(reader.FindScopedVariable("x___2"), &innerX);
  EXPECT_EQ(reader.FindScopedVariable("y___1"), &outerY);
  EXPECT_EQ(reader.FindScopedVariable("y___3"), nullptr);
  QASMVariable& literal = Declare(reader, 0, QASMDataType::Bit, "y___1");
  EXPECT_EQ(reader.FindScopedVariable("y___1"), &literal) << "a whole name wins";
}

TEST(OpenQASMScopes, QubitEntriesAndSubroutineNames) {
  OpenQASM reader(RunSettings{});
  reader.scopes[0].qubitRegisters.Add({"q", 3, nullptr, false, {}});
  reader.scopes.emplace_back();
  reader.scopes[1].qubitRegisters.Add({"q", 5, nullptr, false, {}});
  Declare(reader, 1, QASMDataType::Bit, "c");
  EXPECT_TRUE(reader.IsNameDeclared("q"));
  EXPECT_EQ(reader.FindQubitRegisterSize("q"), 5);
  EXPECT_EQ(reader.FindQubitRegisterSize("c"), -1) << "classical names are no qubit entries";
  EXPECT_FALSE(reader.IsNameDeclared("c"));
  reader.subroutines.Add(SubroutineDefinition{"f", {}, {}, QASMDataType::None, 64});
  EXPECT_TRUE(reader.IsSubroutineName("f"));
  EXPECT_FALSE(reader.IsSubroutineName("F"));

  std::vector<SubroutineParameter> parameters(2);
  parameters[0].qubit_target = std::make_shared<QubitRegisterEntry>(QubitRegisterEntry{"a", 1, nullptr, false, {}});
  parameters[1].is_classical = true;
  parameters[1].classical_target = std::make_shared<QASMVariable>();
  parameters[1].classical_target->Initialize(QASMDataType::Int, "b", false, {1}, 32);
  EXPECT_FALSE(IsNewParameterName("a", parameters));
  EXPECT_FALSE(IsNewParameterName("b", parameters));
  EXPECT_TRUE(IsNewParameterName("c", parameters));
}

TEST(OpenQASMScopes, NewIdentifiersClashWithEveryKindOfName) {
  OpenQASM reader(RunSettings{});
  reader.userGates.Add({"mygate", {}, {}, {}});
  reader.subroutines.Add(SubroutineDefinition{"sub", {}, {}, QASMDataType::None, 64});
  reader.scopes[0].qubitRegisters.Add({"q", 2, nullptr, false, {}});
  Declare(reader, 0, QASMDataType::Bit, "c", {2}, 0);
  Declare(reader, 1, QASMDataType::Int, "inner");
  reader.scopes[1].qubitRegisters.Add({"qi", 1, nullptr, false, {}});
  Declare(reader, 1, QASMDataType::Bit, "bi", {4}, 0);

  struct Case {
    std::string name;
    bool let_statement;
    bool all_levels;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"mygate", false, false, false}, {"sub", false, false, false},   {"q", false, false, false},
      {"qi", false, false, false},     {"c", false, false, false},     {"inner", false, false, true},
      {"inner", true, false, true},    {"inner", false, true, false},  {"bi", false, false, true},
      {"bi", false, true, false},      {"fresh", false, true, true},   {"Q", false, false, true},
  };
  for (const Case& c : cases) {
    reader.errorCode = 0;
    reader.errorTokenLength = 0;
    EXPECT_EQ(reader.ValidateNewIdentifier(c.name, c.let_statement, c.all_levels), c.accepted) << c.name;
    EXPECT_EQ(reader.errorCode, c.accepted ? 0 : 2) << c.name;
    EXPECT_EQ(reader.errorTokenLength, c.accepted ? 0 : c.name.size()) << c.name;
  }
}

TEST(OpenQASMScopes, ReleaseFreesTheVariablesAndKeepsRegistersTheCircuitHolds) {
  const int32_t qubitsBefore = QuantumRegisterTotal.load();
  const int32_t clbitsBefore = ClassicalRegisterTotal.load();
  auto held = std::make_shared<QuantumRegister>(2, "q___1");
  auto heldBits = std::make_shared<ClassicalRegister>(4, "c___1");
  {
    OpenQASM reader(RunSettings{});
    reader.scopes.emplace_back();
    reader.scopes[1].qubitRegisters.Add({"q", 2, held, false, {}});
    reader.scopes[1].qubitRegisters.Add({"r", 3, std::make_shared<QuantumRegister>(3, "r___1"), false, {}});
    Declare(reader, 1, QASMDataType::Bit, "c", {4}, 0).classicalRegister = heldBits;
    Declare(reader, 1, QASMDataType::Float64, "f");
    EXPECT_EQ(QuantumRegisterTotal.load() - qubitsBefore, 5);
    reader.scopes[1].Release();
    EXPECT_TRUE(reader.scopes[1].variables.empty());
    EXPECT_TRUE(reader.scopes[1].qubitRegisters.empty());
    EXPECT_EQ(QuantumRegisterTotal.load() - qubitsBefore, 2) << "only the register nobody else holds is gone";
    EXPECT_EQ(held->size, 2);
    EXPECT_EQ(heldBits->size, 4);
    reader.scopes[1].Release();  // releasing an empty level changes nothing
    reader.scopes.pop_back();
  }
  EXPECT_EQ(ClassicalRegisterTotal.load() - clbitsBefore, 4);
  held.reset();
  heldBits.reset();
  EXPECT_EQ(QuantumRegisterTotal.load(), qubitsBefore);
  EXPECT_EQ(ClassicalRegisterTotal.load(), clbitsBefore);
}

TEST(OpenQASMScopes, BitsOfBitVariablesFollowAliases) {
  OpenQASM reader(RunSettings{});
  QASMVariable& c = Declare(reader, 0, QASMDataType::Bit, "c", {3}, 0);
  c.Storage().SetBit(0, 1);
  c.Storage().SetBit(1, 1);  // c = 1, 1, 0
  QASMVariable& d = Declare(reader, 0, QASMDataType::Bit, "d", {2}, 0);
  d.Storage().SetBit(1, 1);  // d = 0, 1
  // let a = c[2] ++ d[1] ++ c[0]; let b = a[1:2];
  QASMVariable& a = Declare(reader, 1, QASMDataType::Bit, "a", {3}, 0);
  a.isAlias = true;
  a.aliasParts = {Piece(0, 0, {2}), Piece(1, 0, {1, 0})};
  QASMVariable& b = Declare(reader, 1, QASMDataType::Bit, "b", {2}, 0);
  b.isAlias = true;
  b.aliasParts = {Piece(0, 1, {1, 2})};
  EXPECT_EQ(reader.GetVariableBit(&a, 0), 0);
  EXPECT_EQ(reader.GetVariableBit(&a, 1), 1);
  EXPECT_EQ(reader.GetVariableBit(&a, 2), 0);
  EXPECT_EQ(reader.GetVariableBit(&b, 0), 1);
  EXPECT_EQ(reader.GetVariableBit(&b, 1), 0);

  EXPECT_EQ(reader.GetVariableElementAsDouble(&c, false, 0, false, {}), 3.0);
  EXPECT_EQ(reader.GetVariableElementAsDouble(&c, true, 2, false, {}), 0.0);
  EXPECT_EQ(reader.GetVariableElementAsDouble(&c, false, 0, true, {2, 1}), 2.0) << "the first listed bit is bit 0";
  EXPECT_EQ(reader.GetVariableElementAsDouble(&a, false, 0, false, {}), 2.0);

  struct Failure {
    const QASMVariable* variable;
    uint64_t position;
    int32_t code;
  };
  QASMVariable& f = Declare(reader, 0, QASMDataType::Float64, "f");
  QASMVariable& broken = Declare(reader, 0, QASMDataType::Bit, "broken", {2}, 0);
  broken.isAlias = true;
  broken.aliasParts = {Piece(0, 0, {5})};  // c has no element 5
  for (const Failure& failure : std::vector<Failure>{
           {nullptr, 0, 18}, {&f, 0, 18}, {&c, 3, 23}, {&a, 3, 23}, {&broken, 0, 23}, {&broken, 1, 23}}) {
    reader.errorCode = 0;
    try {
      reader.GetVariableBit(failure.variable, failure.position);
      ADD_FAILURE();
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Error in the parameter name.\n");
    }
    EXPECT_EQ(reader.errorCode, failure.code);
  }
}

// A const or array declared in a block goes to the global level: the next pass
// replaces the one it made before; another global of the name is a clash. The
// clash is reported with the name's length after the new variable is dropped.
TEST(OpenQASMScopes, GlobalDeclarationsOfBlocksReplaceTheirOwnAndClashWithOthers) {
  struct Case {
    const char* body;
    int32_t code;
    size_t globals_named_k;  // when the program loads
  };
  const Case cases[] = {
      {"for int i in [0:2] { const int kk = 3; }\n", 0, 1},
      {"for int i in [0:2] { array[int[8], 2] kk = {1, 2}; }\n", 0, 1},
      {"const int kk = 1;\nfor int i in [0:1] { const int kk = 3; }\n", 2, 0},
      {"int kk = 1;\nwhile (kk < 3) { kk += 1; const int kk = 3; }\n", 2, 0},
  };
  for (const Case& c : cases) {
    OpenQASM reader(RunSettings{});
    reader.quiet = true;
    bool loaded = true;
    try {
      reader.RunProgramText("OPENQASM 3.0;\nqubit q;\n" + std::string(c.body), "", "", false, {}, 0.0);
    } catch (const RunTimeError&) {
      loaded = false;
    }
    EXPECT_EQ(loaded, c.code == 0) << c.body;
    EXPECT_EQ(reader.errorCode, c.code) << c.body;
    if (c.code != 0) {
      EXPECT_EQ(reader.errorTokenLength, 2u) << c.body;
      continue;
    }
    EXPECT_EQ(reader.scopes.front().variables.SlotsOf("kk").size(), c.globals_named_k) << c.body;
  }
}

}  // namespace
}  // namespace zentrix
