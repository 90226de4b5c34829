/*
 * Lists the paths where an include name is looked up, finds the first of them that is a regular
 * file, and tells which include names each dialect treats as built in. Candidates come in order:
 * the name as given, then under includePath, then beside the including file.
 */
#include "qasm/qasm_include_search.hpp"

#include "foundation/file_system.hpp"

namespace zentrix {

std::vector<std::string> IncludeCandidates(const std::string& name, const std::string& includePath,
                                           const std::string& includerFile) {
  std::vector<std::string> candidates{name};
  if (!includePath.empty()) candidates.push_back(includePath + "/" + name);
  // An includer path without a slash adds no candidate; for "dir/a.qasm" and "b.inc" the candidate
  // is "dir/b.inc".
  if (const size_t slash = includerFile.rfind('/'); slash != std::string::npos) {
    candidates.push_back(includerFile.substr(0, slash + 1) + name);
  }
  return candidates;
}

std::optional<std::string> FindIncludeFile(const std::string& name, const std::string& includePath,
                                           const std::string& includerFile) {
  for (const std::string& candidate : IncludeCandidates(name, includePath, includerFile)) {
    if (IsRegularFile(candidate)) return candidate;
  }
  return std::nullopt;
}

// A name that merely contains stdgates.inc also counts, such as "lib/stdgates.inc".
bool IsBuiltInOpenQasm3Include(const std::string& name) { return name.find("stdgates.inc") != std::string::npos; }

bool IsBuiltInQasm2Include(const std::string& name) { return name == "qelib1.inc"; }

bool IsBuiltInInclude(const std::string& name, qasm_syntax::Dialect dialect) {
  return dialect == qasm_syntax::Dialect::OpenQasm2 ? IsBuiltInQasm2Include(name) : IsBuiltInOpenQasm3Include(name);
}

}  // namespace zentrix
