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
  return instruction.opcode == GateMeasure || instruction.opcode == GateReset || instruction.condition.is_set;
}

}  // namespace

const BlockFacts& BlockFactsCache::Of(const Instruction& block) {
  if (const auto found = facts_.find(&block); found != facts_.end()) return found->second;
  const ParameterValues numbers({});
  BlockFacts facts;
  NameList body_names(facts.body_names);
  // A body kept as its description holds numeric angles only.
  if (!block.nested.PendingWalk()) {
    for (const InstructionPtr& nested : block.nested) {
      if (nested->IsComposite()) {
        const BlockFacts& inner = Of(*nested);
        body_names.AddAll(inner.body_names);
        facts.written_in_place = facts.written_in_place || inner.written_in_place;
      }
      facts.written_in_place = facts.written_in_place || TouchesClassicalBits(*nested);
      for (const std::string& name : nested->param_names) {
        if (!numbers.Find(name)) body_names.Add(name);
      }
    }
  }
  NameList parameter_names(facts.parameter_names);
  for (const std::string& name : block.param_names) {
    if (!numbers.Find(name)) parameter_names.Add(name);
  }
  parameter_names.AddAll(facts.body_names);
  return facts_.emplace(&block, std::move(facts)).first->second;
}

BlockFacts FindBlockFacts(const Instruction& block) {
  BlockFactsCache cache;
  return cache.Of(block);
}

}  // namespace zentrix
