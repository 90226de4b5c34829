/*
 * Keeps named integer settings in a vector in insertion order and finds them by a linear search on
 * the name. Add builds the list, SetValidator attaches bounds to an entry that already exists, and
 * Update later stores a value from caller keywords whose conversion runs only when an entry needs
 * it. DefaultRunOptions fills the list from a default-constructed RunRequest.
 */
#include "backend/options.hpp"

#include <stdexcept>

#include "backend/run_request.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

namespace {
const char* const kInvalidArguments = "Invalid arguments passed.";
}  // namespace

OptionEntry* Options::Find(const std::string& name) {
  for (auto& entry : entries_) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

void Options::Add(const std::string& name, int64_t value) {
  if (Find(name) != nullptr) throw RunTimeError("Multiply defined key.");
  entries_.push_back(OptionEntry{name, value});
}

int64_t Options::Get(const std::string& name) const {
  for (const auto& entry : entries_) {
    if (entry.name == name) return entry.value;
  }
  return 0;
}

void Options::Update(const std::vector<LazyKeyword>& keywords) {
  // Keywords that name no entry are skipped without calling convert. A converted value that fails
  // its validator moves on to the next keyword. After the first store the method returns, so later
  // keywords are ignored: with "shots" bounded above by 100, the keywords shots=500 then shots=50
  // store 50.
  for (const auto& [name, convert] : keywords) {
    OptionEntry* entry = Find(name);
    if (entry == nullptr) continue;
    const int64_t v = convert();
    // An unvalidated entry takes any value, an upper-only entry accepts v <= upper_bound, and
    // otherwise the range is inclusive at both ends.
    const bool accepted = !entry->validated ||
                          (entry->upper_bound_only ? v <= entry->upper_bound
                                                   : entry->lower_bound <= v && v <= entry->upper_bound);
    if (accepted) {
      entry->value = v;
      return;
    }
  }
  // Reached when the list is empty, names no entry, or every named value failed its validator.
  throw RunTimeError(kInvalidArguments);
}

void Options::SetValidator(const std::string& name, int64_t limit) {
  OptionEntry* entry = Find(name);
  if (entry == nullptr) throw RunTimeError(kInvalidArguments);
  entry->upper_bound = limit;
  entry->upper_bound_only = true;
  entry->validated = true;
}

void Options::SetValidator(const std::string& name, const std::vector<int64_t>& bounds) {
  if (bounds.size() > 2) throw RunTimeError(kInvalidArguments);
  OptionEntry* entry = Find(name);
  if (entry == nullptr) throw RunTimeError(kInvalidArguments);
  // The length is checked after the lookup, so an unknown name with a one-element list gives
  // RunTimeError rather than out_of_range.
  if (bounds.size() < 2) throw std::out_of_range("Options validator bounds need two elements");
  entry->upper_bound_only = false;
  entry->validated = true;
  entry->lower_bound = bounds[0];
  entry->upper_bound = bounds[1];
}

std::vector<std::pair<std::string, int64_t>> Options::Items() const {
  std::vector<std::pair<std::string, int64_t>> items;
  for (const auto& entry : entries_) items.emplace_back(entry.name, entry.value);
  return items;
}

Options Options::DefaultRunOptions() {
  // The values of a run call without options; "mode" 0 is synchronous.
  const RunRequest plain;
  Options options;
  // Booleans become 0 or 1, and the performance mode becomes its underlying integer.
  for (const auto& [name, value] : std::vector<std::pair<const char*, int64_t>>{
           {"shots", static_cast<int64_t>(plain.shots)},
           {"mode", plain.sync ? 0 : 1},
           {"performance", static_cast<int64_t>(plain.performance)},
           {"quiet", plain.quiet},
           {"defaults", plain.defaults},
           {"generate_amplitude", plain.generate_amplitude}}) {
    options.Add(name, value);
  }
  return options;
}

}  // namespace zentrix
