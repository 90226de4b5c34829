// A canonical text of a syntax tree: one statement per line, blocks indented
// by two blanks, expressions as prefix lists such as (- (** 2 2)).
#pragma once
#include <string>
#include <vector>

#include "qasm/syntax/statement.hpp"

namespace zentrix::qasm_syntax {

std::string DumpExpression(const Expression& expression);
std::string DumpType(const TypeNode& type);
std::string DumpStatements(const std::vector<StatementPtr>& statements);

}  // namespace zentrix::qasm_syntax
