/*
 * Implements a scoped symbol table as a stack of frames up to depth_. Frames past depth_ stay
 * allocated and are reused, keeping their buckets. Map nodes from emptied scopes go into a
 * per-thread pool, up to kKeptEntries, and Insert draws from that pool before it allocates. The
 * frame vector is handed on to the next table built on the same thread. Lookup runs from the
 * innermost frame outward, and base_ tracks the frame of the nearest gate or subroutine scope.
 */
#include "qasm/execution/symbol_table.hpp"

namespace zentrix::qasm_execution {

namespace {

// Entries a thread keeps from scopes left, for its next declarations.
constexpr std::size_t kKeptEntries = 64;

}  // namespace

SymbolTable::Kept& SymbolTable::ThreadKept() {
  // thread_local: the pool is shared by every table on this thread, so nodes freed by one table
  // may be reused by another.
  thread_local Kept kept;
  return kept;
}

SymbolTable::SymbolTable() : kept_(&ThreadKept()) {
  // Reserved here, where a failure can be thrown: scopes are left in destructors.
  kept_->entries.reserve(kKeptEntries);
  // Takes the frames an earlier table on this thread left behind; clearing them means a second
  // table alive at the same time starts with none.
  frames_ = std::move(kept_->frames);
  kept_->frames.clear();
  // The global frame sits at index 0, and Leave never goes below depth 1, so it always remains.
  Enter(ScopeKind::Global);
}

SymbolTable::~SymbolTable() {
  for (Frame& frame : frames_) Empty(frame);
  // Frames are handed back only if no other table has already returned its own; otherwise they are
  // freed.
  if (kept_->frames.empty()) kept_->frames = std::move(frames_);
}

void SymbolTable::Empty(Frame& frame) {
  std::vector<Names::node_type>& kept = kept_->entries;
  // Stops at capacity, so push_back never allocates on this path, which destructors reach through
  // Leave.
  while (!frame.names.empty() && kept.size() < kept.capacity()) {
    Names::node_type entry = frame.names.extract(frame.names.begin());
    // Assigning an empty QubitBinding releases the old value now, not when the node is reused.
    entry.mapped() = QubitBinding{};  // the value goes now, as with the scope
    kept.push_back(std::move(entry));
  }
  frame.names.clear();  // keeps its buckets for the next scope at this depth
  frame.slots.clear();
}

Symbol* SymbolTable::Insert(Names& names, const std::string& name, Symbol symbol) {
  std::vector<Names::node_type>& kept = kept_->entries;
  // Without a pooled node, try_emplace allocates; a name already in this scope gives nullptr and
  // leaves the existing entry unchanged.
  if (kept.empty()) {
    auto [at, inserted] = names.try_emplace(name, std::move(symbol));
    return inserted ? &at->second : nullptr;
  }
  Names::node_type entry = std::move(kept.back());
  kept.pop_back();
  entry.key() = name;
  entry.mapped() = std::move(symbol);
  auto placed = names.insert(std::move(entry));
  if (placed.inserted) return &placed.position->second;
  // A rejected node is cleared and returned to the pool; it was just popped from there, so this
  // cannot exceed the capacity.
  placed.node.mapped() = QubitBinding{};
  kept.push_back(std::move(placed.node));  // into the room it came from
  return nullptr;
}

void SymbolTable::Enter(ScopeKind kind) {
  // The vector grows only when depth reaches its size; otherwise an emptied frame is reused.
  if (depth_ == frames_.size()) frames_.push_back(Frame{kind, {}, {}});
  Frame& frame = frames_[depth_];
  frame.kind = kind;
  frame.outer_base = base_;
  // Example: the global frame is at 0 and a subroutine is entered at depth 1, so base_ becomes 1;
  // Leave restores the outer base from outer_base.
  if (kind == ScopeKind::Gate || kind == ScopeKind::Subroutine) base_ = depth_;
  depth_ += 1;
}

void SymbolTable::Leave() {
  if (depth_ <= 1) return;
  Empty(Top());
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
  Symbol* placed = Insert(Top().names, name, std::move(symbol));
  if (placed == nullptr) return nullptr;
  // The stored pointer stays valid, since unordered_map nodes do not move on rehash.
  Top().slots.push_back(Slot{origin, placed});
  return placed;
}

void SymbolTable::DeclareGlobal(const std::string& name, Symbol symbol, const void* origin) {
  Frame& global = frames_.front();
  const auto found = global.names.find(name);
  if (found == global.names.end()) {
    // Unlike Declare, an existing global is replaced in place, and its slot's origin is updated
    // rather than the call failing.
    return global.slots.push_back(Slot{origin, Insert(global.names, name, std::move(symbol))});
  }
  found->second = std::move(symbol);
  for (Slot& slot : global.slots) {
    if (slot.symbol == &found->second) slot.origin = origin;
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
  // Frames at or past depth_ belong to scopes already left and count as absent.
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
      // Example: inside a subroutine, a non-const global int gives nullptr, while a const one is
      // returned; a match that cannot be reached ends the search rather than falling through to an
      // outer frame.
      if (!crossedDefinition) return &at->second;
      // Gates and subroutines cannot close over what may change at run time;
      // a subroutine body still reaches the program's qubits.
      const Variable* variable = std::get_if<Variable>(&at->second);
      if (isGlobal && variable != nullptr && variable->isConst) return &at->second;
      if (isGlobal && !crossedGate && std::holds_alternative<QubitBinding>(at->second)) return &at->second;
      return nullptr;
    }
    // The flags are set only after this frame's own names are checked, so a definition still sees
    // its own parameters.
    if (frame->kind == ScopeKind::Gate || frame->kind == ScopeKind::Subroutine) crossedDefinition = true;
    if (frame->kind == ScopeKind::Gate) crossedGate = true;
  }
  return nullptr;
}

}  // namespace zentrix::qasm_execution
