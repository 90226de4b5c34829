// Bounds both OpenQASM readers keep, whichever way they read a program.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zentrix::qasm_syntax {

// Includes nest this deep at most; the next one is refused.
inline constexpr size_t kMaxIncludeNesting = 64;
// Longer source lines are refused rather than held.
inline constexpr size_t kMaxSourceLineLength = size_t{1} << 20;
// A program's text with every file it includes is this long at most; the
// first byte past it is E3, before it is read. A far backstop: what a text
// builds (tokens, tree, circuit) is held to the program's byte budget long
// before a text this long is read whole.
inline constexpr size_t kMaxSourceBytes = size_t{256} << 20;
// What a program's tree holds, counted per token it is made of: a statement
// or an expression node for every one to three tokens, about 120 bytes a
// token in the densest texts.
inline constexpr uint64_t kTreeBytesPerToken = 128;
// What one token holds while the program is read, with its share of the tree.
inline constexpr uint64_t kSyntaxBytesPerToken = 56 + kTreeBytesPerToken;
// Blocks, statements and expressions nest this deep at most; one level more is E48.
inline constexpr uint32_t kMaxSyntaxNesting = 256;
// An OpenQASM 2 gate parameter nests signs, parentheses and function calls
// this deep at most; one level more is E18.
inline constexpr uint32_t kMaxQasm2ParameterNesting = 1000;

}  // namespace zentrix::qasm_syntax
