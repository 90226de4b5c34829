// The row of a token kind in a table of rows that each name one.
#pragma once
#include <cstddef>

#include "qasm/syntax/token_kind.hpp"

namespace zentrix::qasm_syntax {

// The first row whose token is kind, or nullptr. The tables are short: a scan.
template <class Row, size_t N>
const Row* FindRow(const Row (&rows)[N], TokenKind kind) {
  for (const Row& row : rows) {
    if (row.token == kind) return &row;
  }
  return nullptr;
}

}  // namespace zentrix::qasm_syntax
