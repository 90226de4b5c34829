#include "qasm/execution/resolve_scopes.hpp"

namespace zentrix::qasm_execution {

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
