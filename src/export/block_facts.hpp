#pragma once
#include <string>
#include <unordered_map>
#include <vector>

namespace zentrix {

struct Instruction;

// What the writers ask of a composite block's body, at any depth.
struct BlockFacts {
  // The names the block's definition declares as formals after its values: its
  // own parameter names that are no numbers, then every other unbound name its
  // body uses, each once, in the order they are first used.
  std::vector<std::string> parameter_names;
  // The unbound names of the body alone, in that order.
  std::vector<std::string> body_names;
  // The body measures, resets or tests a classical bit, which no gate body may:
  // the block is written in place, instruction by instruction.
  bool written_in_place = false;
};

// The facts of the blocks one writer call meets, each found once from the facts
// of the blocks inside it, so that no body is walked again for each call of it.
// Keyed by the instruction: the blocks must outlive the cache and stay as they are.
class BlockFactsCache {
 public:
  const BlockFacts& Of(const Instruction& block);

 private:
  std::unordered_map<const Instruction*, BlockFacts> facts_;
};

// The same facts found by walking the body, for a line written on its own.
BlockFacts FindBlockFacts(const Instruction& block);

}  // namespace zentrix
