// The names a running program sees, by the language's scope rules: one
// global scope, gate and subroutine scopes that see only the global
// constants (and the gates and subroutines, kept elsewhere), and block scopes
// that see everything around them. Each scope is a hash map, so a lookup
// costs the depth of the nesting, not the number of names. A scope left is
// emptied and kept for the next one entered at its depth, so that a loop
// body's scope is not rebuilt on every pass. The scopes' storage and the
// entries of names gone out of scope stay with the thread for the tables of
// its later runs (a shot's names are the same as the last shot's).
// The resolve pass gives each name it binds a slot: the scope of its
// declaration, counted from the frame of the gate or subroutine it stands in
// (or the global scope), and the declaration's place among that scope's.
// A read through the slot skips the hash maps; the slot is taken only when it
// holds the very declaration the name was bound to, and a name read
// otherwise is found by its text, so both ways agree.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "qasm/syntax/source_span.hpp"
#include "qasm/values/classical_value.hpp"

namespace zentrix::qasm_execution {

// Bits of a bit variable that an alias stands for: the variable by the index
// of its scope (which outlives the alias) and its name, and positions in it.
struct AliasedBits {
  std::size_t scope = 0;
  std::string name;
  std::vector<int64_t> positions;
};

struct Variable {
  qasm::ClassicalValue value;
  bool isConst = false;  // NOLINT(readability-identifier-naming)
  bool isInput = false;  // NOLINT(readability-identifier-naming)
  // Measured without a quantum side to give the bits: reading it is E83.
  bool awaiting_measurement = false;
  // let a = c[0:1] ++ d; holds no bits of its own: value is gathered from
  // these on every read and written back to them on every write.
  std::vector<AliasedBits> alias_of = {};
  // bit[0]: a register without bits; reading or writing it is E23.
  bool without_bits = false;
};

// Circuit qubits a name stands for: a register, a single qubit, an alias or
// a gate or subroutine qubit parameter.
struct QubitBinding {
  std::vector<int64_t> qubits;
  bool single = false;  // `qubit q;` and qubit parameters: no index needed
};

using Symbol = std::variant<Variable, QubitBinding>;

// Where a name's declaration lives while the program runs; origin is the
// declaring statement (null: the name has no slot).
struct NameSlot {
  const void* origin = nullptr;
  uint32_t level = 0;  // the scope, counted from its frame's first
  uint32_t index = 0;  // the declaration's place in its scope
  bool global = false;
};
// Indexed by the id of the name in the tree.
using NameSlots = std::vector<NameSlot>;

enum class ScopeKind : uint8_t { Global, Gate, Subroutine, Block };

class SymbolTable {
 public:
  SymbolTable();
  ~SymbolTable();
  // A copy's slots would point into the original's entries: tables only move.
  SymbolTable(SymbolTable&& other) noexcept
      : kept_(other.kept_),
        frames_(std::move(other.frames_)),
        depth_(std::exchange(other.depth_, 0)),
        base_(std::exchange(other.base_, 0)) {}
  SymbolTable(const SymbolTable&) = delete;
  SymbolTable& operator=(const SymbolTable&) = delete;

  void Enter(ScopeKind kind);
  void Leave();
  ScopeKind Innermost() const { return Top().kind; }
  bool InGlobalScope() const { return depth_ == 1; }
  // The index of the innermost scope, 0 for the global one.
  std::size_t InnermostIndex() const { return depth_ - 1; }
  // Inside a gate or subroutine body, however deeply nested in its blocks.
  bool InDefinition() const;

  // A new name in the innermost scope; null when the scope already has it.
  // origin: the declaring statement, for reads by slot.
  Symbol* Declare(const std::string& name, Symbol symbol, const void* origin = nullptr);
  // A name of the global scope declared from anywhere; one that scope holds
  // already is given the new symbol, and reads by slot follow origin.
  void DeclareGlobal(const std::string& name, Symbol symbol, const void* origin);
  // The symbol in the slot when it holds the declaration of origin, else null.
  Symbol* AtSlot(const NameSlot& slot) {
    const std::size_t level = slot.global ? 0 : base_ + slot.level;
    if (level >= depth_) return nullptr;
    const std::vector<Slot>& slots = frames_[level].slots;
    if (slot.index >= slots.size() || slots[slot.index].origin != slot.origin) return nullptr;
    return slots[slot.index].symbol;
  }
  // The visible symbol of the name, innermost first; beyond a gate or
  // subroutine scope only global constants are seen.
  Symbol* Find(const std::string& name);
  // As Find, with the index of the scope that holds the name (0: global).
  Symbol* Find(const std::string& name, std::size_t& scope);
  // The name as the scope of that index holds it; null when it holds none.
  Symbol* FindIn(std::size_t scope, const std::string& name);
  // The symbol the innermost scope itself declares under the name, or null.
  const Symbol* FindHere(const std::string& name) const;
  // The global scope's variables, for the caller after a run.
  const std::unordered_map<std::string, Symbol>& Globals() const { return frames_.front().names; }

 private:
  using Names = std::unordered_map<std::string, Symbol>;
  struct Slot {
    const void* origin;
    Symbol* symbol;  // into names, whose nodes stay where they are
  };
  struct Frame {
    ScopeKind kind;
    Names names;
    std::vector<Slot> slots;  // in the order of declaration
    std::size_t outer_base = 0;  // base_ outside a gate or subroutine frame
  };
  // Frames and entries kept by the thread's tables gone before. A table is
  // used on the thread that made it (a run's context is its thread's own).
  struct Kept {
    std::vector<Frame> frames;
    std::vector<Names::node_type> entries;
  };
  static Kept& ThreadKept();
  // The name's entry in names, from the kept ones where one waits; null when names has it already.
  Symbol* Insert(Names& names, const std::string& name, Symbol symbol);
  // Empties the frame, keeping what the thread has room for.
  void Empty(Frame& frame);
  Frame& Top() { return frames_[depth_ - 1]; }
  const Frame& Top() const { return frames_[depth_ - 1]; }

  Kept* kept_;
  std::vector<Frame> frames_;  // the first depth_ are live, the rest empty and kept
  std::size_t depth_ = 0;
  std::size_t base_ = 0;  // the innermost gate or subroutine frame, 0 outside any
};

// The scope of a block for as long as it lives.
class ScopeGuard {
 public:
  ScopeGuard(SymbolTable& table, ScopeKind kind) : table_(table) { table_.Enter(kind); }
  ~ScopeGuard() { table_.Leave(); }
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;

 private:
  SymbolTable& table_;
};

}  // namespace zentrix::qasm_execution
