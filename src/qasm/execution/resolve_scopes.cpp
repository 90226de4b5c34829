#include "qasm/execution/resolve_scopes.hpp"

namespace zentrix::qasm_execution {

void ResolveScopes::Enter(ScopeKind kind) {
  const bool frame = kind == ScopeKind::Gate || kind == ScopeKind::Subroutine;
  scopes_.push_back({kind, {}, 0, frame ? scopes_.size() : scopes_.back().base});
}

// A run declares a name again in its scope only to be refused, so a
// declaration takes the next place only when its name is new there.
void ResolveScopes::Declare(const std::string& name, Bound bound, const void* origin) {
  DeclareIn(scopes_.size() - 1, name, bound, origin);
}

void ResolveScopes::DeclareGlobal(const std::string& name, Bound bound, const void* origin) {
  const auto held = scopes_.front().names.find(name);
  if (held == scopes_.front().names.end()) return DeclareIn(0, name, bound, origin);
  // The name keeps its place; reads by slot follow the latest declaration.
  bound.slot = held->second.slot;
  bound.slot.origin = held->second.slot.origin != nullptr ? origin : nullptr;
  held->second = bound;
}

void ResolveScopes::DeclareIn(std::size_t level, const std::string& name, Bound bound, const void* origin) {
  Scope& scope = scopes_[level];
  const bool fresh = scope.names.find(name) == scope.names.end();
  bound.slot = NameSlot{origin, static_cast<uint32_t>(level - scope.base), scope.declared, level == 0};
  if (fresh) scope.declared += 1;
  else bound.slot.origin = nullptr;
  scope.names.insert_or_assign(name, bound);
}

bool ResolveScopes::Inside(ScopeKind kind) const {
  for (const Scope& scope : scopes_) {
    if (scope.kind == kind) return true;
  }
  return false;
}

const Bound* ResolveScopes::Find(const std::string& name) const {
  for (std::size_t k = scopes_.size(); k-- > 0;) {
    const Scope& scope = scopes_[k];
    const auto at = scope.names.find(name);
    if (at != scope.names.end()) return &at->second;
    if (scope.kind == ScopeKind::Gate || scope.kind == ScopeKind::Subroutine) {
      const auto seen = seen_by_bodies_.find(name);
      if (seen == seen_by_bodies_.end()) return nullptr;
      return seen->second.constant || seen->second.kind == BoundKind::Qubit ? &seen->second : nullptr;
    }
  }
  return nullptr;
}

}  // namespace zentrix::qasm_execution
