// Where both QASM readers look for an included file.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "qasm/syntax/keyword_table.hpp"

namespace zentrix {

// The paths tried for an include of name, in order: the name as written, then
// under the include path (when one is given), then in the directory of the
// including file (when its name has one).
std::vector<std::string> IncludeCandidates(const std::string& name, const std::string& includePath,
                                           const std::string& includerFile);

// The first candidate that is a regular file (a device, a pipe or a folder
// counts as a file that cannot be opened); nothing when none is.
std::optional<std::string> FindIncludeFile(const std::string& name, const std::string& includePath,
                                           const std::string& includerFile);

// True for an include of the standard gates, which are built in: the file is
// not read. OpenQASM 3 takes any name holding "stdgates.inc", QASM 2 exactly "qelib1.inc".
bool IsBuiltInOpenQasm3Include(const std::string& name);
bool IsBuiltInQasm2Include(const std::string& name);
// The rule of the dialect.
bool IsBuiltInInclude(const std::string& name, qasm_syntax::Dialect dialect);

}  // namespace zentrix
