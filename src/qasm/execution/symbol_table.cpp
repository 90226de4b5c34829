#include "qasm/execution/symbol_table.hpp"

namespace zentrix::qasm_execution {

void SymbolTable::Enter(ScopeKind kind) {
  if (depth_ == frames_.size()) frames_.push_back(Frame{kind, {}, {}});
  Frame& frame = frames_[depth_];
  frame.kind = kind;
  frame.outer_base = base_;
  if (kind == ScopeKind::Gate || kind == ScopeKind::Subroutine) base_ = depth_;
  depth_ += 1;
}

void SymbolTable::Leave() {
  if (depth_ <= 1) return;
  Top().names.clear();  // keeps its buckets for the next scope at this depth
  Top().slots.clear();
  base_ = Top().outer_base;
  depth_ -= 1;
}

bool SymbolTable::InDefinition() const {
  for (std::size_t k = 0; k < depth_; ++k) {
    const Frame& frame = frames_[k];
    if (frame.kind == ScopeKind::Gate || frame.kind == ScopeKind::Subroutine) return true;
  }
  return false;
}

Symbol* SymbolTable::Declare(const std::string& name, Symbol symbol, const void* origin) {
  auto [at, inserted] = Top().names.try_emplace(name, std::move(symbol));
  if (!inserted) return nullptr;
  Top().slots.push_back(Slot{origin, &at->second});
  return &at->second;
}

void SymbolTable::DeclareGlobal(const std::string& name, Symbol symbol, const void* origin) {
  Frame& global = frames_.front();
  auto [at, inserted] = global.names.insert_or_assign(name, std::move(symbol));
  if (inserted) return global.slots.push_back(Slot{origin, &at->second});
  for (Slot& slot : global.slots) {
    if (slot.symbol == &at->second) slot.origin = origin;
  }
}

const Symbol* SymbolTable::FindHere(const std::string& name) const {
  const auto at = Top().names.find(name);
  return at == Top().names.end() ? nullptr : &at->second;
}

Symbol* SymbolTable::Find(const std::string& name) {
  std::size_t scope = 0;
  return Find(name, scope);
}

Symbol* SymbolTable::FindIn(std::size_t scope, const std::string& name) {
  if (scope >= depth_) return nullptr;
  const auto at = frames_[scope].names.find(name);
  return at == frames_[scope].names.end() ? nullptr : &at->second;
}

Symbol* SymbolTable::Find(const std::string& name, std::size_t& scope) {
  bool crossedDefinition = false;
  bool crossedGate = false;
  for (std::size_t k = depth_; k-- > 0;) {
    Frame* frame = &frames_[k];
    const auto at = frame->names.find(name);
    if (at != frame->names.end()) {
      scope = k;
      const bool isGlobal = k == 0;
      if (!crossedDefinition) return &at->second;
      // Gates and subroutines cannot close over what may change at run time;
      // a subroutine body still reaches the program's qubits.
      const Variable* variable = std::get_if<Variable>(&at->second);
      if (isGlobal && variable != nullptr && variable->isConst) return &at->second;
      if (isGlobal && !crossedGate && std::holds_alternative<QubitBinding>(at->second)) return &at->second;
      return nullptr;
    }
    if (frame->kind == ScopeKind::Gate || frame->kind == ScopeKind::Subroutine) crossedDefinition = true;
    if (frame->kind == ScopeKind::Gate) crossedGate = true;
  }
  return nullptr;
}

}  // namespace zentrix::qasm_execution
