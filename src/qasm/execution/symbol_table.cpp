#include "qasm/execution/symbol_table.hpp"

namespace zentrix::qasm_execution {

void SymbolTable::Enter(ScopeKind kind) { frames_.push_back(Frame{kind, {}}); }

void SymbolTable::Leave() {
  if (frames_.size() > 1) frames_.pop_back();
}

bool SymbolTable::InDefinition() const {
  for (const Frame& frame : frames_) {
    if (frame.kind == ScopeKind::Gate || frame.kind == ScopeKind::Subroutine) return true;
  }
  return false;
}

Symbol* SymbolTable::Declare(const std::string& name, Symbol symbol) {
  auto [at, inserted] = frames_.back().names.try_emplace(name, std::move(symbol));
  return inserted ? &at->second : nullptr;
}

const Symbol* SymbolTable::FindHere(const std::string& name) const {
  const auto at = frames_.back().names.find(name);
  return at == frames_.back().names.end() ? nullptr : &at->second;
}

Symbol* SymbolTable::Find(const std::string& name) {
  bool crossedDefinition = false;
  for (auto frame = frames_.rbegin(); frame != frames_.rend(); ++frame) {
    const auto at = frame->names.find(name);
    if (at != frame->names.end()) {
      const bool isGlobal = frame + 1 == frames_.rend();
      if (!crossedDefinition) return &at->second;
      // Gates and subroutines cannot close over what may change at run time.
      const Variable* variable = std::get_if<Variable>(&at->second);
      if (isGlobal && variable != nullptr && variable->isConst) return &at->second;
      return nullptr;
    }
    if (frame->kind == ScopeKind::Gate || frame->kind == ScopeKind::Subroutine) crossedDefinition = true;
  }
  return nullptr;
}

}  // namespace zentrix::qasm_execution
