/*
 * Finds, for a composite block, whether its body at any depth touches classical bits and which
 * unbound names the body and the block's definition use, memoising each block's facts by its
 * address. Of recurses into composite children first, so their entries are already in the map when
 * the name pass reads them. The name lists are built only when some instruction at some depth
 * carries parameter names.
 */
#include "export/block_facts.hpp"

#include <algorithm>
#include <unordered_set>

#include "circuit/instruction.hpp"
#include "circuit/parameter_binding.hpp"

namespace zentrix {

namespace {

// Appends the names not yet listed, in their order.
class NameList {
 public:
  explicit NameList(std::vector<std::string>& names) : names_(names) {}
  void Add(const std::string& name) {
    // insert reports a new name only once, so a repeated name keeps the place of its first use.
    if (seen_.insert(name).second) names_.push_back(name);
  }
  void AddAll(const std::vector<std::string>& names) {
    for (const std::string& name : names) Add(name);
  }

 private:
  std::vector<std::string>& names_;
  std::unordered_set<std::string> seen_;
};

bool TouchesClassicalBits(const Instruction& instruction) {
  // A conditioned instruction counts as well, since its test reads classical bits.
  return instruction.opcode == GateMeasure || instruction.opcode == GateReset || instruction.condition.is_set;
}

bool IsNumber(const std::string& name) {
  // A name that resolves with no bindings at all counts as a number and stays out of the name
  // lists; the empty value set is built once.
  static const ParameterValues kNoValues({});
  return kNoValues.Find(name).has_value();
}

}  // namespace

// The name lists are made only for bodies that use names, which most bodies do not.
const BlockFacts& BlockFactsCache::Of(const Instruction& block) {
  // A block met again returns its stored facts; references into an unordered_map stay valid across
  // later insertions, including those the recursion below makes.
  if (const auto found = facts_.find(&block); found != facts_.end()) return found->second;
  BlockFacts facts;
  bool names_used = false;
  // A body kept as its description holds numeric angles and gates only.
  if (!block.nested.PendingWalk()) {
    for (const InstructionPtr& nested : block.nested) {
      if (nested->IsComposite()) {
        // The recursion stores the child's entry before this block's own entry is inserted.
        const BlockFacts& inner = Of(*nested);
        facts.written_in_place = facts.written_in_place || inner.written_in_place;
        names_used = names_used || !inner.body_names.empty();
      }
      facts.written_in_place = facts.written_in_place || TouchesClassicalBits(*nested);
      names_used = names_used || !nested->param_names.empty();
    }
  }
  if (names_used) {
    NameList body_names(facts.body_names);
    for (const InstructionPtr& nested : block.nested) {
      // at always finds the child here, because names_used is set only after the first loop has
      // called Of on every composite child.
      if (nested->IsComposite()) body_names.AddAll(facts_.at(nested.get()).body_names);
      for (const std::string& name : nested->param_names) {
        if (!IsNumber(name)) body_names.Add(name);
      }
    }
  }
  // The block's own names come first, then the body's, with duplicates between the two lists
  // dropped.
  if (names_used || !block.param_names.empty()) {
    NameList parameter_names(facts.parameter_names);
    for (const std::string& name : block.param_names) {
      if (!IsNumber(name)) parameter_names.Add(name);
    }
    parameter_names.AddAll(facts.body_names);
  }
  return facts_.emplace(&block, std::move(facts)).first->second;
}

BlockFacts FindBlockFacts(const Instruction& block) {
  // The cache lives for this call only, so the facts are returned by value before it is destroyed.
  BlockFactsCache cache;
  return cache.Of(block);
}

}  // namespace zentrix
