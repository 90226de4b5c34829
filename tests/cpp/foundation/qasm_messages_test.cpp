/*
 * Checks the QASM error message table against a full copy of the expected texts, kept in
 * ExpectedTexts. QASMErrorMessages is indexed directly by code and QASMErrorMessage looks a code
 * up; for codes 0 to 112 both must give the same text as the map. A code with no entry in the map
 * must give an empty string. Codes outside the table, up to the int64 extremes, must give an empty
 * string from the lookup function. The map is compared word for word, so any change to a message,
 * punctuation and capitals included, has to be made in both places.
 */
#include "foundation/qasm_messages.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <map>

namespace zentrix {
namespace {

// Each text as users see it, quirks included ("Number format Error.", no full stop
// after 97, the double quotes of 60).
const std::map<int64_t, std::string_view>& ExpectedTexts() {
  // Built once, on the first call, as a function-local static and returned by reference, so every
  // find below searches the same map. Codes 81 and 82 are left out on purpose because the table
  // holds no text for them, which leaves 111 entries for 113 codes.
  static const std::map<int64_t, std::string_view> texts = {
      {0, "No error."},
      {1, "An identifier is expected. This error could also be because you are using a reserved keyword as a variable or a register name, or the variable is not in the current scope."},
      {2, "Duplicate definition."},
      {3, "Insufficient memory."},
      {4, "Left parenthesis expected."},
      {5, "Parameter expected."},
      {6, "Unexpected end of file."},
      {7, "Right parenthesis expected."},
      {8, "Left curly braces expected."},
      {9, "Semicolon expected."},
      {10, "Left square bracket expected."},
      {11, "Right square bracket expected."},
      {12, "Non-negative integer expected."},
      {13, "Quotation mark expected."},
      {14, "Filename expected."},
      {15, "Full stop expected."},
      {16, "Filename extension expected."},
      {17, "The default include file is expected."},
      {18, "Undefined or invalid parameter."},
      {19, "Error in arithmetic expression."},
      {20, "Divide by zero."},
      {21, "Number format Error."},
      {22, "Invalid instruction passed."},
      {23, "The number provided is out of range."},
      {24, "User-defined gate not found."},
      {25, "The parameter list does not match."},
      {26, "Invalid Register Name."},
      {27, "Invalid operator."},
      {28, "Classical register expected."},
      {29, "Quantum register expected."},
      {30, "At least one qubit expected."},
      {31, "The provided file does not comply with the QASM 2.0 standard."},
      {32, "The provided file does not comply with the OpenQASM 3.0 standard."},
      {33, "Check for equality expected."},
      {34, "Error registering the gate with the quantum circuit."},
      {35, "Recursive inclusion of a user-defined gate is not supported at this time."},
      {36, "Unable to create the quantum gate. It may be due to insufficient memory or a malformed instruction."},
      {37, "Invalid classical bit."},
      {38, "Invalid classical register used."},
      {39, "Left square bracket or a semicolon expected."},
      {40, "Identifier or a left square bracket expected. The error could also be due to using a reserved keyword as a variable, constant, or register name."},
      {41, "Invalid array index."},
      {42, "Invalid data type used."},
      {43, "Comma expected."},
      {44, "Error loading initializer list."},
      {45, "Only float[32] or float[64] supported."},
      {46, "float data type keyword expected."},
      {47, "Left or right square bracket expected."},
      {48, "Feature not supported."},
      {49, "Insufficient data."},
      {50, "Data size mismatch for the given operation."},
      {51, "Right curly bracket expected."},
      {52, "Bit Slicing is not supported for this data type."},
      {53, "Assignment operator expected."},
      {54, "Concatenation or semicolon expected."},
      {55, "Bit register or a CREG expected."},
      {56, "Can not assign to a constant."},
      {57, "A gate definition is expected."},
      {58, "Mismatch of register sizes used in the instruction."},
      {59, "A Quantum Register can not be assigned values."},
      {60, "keyword \"in\" expected."},
      {61, "More than one default statement provided."},
      {62, "The case statement must have at least one element."},
      {63, "Members of the case statement are not unique."},
      {64, "-> expected."},
      {65, "Array expected."},
      {66, "The declared array must have at least one dimension."},
      {67, "Missing data type or unspecified data type."},
      {68, "#dim expected for dynamic arrays."},
      {69, "function not defined."},
      {70, "Insufficient number of parameters provided."},
      {71, "A return statement is not expected here."},
      {72, "The subroutine did not return the expected data type."},
      {73, "Invalid number of qubits passed to the instruction."},
      {74, "There was an error in the qubit list."},
      {75, "The size of the qubit registers must be uniform for broadcasting in user-defined gates."},
      {76, "The preceding gate instruction required additional arguments or it was missing a semicolon at the end or it was invalid."},
      {77, "A numerical value was expected."},
      {78, "There was an error in the physical qubit definition."},
      {79, "')' symbol was not expected here."},
      {80, "There was an error executing the quantum circuit."},
      {83, "This circuit can't be run using the 'OpenQASM.load' or 'OpenQASM.loads' methods or using 'QuantumCircuit.from_qasm_file' or 'QuantumCircuit.from_qasm_str' methods. Use 'BackendV2:run' instead."},
      {84, "pragma expected."},
      {85, "Delay instruction is not supported."},
      {86, "Extern statement is not supported."},
      {87, "Error generating instruction. This may be due to an incorrect register index or an incorrect instruction format."},
      {88, "Incorrect number of parameters provided."},
      {89, "The given file can't be opened."},
      {90, "The gate modifier sequence is invalid."},
      {91, "Only up to 4 ctrl and negctrl modifiers are supported."},
      {92, "inv gate modifier must be unique."},
      {93, "pow gate modifier must be unique."},
      {94, "The number of qubits does not match the control modifier sequence."},
      {95, "The inverse of this gate is currently not supported."},
      {96, "The control modifier for this gate is currently unsupported."},
      {97, "Assignment operation is not expected for input data types"},
      {98, "Input operation is not supported for this data type."},
      {99, "Output operation is not supported for this data type."},
      {100, "Input parameter size mismatch."},
      {101, "Input declared. But parameters were not provided."},
      {102, "There was an internal error in one of the bit registers."},
      {103, "OpenPulse Grammar is not supported."},
      {104, "'continue' statement is not supported in this block."},
      {105, "'break' statement is not supported in this block."},
      {106, "Expression can't be evaluated."},
      {107, "The given identifier matches the name of an existing gate, and it cannot be redeclared."},
      {108, "The given identifier matches the name of an existing subroutine, and it cannot be redeclared."},
      {109, "The given identifier matches the name of a qubit register, and it cannot be redeclared in this location."},
      {110, "'output' bit registers can only be created in the global scope."},
      {111, "Too many slice indices."},
      {112, "Slice index is out of range."},
  };
  return texts;
}

TEST(QASMErrorMessages, EveryCodeHasItsText) {
  // The size check is an ASSERT so that a shorter table ends the test before the loop below
  // indexes past its end.
  ASSERT_EQ(QASMErrorMessages.size(), 113u);
  // Every slot is visited, including those with no text, so each code from 0 to 112 is checked
  // once.
  for (int64_t code = 0; code < 113; ++code) {
    // find is used rather than operator[] because the map is const, and a missing code must come
    // back as end() rather than as an inserted entry.
    auto expected = ExpectedTexts().find(code);
    // A code absent from the map is expected to give an empty text, so 81 and 82 are checked
    // inside the loop as well.
    const std::string_view text = expected == ExpectedTexts().end() ? "" : expected->second;
    EXPECT_EQ(QASMErrorMessage(code), text) << code;
    // The array and the lookup function are held to the same text, so they cannot drift apart.
    EXPECT_EQ(QASMErrorMessages[code], text) << code;
  }
  // 111 texts for 113 codes confirms that exactly two codes are left without text.
  EXPECT_EQ(ExpectedTexts().size(), 111u);
  // 81 and 82 are also checked directly, so the test fails here, with the code named, if either
  // gains a message.
  EXPECT_EQ(QASMErrorMessage(81), "");
  EXPECT_EQ(QASMErrorMessage(82), "");
  // These two are checked against literals written here, so a mistake copied into both the map and
  // the table would still show up.
  EXPECT_EQ(QASMErrorMessage(60), "keyword \"in\" expected.");
  EXPECT_EQ(QASMErrorMessage(17), "The default include file is expected.");
}

TEST(QASMErrorMessages, CodesOutsideTheTableHaveNoText) {
  // Negative codes, 113, 1000 and both int64 extremes lie outside 0 to 112, and each must give an
  // empty string rather than the text of some other slot.
  for (int64_t code : {int64_t{-1}, int64_t{113}, int64_t{1000},
                       std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()})
    EXPECT_EQ(QASMErrorMessage(code), "") << code;
}

}  // namespace
}  // namespace zentrix
