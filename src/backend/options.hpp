#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zentrix {

// One named integer setting and its optional validator.
struct OptionEntry {
  std::string name;
  int64_t value = 0;
  int64_t lower_bound = 0;
  int64_t upper_bound = 0;
  bool upper_bound_only = true;
  bool validated = false;
};

// An ordered list of named integer settings with validators. Names are
// unique; lookups take the first entry of a name, byte for byte.
class Options {
 public:
  // A keyword whose value is converted only when an entry needs it.
  using LazyKeyword = std::pair<std::string, std::function<int64_t()>>;

  // Refuses a repeated name with RunTimeError "Multiply defined key.".
  void Add(const std::string& name, int64_t value);
  // 0 for an unknown name.
  int64_t Get(const std::string& name) const;
  // Stores the first keyword, in order, that names an entry and passes its
  // validator; RunTimeError "Invalid arguments passed." when none does.
  void Update(const std::vector<LazyKeyword>& keywords);
  // Upper-bound validator.
  void SetValidator(const std::string& name, int64_t limit);
  // Inclusive range validator from [lower, upper]; more than two elements or an
  // unknown name: RunTimeError; fewer than two: std::out_of_range, entry unchanged.
  void SetValidator(const std::string& name, const std::vector<int64_t>& bounds);
  std::vector<std::pair<std::string, int64_t>> Items() const;

  // The default run options a backend lists.
  static Options DefaultRunOptions();

 private:
  OptionEntry* Find(const std::string& name);
  std::vector<OptionEntry> entries_;
};

}  // namespace zentrix
