// The names a program declares, scope by scope, as the resolve pass meets
// them: what each name is, whether it is constant and its declared type.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "qasm/execution/symbol_table.hpp"
#include "qasm/syntax/type_node.hpp"

namespace zentrix::qasm_execution {

enum class BoundKind : uint8_t { Value, Qubit, GateParameter, GateQubit, Alias };

struct Bound {
  BoundKind kind = BoundKind::Value;
  bool constant = false;
  const qasm_syntax::TypeNode* type = nullptr;  // null where none is written
  // A loop variable is fixed for each pass: a constant declared in the body may take it.
  bool loop_variable = false;
  NameSlot slot = {};  // given by Declare
};

class ResolveScopes {
 public:
  ResolveScopes() { scopes_.push_back({ScopeKind::Global, {}}); }

  void Enter(ScopeKind kind);
  void Leave() { scopes_.pop_back(); }
  bool InGlobalScope() const { return scopes_.size() == 1; }
  // Inside a body of this kind, at any depth of its blocks.
  bool Inside(ScopeKind kind) const;
  // origin: the declaring statement, which a run's declaration names too.
  void Declare(const std::string& name, Bound bound, const void* origin = nullptr);
  // A name of the global scope declared from a block (an array); the global
  // scope may hold it already, as a run's does on a later pass.
  void DeclareGlobal(const std::string& name, Bound bound, const void* origin);
  // The global constants and qubits a gate or subroutine body sees wherever
  // they are declared: the body runs when it is called, after them.
  void DeclareSeenByBodies(const std::string& name, Bound bound) { seen_by_bodies_.try_emplace(name, bound); }
  // The visible binding of a name; beyond a gate or subroutine scope only
  // global constants and qubits (a body may act on a register of the program).
  const Bound* Find(const std::string& name) const;

 private:
  struct Scope {
    ScopeKind kind;
    std::unordered_map<std::string, Bound> names;
    uint32_t declared = 0;  // a run declares as many in its scope
    std::size_t base = 0;  // the innermost gate or subroutine scope, 0 outside any
  };
  void DeclareIn(std::size_t level, const std::string& name, Bound bound, const void* origin);

  std::vector<Scope> scopes_;
  std::unordered_map<std::string, Bound> seen_by_bodies_;
};

}  // namespace zentrix::qasm_execution
