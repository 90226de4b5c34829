/*
 * Exercises the helpers that copy, compare, remap and free instruction lists, where a composite
 * instruction owns a nested list of further instructions. Small builders make bare instructions,
 * composite blocks and an H carrying both its matrices. TwoLevelList nests one block inside
 * another, so each helper is checked below the top level. The copy and remap tests pin that a bad
 * bit map throws RunTimeError before the target is touched. The equality cases pin which fields
 * InstructionListsEqual compares and with what tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "circuit/instruction.hpp"
#include "circuit/instruction_list.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {
namespace {

// Only opcode and bits are set; every other field keeps its default, so both matrices stay empty
// unless the caller fills them.
InstructionPtr Make(Gates opcode, std::vector<int64_t> qubits, std::vector<int64_t> clbits = {}) {
  auto instruction = std::make_shared<Instruction>();
  instruction->opcode = opcode;
  instruction->qubits = std::move(qubits);
  instruction->clbits = std::move(clbits);
  return instruction;
}

// The block takes each body instruction into its nested list in order; the body vector is taken by
// value, so the caller's temporaries are consumed.
InstructionPtr Block(const std::string& label, std::vector<int64_t> qubits, std::vector<InstructionPtr> body) {
  auto block = Make(GateComposite, std::move(qubits));
  block->label = label;
  for (InstructionPtr& instruction : body) block->nested.push_back(std::move(instruction));
  return block;
}

// The comma initialiser fills an Eigen matrix row by row, giving [[r, r], [r, -r]] with r about
// 0.7071.
ComplexMatrixDouble Hadamard() {
  const double r = 1.0 / std::sqrt(2.0);
  ComplexMatrixDouble m(2, 2);
  m << r, r, r, -r;
  return m;
}

// The float matrix is cast from the double one, so the two agree; tests that need them to differ
// edit one afterwards.
InstructionPtr H(int64_t qubit) {
  auto instruction = Make(GateH, {qubit});
  instruction->double_precision = true;
  instruction->matrix = Hadamard();
  instruction->matrix_float = instruction->matrix.cast<std::complex<float>>();
  return instruction;
}

// ccx-like block on [0, 1, 2] holding a block on [1, 2] holding an H on 2.
InstructionList TwoLevelList() {
  InstructionList list;
  list.push_back(H(0));
  list.push_back(Block("outer", {0, 1, 2}, {Make(GateCx, {0, 1}), Block("inner", {1, 2}, {H(2)})}));
  return list;
}

// Steps an iterator n times, so it works without random access; n must be below the size, since
// nothing checks it.
const Instruction& Nth(const InstructionList& list, size_t n) { return **std::next(list.begin(), n); }

TEST(InstructionList, DeepCopyReproducesNestedBlocksWithoutSharing) {
  const InstructionList source = TwoLevelList();
  InstructionList target;
  // The target already holds H(4), so the copy must append after it rather than replace it.
  target.push_back(H(4));
  CopyInstructionList(source, target);

  ASSERT_EQ(target.size(), 3u);
  InstructionList appended = target;
  // Dropping the leading H(4) leaves only the appended part, which must equal the source entry for
  // entry.
  appended.erase(appended.begin());
  EXPECT_TRUE(InstructionListsEqual(source, appended));
  const Instruction& outer = Nth(target, 2);
  ASSERT_EQ(outer.nested.size(), 2u);
  const Instruction& inner = Nth(outer.nested, 1);
  ASSERT_EQ(inner.nested.size(), 1u);
  EXPECT_EQ(inner.nested.front()->qubits, std::vector<int64_t>({2}));
  // Every level is a new object owned by the copy.
  EXPECT_NE(&outer, &Nth(source, 1));
  EXPECT_NE(inner.nested.front().get(), Nth(Nth(source, 1).nested, 1).nested.front().get());
  // Writing through the copy's innermost instruction must not reach the source, which shows nested
  // bodies are cloned rather than shared.
  inner.nested.front()->qubits[0] = 7;
  EXPECT_EQ(Nth(Nth(source, 1).nested, 1).nested.front()->qubits[0], 2);

  InstructionList empty;
  CopyInstructionList(InstructionList(), empty);
  EXPECT_TRUE(empty.empty());
}

TEST(InstructionList, CopyIntoItselfDoublesOnce) {
  InstructionList list = TwoLevelList();
  // Source and target are the same two-entry list; ending at four shows only the entries present
  // at the start are copied, so the copy never chases its own appends.
  CopyInstructionList(list, list);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(Nth(list, 2).opcode, GateH);
  EXPECT_EQ(Nth(list, 3).label, "outer");
}

// Each field is set away from its default, and the float matrix is edited alone with
// double_precision cleared, so a copy that rebuilt one matrix from the other would fail.
TEST(InstructionList, CopyKeepsStoredPrecisionAndEveryField) {
  auto source_instruction = H(1);
  source_instruction->double_precision = false;
  source_instruction->matrix_float(0, 0) = {0.5f, 0.25f};  // deliberately out of step with `matrix`
  source_instruction->label = "lbl";
  source_instruction->params = {0.5};
  source_instruction->param_names = {"theta"};
  source_instruction->start_time = 11;
  source_instruction->end_time = 12;
  source_instruction->control_count = 1;
  source_instruction->pauli_letters = {"X"};
  // As the checks below read it, the condition holds is_set, value, kind, clbit and a register of
  // name, start and size, with a last member left at its default.
  source_instruction->condition = {true, 3, ConditionOnRegister, 5, {"c", 2, 2}, {}};
  InstructionList source;
  source.push_back(source_instruction);

  InstructionList copy;
  CopyInstructionList(source, copy);
  const Instruction& c = *copy.front();
  EXPECT_FALSE(c.double_precision);
  EXPECT_EQ(c.matrix_float(0, 0), std::complex<float>(0.5f, 0.25f));
  EXPECT_EQ(c.matrix, source_instruction->matrix);
  EXPECT_EQ(c.label, "lbl");
  EXPECT_EQ(c.params, std::vector<double>{0.5});
  EXPECT_EQ(c.param_names, std::vector<std::string>{"theta"});
  EXPECT_EQ(c.start_time, 11);
  EXPECT_EQ(c.end_time, 12);
  EXPECT_EQ(c.control_count, 1);
  EXPECT_EQ(c.pauli_letters, std::vector<std::string>{"X"});
  EXPECT_TRUE(c.condition.is_set);
  EXPECT_EQ(c.condition.value, 3u);
  EXPECT_EQ(c.condition.kind, ConditionOnRegister);
  EXPECT_EQ(c.condition.clbit, 5);
  EXPECT_EQ(c.condition.classical_register.name, "c");
  EXPECT_EQ(c.condition.classical_register.start, 2);
  EXPECT_EQ(c.condition.classical_register.size, 2);
}

TEST(InstructionList, MappedCopyMapsBitsAndConditionsAtEveryLevel) {
  InstructionList source = TwoLevelList();
  auto measure = Make(GateMeasure, {1}, {0});
  source.push_back(measure);
  auto on_clbit = H(2);
  on_clbit->condition = {true, 1, ConditionOnClbit, 1, {}, {}};
  source.push_back(on_clbit);
  auto on_register = H(0);
  on_register->condition = {true, 2, ConditionOnRegister, 0, {"c", 0, 2}, {}};
  source.push_back(on_register);

  // Bit k maps to map[k]: the outer block on 0, 1, 2 becomes 5, 3, 4, the cx on 0, 1 becomes 5, 3,
  // the innermost H on 2 becomes 4, and clbits 0 and 1 become 6 and 7.
  const std::vector<int64_t> qubit_map = {5, 3, 4};
  const std::vector<int64_t> clbit_map = {6, 7};
  InstructionList target;
  CopyInstructionListMapped(source, target, qubit_map, clbit_map);

  ASSERT_EQ(target.size(), 5u);
  EXPECT_EQ(Nth(target, 0).qubits, std::vector<int64_t>({5}));
  const Instruction& outer = Nth(target, 1);
  EXPECT_EQ(outer.qubits, std::vector<int64_t>({5, 3, 4}));
  EXPECT_EQ(Nth(outer.nested, 0).qubits, std::vector<int64_t>({5, 3}));
  EXPECT_EQ(Nth(outer.nested, 1).qubits, std::vector<int64_t>({3, 4}));
  EXPECT_EQ(Nth(outer.nested, 1).nested.front()->qubits, std::vector<int64_t>({4}));
  EXPECT_EQ(Nth(target, 2).clbits, std::vector<int64_t>({6}));
  EXPECT_EQ(Nth(target, 3).condition.clbit, 7);
  // The register's bits 0 and 1 map to 6 and 7, consecutive and ascending, so it becomes a
  // register starting at 6 with its size kept.
  EXPECT_EQ(Nth(target, 4).condition.classical_register.start, 6);
  EXPECT_EQ(Nth(target, 4).condition.classical_register.size, 2);
  // The source is untouched.
  EXPECT_EQ(Nth(source, 3).condition.clbit, 1);
  EXPECT_EQ(Nth(Nth(source, 1).nested, 1).nested.front()->qubits, std::vector<int64_t>({2}));
}

TEST(InstructionList, MappedCopyRefusesBeforeCopyingAnything) {
  // Each source holds one bit its maps cannot take: qubit 2 against a two-entry qubit map,
  // measured clbit 2 or conditioned clbit 4 beyond the clbit map, or a register whose bits 0 and 1
  // map to 3, 1 or to 1, 0.
  auto nested_miss = TwoLevelList();  // innermost H on qubit 2
  auto measure_miss = InstructionList();
  measure_miss.push_back(Make(GateMeasure, {0}, {2}));
  auto clbit_condition_miss = InstructionList();
  clbit_condition_miss.push_back(H(0));
  clbit_condition_miss.front()->condition = {true, 1, ConditionOnClbit, 4, {}, {}};
  auto scattered_register = InstructionList();
  scattered_register.push_back(H(0));
  scattered_register.front()->condition = {true, 1, ConditionOnRegister, 0, {"c", 0, 2}, {}};
  auto unset_condition = InstructionList();  // an unset condition's clbit is not an index to check
  unset_condition.push_back(H(0));
  unset_condition.front()->condition.clbit = 99;

  const char* qubit_text = "Invalid Qubit Vector Parameter passed to the gate instruction.";
  const char* clbit_text = "Invalid Classical Vector Parameter passed to the gate instruction.";
  struct Case {
    const char* name;
    const InstructionList& source;
    std::vector<int64_t> qubit_map;
    std::vector<int64_t> clbit_map;
    const char* error;
  } cases[] = {
      {"qubit inside a nested body", nested_miss, {0, 1}, {}, qubit_text},
      {"measured clbit", measure_miss, {0}, {0, 1}, clbit_text},
      {"clbit condition", clbit_condition_miss, {0}, {0, 1, 2}, clbit_text},
      {"register not consecutive after mapping", scattered_register, {0}, {3, 1}, clbit_text},
      {"register not ascending after mapping", scattered_register, {0}, {1, 0}, clbit_text},
      {"unset condition", unset_condition, {0}, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstructionList target;
    target.push_back(H(9));
    // A null error marks the case that must be accepted, appending one instruction after H(9).
    if (c.error == nullptr) {
      CopyInstructionListMapped(c.source, target, c.qubit_map, c.clbit_map);
      EXPECT_EQ(target.size(), 2u);
      continue;
    }
    try {
      CopyInstructionListMapped(c.source, target, c.qubit_map, c.clbit_map);
      ADD_FAILURE() << "accepted";
    } catch (const RunTimeError& error) {
      EXPECT_STREQ(error.what(), c.error);
    }
    // A refused source leaves only H(9), so the whole source, nested bodies included, is checked
    // before the first append.
    EXPECT_EQ(target.size(), 1u);
  }
}

TEST(InstructionList, EqualityRules) {
  auto labelled = [](const std::string& label) {
    auto block = Block(label, {0, 1}, {H(0)});
    return block;
  };
  auto with_param = [](double value) {
    auto instruction = H(0);
    instruction->params = {value};
    return instruction;
  };
  // Only entry (0, 0) of the double matrix is scaled; H keeps double_precision set, so the double
  // matrix is the one compared.
  auto scaled = [](double relative) {
    auto instruction = H(0);
    instruction->matrix(0, 0) *= 1.0 + relative;
    return instruction;
  };
  auto float_scaled = [](float relative) {
    auto instruction = H(0);
    instruction->double_precision = false;
    instruction->matrix(0, 0) *= 2.0;  // ignored: the float matrix is authoritative
    instruction->matrix_float(0, 0) *= 1.0f + relative;
    return instruction;
  };
  // A P instruction with an all-zero matrix, checking that zero entries equal zero and differ from
  // H's.
  auto zero = [](int64_t qubit) {
    auto instruction = Make(GateP, {qubit});
    instruction->matrix = ComplexMatrixDouble::Zero(2, 2);
    return instruction;
  };
  auto conditioned = H(0);
  conditioned->condition = {true, 1, ConditionOnClbit, 0, {}, {}};
  conditioned->start_time = 99;
  conditioned->control_count = 3;

  struct Case {
    const char* name;
    InstructionPtr a;
    InstructionPtr b;
    bool equal;
  } cases[] = {
      {"H on different qubits", H(0), H(3), true},
      {"blocks on different qubits", Block("b", {0, 1}, {}), Block("b", {1, 2}, {}), false},
      {"blocks differing in label only", labelled("x"), labelled("y"), false},
      {"block against another opcode", Block("h", {0}, {}), H(0), false},
      {"another opcode against a block", H(0), Block("h", {0}, {}), false},
      {"same block", labelled("x"), labelled("x"), true},
      {"blocks with different bodies", Block("b", {0}, {H(0)}), Block("b", {0}, {H(0), H(0)}), false},
      {"NaN parameter", with_param(std::nan("")), with_param(std::nan("")), false},
      {"signed zeros", with_param(0.0), with_param(-0.0), true},
      {"relative 1e-13 in double", H(0), scaled(1e-13), true},
      {"relative 1e-11 in double", H(0), scaled(1e-11), false},
      {"relative 1e-6 in single", float_scaled(0.0f), float_scaled(1e-6f), true},
      {"relative 1e-4 in single", float_scaled(0.0f), float_scaled(1e-4f), false},
      {"zero against zero", zero(0), zero(0), true},
      {"zero against non-zero", zero(0), H(0), false},
      {"conditions, times and control counts ignored", H(0), conditioned, true},
  };
  // Equality is taken on lists, so each side is wrapped in a one-entry list.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstructionList a, b;
    a.push_back(c.a);
    b.push_back(c.b);
    EXPECT_EQ(InstructionListsEqual(a, b), c.equal);
  }
  InstructionList one;
  one.push_back(H(0));
  // Lists of different lengths are unequal; two empty lists are equal.
  EXPECT_FALSE(InstructionListsEqual(one, InstructionList()));
  EXPECT_TRUE(InstructionListsEqual(InstructionList(), InstructionList()));
}

TEST(InstructionList, ReversingRemapTwiceRestoresEveryLevel) {
  InstructionList list = TwoLevelList();
  const InstructionList original = list;
  // The map sends q to 2 - q and is its own inverse: the outer block's 0, 1, 2 become 2, 1, 0 and
  // the innermost H moves from 2 to 0, then back.
  const std::vector<int64_t> reverse = {2, 1, 0};
  EXPECT_TRUE(RemapInstructionQubits(list, reverse));
  EXPECT_EQ(Nth(Nth(Nth(list, 1).nested, 1).nested, 0).qubits, std::vector<int64_t>({0}));
  EXPECT_EQ(Nth(list, 1).qubits, std::vector<int64_t>({2, 1, 0}));
  EXPECT_FALSE(InstructionListsEqual(list, original));  // the blocks now sit on other qubits
  RemapInstructionQubits(list, reverse);
  EXPECT_TRUE(InstructionListsEqual(list, original));
  EXPECT_EQ(Nth(Nth(Nth(list, 1).nested, 1).nested, 0).qubits, std::vector<int64_t>({2}));
}

TEST(InstructionList, RemapRefusesAMissBeforeChangingAnything) {
  InstructionList list = TwoLevelList();
  const InstructionList original = list;
  // The map covers qubits 0 and 1 only, but the blocks use qubit 2; the first H, which the map
  // would move from 0 to 1, stays put, so the whole list is checked before anything changes.
  EXPECT_THROW(RemapInstructionQubits(list, {1, 0}), RunTimeError);
  EXPECT_EQ(Nth(list, 0).qubits, std::vector<int64_t>({0}));
  EXPECT_TRUE(InstructionListsEqual(list, original));
}

TEST(InstructionList, DestroyingReleasesEveryLevel) {
  std::weak_ptr<Instruction> innermost;
  {
    InstructionList list;
    auto level3 = H(0);
    innermost = level3;
    list.push_back(Block("l1", {0}, {Block("l2", {0}, {Block("l3", {0}, {level3})})}));
    // Once the local handle is dropped, only the innermost block holds the H, so clearing the list
    // must free every level for it to expire.
    level3.reset();
    EXPECT_FALSE(innermost.expired());
    list.clear();
    EXPECT_TRUE(innermost.expired());
    // A block left in the list gives the destructor something to free.
    list.push_back(Block("again", {0}, {H(0)}));
  }  // ...and the destructor releases what is left (AddressSanitizer checks for leaks)
}

}  // namespace
}  // namespace zentrix
