#pragma once
// Name tables with hashed lookup for the OpenQASM 3 readers: one level of
// declarations, and a stack of levels for nested scopes.
//
// Rules:
// - A level keeps its entries in declaration order; an entry's slot is its
//   position and stays valid until an entry before it is erased.
// - A name is read from an entry when the entry is added. It must not change
//   while the entry is held: a rename is an erase and an add.
// - A level may hold a name twice (callers refuse redeclarations before they
//   add); lookups then see the earliest entry first.
// - Across levels the innermost declaration of a name shadows the outer ones;
//   leaving a level forgets its names, and the outer ones are visible again.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zentrix {

// The name of an entry that carries it as a member, directly or behind a pointer.
struct MemberName {
  template <typename Entry>
  const std::string& operator()(const Entry& entry) const {
    return entry.name;
  }
  template <typename Target>
  const std::string& operator()(const std::unique_ptr<Target>& entry) const {
    return entry->name;
  }
};

// Where a name was found: the level (0 is the outermost) and the slot in it.
struct SymbolRef {
  size_t level = 0;
  size_t slot = 0;
};

// One level of declarations.
template <typename Entry, typename NameOf = MemberName>
class SymbolTable {
 public:
  using iterator = typename std::vector<Entry>::iterator;
  using const_iterator = typename std::vector<Entry>::const_iterator;

  // Appends the entry; returns its slot.
  size_t Add(Entry entry) {
    const size_t slot = entries_.size();
    entries_.push_back(std::move(entry));
    try {
      slots_[NameOf{}(entries_.back())].push_back(slot);
    } catch (...) {
      entries_.pop_back();
      throw;
    }
    return slot;
  }

  // The slots holding the name, earliest first.
  const std::vector<size_t>& SlotsOf(const std::string& name) const {
    static const std::vector<size_t> kNone;
    const auto found = slots_.find(name);
    return found == slots_.end() ? kNone : found->second;
  }

  // The earliest slot of the name whose entry satisfies accept.
  template <typename Accept>
  std::optional<size_t> FindSlot(const std::string& name, Accept accept) const {
    for (const size_t slot : SlotsOf(name)) {
      if (accept(entries_[slot])) return slot;
    }
    return std::nullopt;
  }
  std::optional<size_t> FindSlot(const std::string& name) const {
    return FindSlot(name, [](const Entry&) { return true; });
  }

  // The earliest entry of the name (satisfying accept), or null.
  template <typename Accept>
  const Entry* Find(const std::string& name, Accept accept) const {
    const std::optional<size_t> slot = FindSlot(name, accept);
    return slot ? &entries_[*slot] : nullptr;
  }
  const Entry* Find(const std::string& name) const { return Find(name, [](const Entry&) { return true; }); }
  Entry* Find(const std::string& name) {
    const std::optional<size_t> slot = FindSlot(name);
    return slot ? &entries_[*slot] : nullptr;
  }
  bool Contains(const std::string& name) const { return slots_.contains(name); }

  // Removes the entry at the slot; later slots move down by one.
  Entry Erase(size_t slot) {
    Entry removed = std::move(entries_[slot]);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(slot));
    Unlist(NameOf{}(removed), slot);
    if (slot == entries_.size()) return removed;
    for (auto& [name, slots] : slots_) {
      for (size_t& later : slots) later -= later > slot ? 1 : 0;
    }
    return removed;
  }
  Entry PopBack() { return Erase(entries_.size() - 1); }

  void Clear() {
    entries_.clear();
    slots_.clear();
  }

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const Entry& operator[](size_t slot) const { return entries_[slot]; }
  Entry& operator[](size_t slot) { return entries_[slot]; }
  const Entry& front() const { return entries_.front(); }
  const Entry& back() const { return entries_.back(); }
  Entry& back() { return entries_.back(); }
  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }

 private:
  void Unlist(const std::string& name, size_t slot) {
    const auto found = slots_.find(name);
    if (found == slots_.end()) return;
    std::vector<size_t>& slots = found->second;
    std::erase(slots, slot);
    if (slots.empty()) slots_.erase(found);
  }

  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::vector<size_t>> slots_;
};

// The innermost declaration of the name over a stack of levels, looking no
// further out than level `outermost`. tableOf(level) gives the level's table;
// accept filters the entries of the name (for example by type).
template <typename Levels, typename TableOf, typename Accept>
std::optional<SymbolRef> FindInnermost(const Levels& levels, TableOf tableOf, const std::string& name,
                                       Accept accept, size_t outermost = 0) {
  for (size_t level = levels.size(); level-- > outermost;) {
    if (const auto slot = tableOf(levels[level]).FindSlot(name, accept)) return SymbolRef{level, *slot};
  }
  return std::nullopt;
}

// A stack of levels of one kind of entry: level 0 is the outermost and lives
// as long as the table.
template <typename Entry, typename NameOf = MemberName>
class ScopedSymbolTable {
 public:
  using Level = SymbolTable<Entry, NameOf>;

  ScopedSymbolTable() : levels_(1) {}

  void Enter() { levels_.emplace_back(); }
  // Leaves the innermost level (never the outermost) and forgets its names.
  void Exit() {
    if (levels_.size() > 1) levels_.pop_back();
  }
  size_t Depth() const { return levels_.size(); }

  // Declares in the innermost level; false when that level already holds the
  // name (an outer declaration is shadowed, not refused).
  bool Declare(Entry entry) {
    Level& innermost = levels_.back();
    if (innermost.Contains(NameOf{}(entry))) return false;
    innermost.Add(std::move(entry));
    return true;
  }

  std::optional<SymbolRef> Locate(const std::string& name) const {
    return FindInnermost(levels_, [](const Level& level) -> const Level& { return level; }, name,
                         [](const Entry&) { return true; });
  }
  const Entry* Find(const std::string& name) const {
    const std::optional<SymbolRef> at = Locate(name);
    return at ? &levels_[at->level][at->slot] : nullptr;
  }
  const Level& LevelAt(size_t level) const { return levels_[level]; }

 private:
  std::vector<Level> levels_;
};

}  // namespace zentrix
