// Names and scopes as programs observe them: lookups run innermost first up
// to a subroutine's body, which sees only global constants; new names clash
// with every kind of older name; aliases read the bits they name; blocks
// declare their names afresh on every pass; a read by slot finds only the
// declaration it was bound to.
#include <gtest/gtest.h>

#include <span>
#include <string>

#include "qasm/execution/program_outcome.hpp"
#include "qasm/execution/symbol_table.hpp"

namespace zentrix::execution_test::scope_behaviour {
namespace {

struct Case {
  const char* program;
  const char* outcome;  // "ok <printed>" or "E<code>"
};

void CheckAll(std::span<const Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(Coded(RunProgram(c.program)), c.outcome) << c.program;
}

TEST(ScopeBehaviour, LookupsRunInnermostFirstUpToTheSubroutineBody) {
  const Case cases[] = {
      {"int x = 1;\n{ int y = 2;\n{ float x = 2.5; int z = x * 2; print(z); print(y); } }", "ok 52"},
      {"int x = 1;\nconst int n = 4;\ndef f() -> int { return n; }\nprint(f());", "ok 4"},
      {"int x = 1;\ndef f() -> int { return x; }\nprint(f());", "E18"},
      {"int y = 1;\ndef f(bit p) -> int { int local = 2; return local + p; }\nprint(f(1));", "ok 3"},
      {"def f(bit p) -> int { return 1; }\nprint(p);", "E18"},
  };
  CheckAll(cases);
}

TEST(ScopeBehaviour, ParameterNamesAreOneEach) {
  const Case cases[] = {
      {"def f(qubit a, int[32] a) { }", "E2"},
      {"def f(qubit a, int[32] b) { }", "ok "},
      {"qubit[3] q;\ndef f(qubit a, int[32] b) { print(b); }\nf(q[0], 4);", "ok 4"},
  };
  CheckAll(cases);
}

TEST(ScopeBehaviour, NewNamesClashWithEveryKindOfName) {
  const std::string names = "gate mygate a { }\ndef sub() { }\nqubit[2] q;\nbit[2] c;\n";
  const std::pair<const char*, const char*> cases[] = {
      {"int mygate;", "E107"},
      {"int sub;", "E108"},
      {"int q;", "E109"},
      {"int c;", "E2"},
      {"let c = q;", "E2"},
      {"{ int inner = 1; }\nint inner = 2;", "ok "},
      {"int inner = 1;\n{ int inner = 2; }", "ok "},
      {"int Q;", "ok "},
  };
  for (const auto& [statement, outcome] : cases) {
    EXPECT_EQ(Coded(RunProgram(names + statement)), outcome) << statement;
  }
  // An alias named like a gate is refused with the gate name's own code
  // (E107), as every other new name is (the reader: E2).
  EXPECT_EQ(Coded(RunProgram(names + "let mygate = q;")), "E107");
}

TEST(ScopeBehaviour, AliasesReadTheBitsTheyName) {
  // c = 1, 1, 0 and d = 0, 1 (element 0 first).
  const std::string bits = "qubit q;\nbit[3] c = \"011\";\nbit[2] d = \"10\";\n";
  const Case cases[] = {
      {"let a = c[1:2] ++ d;\nprint(a[0], a[1], a[2], a[3]);", "ok 1001"},
      {"let a = c[1:2] ++ d;\nlet b = a[1:2];\nprint(b[0], b[1]);", "ok 00"},
      {"print(c);", "ok {011}"},
      {"let a = c[1:2] ++ d;\nprint(a[4]);", "E41"},
      {"let a = c[{2, 1}];\nint n = a;\nprint(n);", "ok 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(Coded(RunProgram(bits + c.program)), c.outcome) << c.program;
}

// A const or an array declared in a block belongs to that block: every pass
// declares it afresh, and it may shadow a global of its name.
TEST(ScopeBehaviour, BlocksDeclareTheirNamesOnEveryPass) {
  const Case cases[] = {
      {"for int i in [0:2] { const int kk = 3; }", "ok "},
      {"for int i in [0:2] { array[int[8], 2] kk = {1, 2}; }", "ok "},
      {"const int kk = 1;\nfor int i in [0:1] { const int kk = 3; print(kk); }\nprint(kk);", "E2"},
      // The language lets a block's name shadow an outer one (the reader
      // refused it with E2, having put the block's const among the globals).
      {"int kk = 1;\nwhile (kk < 3) { kk += 1; const int kk = 3; }\nprint(kk);", "ok 3"},
  };
  CheckAll(cases);
}

// A scope left and entered again at its depth is reused: its slots must not
// serve the declarations of the scope before. Slots count from the innermost
// subroutine, so each recursive call reads its own locals.
TEST(ScopeBehaviour, ASlotServesOnlyTheDeclarationBoundToIt) {
  using qasm_execution::NameSlot;
  using qasm_execution::ScopeKind;
  using qasm_execution::Variable;
  const int first = 0;  // stand-ins for two declaring statements
  const int second = 0;
  const auto value = [] { return Variable{qasm::ClassicalValue::Bool(false)}; };
  qasm_execution::SymbolTable table;
  const NameSlot inBlock{&first, 1, 0, false};
  table.Enter(ScopeKind::Block);
  const auto* declared = table.Declare("a", value(), &first);
  EXPECT_EQ(table.AtSlot(inBlock), declared);
  EXPECT_EQ(table.AtSlot(NameSlot{&second, 1, 0, false}), nullptr);
  table.Leave();
  EXPECT_EQ(table.AtSlot(inBlock), nullptr);
  table.Enter(ScopeKind::Block);
  table.Declare("b", value(), &second);
  EXPECT_EQ(table.AtSlot(inBlock), nullptr);
  table.Leave();

  const auto* global = table.Declare("g", value(), &second);
  const NameSlot parameter{&first, 0, 0, false};
  table.Enter(ScopeKind::Subroutine);
  const auto* outerCall = table.Declare("n", value(), &first);
  table.Enter(ScopeKind::Block);
  table.Enter(ScopeKind::Subroutine);
  const auto* innerCall = table.Declare("n", value(), &first);
  EXPECT_EQ(table.AtSlot(parameter), innerCall);
  EXPECT_EQ(table.AtSlot(NameSlot{&second, 0, 0, true}), global);
  table.Leave();
  table.Leave();
  EXPECT_EQ(table.AtSlot(parameter), outerCall);
}

}  // namespace
}  // namespace zentrix::execution_test::scope_behaviour
