// Array and const declarations: both hand the name and the initialiser to the
// typed declaration of their element type.
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "qasm/openqasm.hpp"
#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;

// A number literal as a 32-bit width.
bool ParseWidthLiteral(const std::string& text, uint64_t& width) {
  // errno is cleared first so that an ERANGE left over from an earlier call is not mistaken for an
  // overflow in this literal.
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // The literal is rejected when no digits were read, when strtol overflowed, or when the value
  // does not fit in 32 bits.
  if (end == text.c_str() || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return false;
  width = static_cast<uint64_t>(static_cast<int64_t>(value));
  return true;
}

}  // namespace

// Reads "array[type[width], dims…]" and passes the element width and dimensions to the typed
// declaration. int, uint, float, angle and complex keep a width of 8 when no designator is given,
// and bool uses 0.
bool OpenQASM::DeclareArray(QuantumCircuit* circuit, bool isInput, bool isConst) {
  QASMToken& token = statement_token;
  token = QASMToken{};
  // Each failure records the length of the token it stopped on.
  const auto fail = [&](int32_t code) { return Fail(code, token.text.size()); };
  ReadNext(*this, token);
  if (token.kind != TokenLeftBracket) return fail(kLeftSquareBracketExpected);
  ReadWord(*this, token);
  const int32_t elementKind = token.kind;
  uint64_t width = 8;
  switch (elementKind) {
    case TokenInt:
    case TokenUint:
    case TokenFloat:
    case TokenAngle:
      ReadNext(*this, token);
      if (token.kind == TokenLeftBracket) {
        ReadWord(*this, token);
        // The width has to be a plain number token here, not an expression.
        if (token.kind != TokenNumber || !ParseWidthLiteral(token.text, width)) return fail(kNonNegativeIntegerExpected);
        ReadWord(*this, token);
        if (token.kind != TokenRightBracket) return fail(kRightSquareBracketExpected);
        ReadWord(*this, token);
      }
      break;
    case TokenBool:
      ReadNext(*this, token);
      width = 0;
      break;
    case TokenComplex:
      ReadNext(*this, token);
      if (token.kind == TokenLeftBracket) {
        ReadWord(*this, token);
        // Inside complex's brackets, only a float element type is accepted.
        if (token.kind != TokenFloat) return fail(kInvalidDataType);
        ReadWord(*this, token);
        if (token.kind == TokenLeftBracket) {
          const WidthDesignator designated = ParseWidthDesignator(circuit, token);
          if (!designated.ok) return fail(kNonNegativeIntegerExpected);
          // Complex widths are limited to 32 or 64, checked after the designator itself has been
          // read successfully.
          if (designated.width != 32 && designated.width != 64) return fail(kOnlyFloat32Or64Supported);
          width = designated.width;
          ReadWord(*this, token);
        }
        if (token.kind != TokenRightBracket) return fail(kRightSquareBracketExpected);
        ReadWord(*this, token);
      }
      break;
    default: return fail(kInvalidDataType);
  }
  // A comma separates the element type from the dimensions.
  if (token.kind != TokenComma) return fail(kCommaExpected);
  ReadNext(*this, token);
  std::vector<int64_t> dimensions;
  // ParseArrayDimensions records its own error, so this function only passes its failure on.
  if (!ParseArrayDimensions(circuit, token, dimensions)) return false;
  switch (elementKind) {
    // The fourth argument marks the declaration as an array, and the dimensions go through
    // unchanged.
    case TokenInt: return DeclareInt(circuit, isInput, isConst, true, dimensions, width, 0);
    case TokenUint: return DeclareUint(circuit, isInput, isConst, true, dimensions, width, 0);
    case TokenFloat: return DeclareFloat(circuit, isInput, isConst, true, dimensions, width, 0);
    case TokenAngle: return DeclareAngle(circuit, isInput, isConst, true, dimensions, width, 0);
    case TokenBool: return DeclareBool(circuit, isInput, isConst, true, dimensions, 0);
    default: return DeclareComplex(circuit, isInput, isConst, true, dimensions, width, 0);
  }
}

// A const scalar is declared with dimensions {1}. int, uint and angle default to 64 bits, while
// float and complex default to 32 bits.
bool OpenQASM::DeclareConst(QuantumCircuit* circuit, bool isInput) {
  QASMToken& token = statement_token;
  token = QASMToken{};
  ReadNext(*this, token);
  const std::vector<int64_t> scalar{1};
  switch (token.kind) {
    case TokenInt: return DeclareInt(circuit, isInput, true, false, scalar, 64, 0);
    case TokenUint: return DeclareUint(circuit, isInput, true, false, scalar, 64, 0);
    case TokenFloat: return DeclareFloat(circuit, isInput, true, false, scalar, 32, 0);
    case TokenAngle: return DeclareAngle(circuit, isInput, true, false, scalar, 64, 0);
    case TokenComplex: return DeclareComplex(circuit, isInput, true, false, scalar, 32, 0);
    case TokenBool: return DeclareBool(circuit, isInput, true, false, scalar, 0);
    // A const array goes through DeclareArray with the const flag set.
    case TokenArray: return DeclareArray(circuit, isInput, true);
    // Any other word after const is reported as a missing data type.
    default: return Fail(kMissingDataType, token.text.size());
  }
}

}  // namespace zentrix
