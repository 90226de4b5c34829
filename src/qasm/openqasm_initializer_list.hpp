#pragma once
// The brace initializer lists of array declarations and assignments, one
// algorithm for every element type.
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "qasm/openqasm_evaluation.hpp"

namespace zentrix {

// Reads the list whose "{" is the current token; readElement evaluates one
// element at the current token, appends its value and leaves the token after
// it current. Returns the shape, outermost size first; the token after the
// closing brace is then current. Fails by throwing std::runtime_error; a list
// nested beyond the reader's depth limit fails the same way.
template <typename ReadElement>
std::vector<int64_t> ParseInitializerList(OpenQASM& reader, ReadElement& readElement) {
  if (reader.currentToken.kind != TokenLeftBrace) throw std::runtime_error("Expected '{'");
  NestingLevel level(reader);
  reader.NextToken();
  std::vector<std::vector<int64_t>> childShapes;
  while (reader.currentToken.kind != TokenRightBrace) {
    if (reader.currentToken.kind == TokenLeftBrace) {
      childShapes.push_back(ParseInitializerList(reader, readElement));
    } else {
      readElement();
      childShapes.emplace_back();
    }
    if (reader.currentToken.kind != TokenComma) {
      if (reader.currentToken.kind == TokenRightBrace) break;
      throw std::runtime_error("Expected '}'");
    }
    reader.NextToken();
  }
  reader.NextToken();
  for (const std::vector<int64_t>& shape : childShapes) {
    if (shape != childShapes.front()) throw std::runtime_error("Irregular initializer list (non-uniform shape)");
  }
  std::vector<int64_t> shape{static_cast<int64_t>(childShapes.size())};
  if (!childShapes.empty()) shape.insert(shape.end(), childShapes.front().begin(), childShapes.front().end());
  return shape;
}

}  // namespace zentrix
