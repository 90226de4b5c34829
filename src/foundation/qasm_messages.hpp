#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zentrix {

// Numbered diagnostic texts of both QASM readers, for errors and warnings alike.
// Code 0 means no error; 81 and 82 are empty and the later codes keep their numbers.
// Readers compose "Error E<code>: <text>" or "Warning W<code>: <text>" and the position.
extern const std::array<std::string_view, 113> QASMErrorMessages;

// Text of a code; the empty text for a code outside the table.
std::string_view QASMErrorMessage(int64_t code);

// "Warning W<code as two digits>: <text> Found in line: <line> in the file:
// <file name>.\n", the one form of a reader's warning.
std::string QASMWarningText(int32_t code, uint64_t line, std::string_view fileName);

}  // namespace zentrix
