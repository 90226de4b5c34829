#pragma once
// The frame every OpenQASM 3 expression evaluator follows: an entry that takes
// the loosest operator and hands the token back, level functions that work on
// the reader's current token and fail by throwing, and a primary per type.
#include <complex>
#include <memory>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "qasm/bit_array.hpp"
#include "qasm/openqasm.hpp"

namespace zentrix {

class QuantumCircuit;

// Runtime texts of the typed evaluators.
inline constexpr const char* kThisDatatype = "operator not supported for this datatype.\n";
inline constexpr const char* kBinDatatype = "operator not supported for bin datatype.\n";
inline constexpr const char* kFunctionThisDatatype = "funcion not supported for this datatype.\n";

// What an evaluator entry returns: the value, and ok false when the evaluation
// failed (the value then means nothing and the reason is in errorCode).
template <typename T>
struct EvaluationResult {
  T value{};
  bool ok = false;
};

// The formal parameters of the gate body being applied (float[64] variables
// named after them); empty everywhere else.
using GateParameters = std::vector<QASMVariable*>;

// Sets errorCode (unless code is 0) and throws std::runtime_error(text); the
// innermost evaluator entry turns it into ok false.
[[noreturn]] void RaiseEvaluationError(OpenQASM& reader, int32_t code, const char* text);

// Counts one level of nesting for as long as it lives; beyond
// OpenQASM::kMaxNestingDepth it raises E19 instead.
class NestingLevel {
 public:
  explicit NestingLevel(OpenQASM& reader);
  ~NestingLevel();
  NestingLevel(const NestingLevel&) = delete;
  NestingLevel& operator=(const NestingLevel&) = delete;

 private:
  OpenQASM& reader_;
};

// Floating equality of the evaluators: |a - b| <= max(max(|a|, |b|) * 1e-12, 1e-15).
bool ApproximatelyEqual(double a, double b);

// The value of a bit-string literal's text: "_" skipped, each other character a
// binary digit ('1' one, anything else zero).
double ParseBitStringLiteral(std::string_view text);

// Six characters of "0123456789abcdefghijklmnopqrstuvwxyz", drawn afresh.
std::string MakeRandomName();

// ---- float64 evaluator, loosest level first.
EvaluationResult<double> EvaluateFloat64Expression(OpenQASM& reader, QuantumCircuit* circuit, QASMToken& token,
                                                   const GateParameters& gateParameters);
double ParseFloat64LogicalAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
double ParseFloat64BitOr(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
double ParseFloat64BitXor(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
double ParseFloat64BitAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
double ParseFloat64Equality(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
double ParseFloat64Comparison(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
double ParseFloat64Shift(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
double ParseFloat64Additive(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
double ParseFloat64Multiplicative(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
double ParseFloat64Power(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
double ParseFloat64Unary(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
double ParseFloat64Primary(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
// The built-in functions of the float64 primary, from the keyword on.
double ParseFloat64BuiltIn(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
double ParseFloat64RotateLeft(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);

// ---- unsigned 64-bit evaluator. ParseUInt64Additive also reads every shift
// count of every evaluator.
EvaluationResult<uint64_t> EvaluateUInt64Expression(OpenQASM& reader, QuantumCircuit* circuit, QASMToken& token,
                                                    const GateParameters& gateParameters);
uint64_t ParseUInt64LogicalAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
uint64_t ParseUInt64BitOr(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
uint64_t ParseUInt64BitXor(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
uint64_t ParseUInt64BitAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
uint64_t ParseUInt64Equality(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
uint64_t ParseUInt64Comparison(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
uint64_t ParseUInt64Shift(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
uint64_t ParseUInt64Additive(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
uint64_t ParseUInt64Multiplicative(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
uint64_t ParseUInt64Power(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
uint64_t ParseUInt64Unary(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
uint64_t ParseUInt64Primary(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
// Built-in functions, casts, "real", "imag" and "sizeof" of the unsigned primary.
uint64_t ParseUInt64BuiltIn(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
uint64_t ParseRotateLeftCall(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
uint64_t ParseRotateRightCall(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);

// ---- complex evaluators: double precision, and single precision (whose
// prefix operators, built-ins and casts evaluate in double precision).
using Complex128 = std::complex<double>;
using Complex64 = std::complex<float>;

// A double-precision complex value narrowed to single precision, part by part.
inline Complex64 RoundedToComplex64(Complex128 z) {
  return {static_cast<float>(z.real()), static_cast<float>(z.imag())};
}

EvaluationResult<Complex128> EvaluateComplex128Expression(OpenQASM& reader, QuantumCircuit* circuit, QASMToken& token,
                                                          const GateParameters& gateParameters);
Complex128 ParseComplex128BitXorAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
Complex128 ParseComplex128BitAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
Complex128 ParseComplex128Equality(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
Complex128 ParseComplex128Comparison(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
Complex128 ParseComplex128ShiftAdditive(OpenQASM& reader, QuantumCircuit* circuit,
                                        const GateParameters& gateParameters);
Complex128 ParseComplex128Multiplicative(OpenQASM& reader, QuantumCircuit* circuit,
                                         const GateParameters& gateParameters);
Complex128 ParseComplex128Power(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
Complex128 ParseComplex128Unary(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
Complex128 ParseComplex128Primary(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);

EvaluationResult<Complex64> EvaluateComplex64Expression(OpenQASM& reader, QuantumCircuit* circuit, QASMToken& token,
                                                        const GateParameters& gateParameters);
Complex64 ParseComplex64BitXorAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
Complex64 ParseComplex64BitAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
Complex64 ParseComplex64Equality(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
Complex64 ParseComplex64Comparison(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
Complex64 ParseComplex64ShiftAdditive(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
Complex64 ParseComplex64Multiplicative(OpenQASM& reader, QuantumCircuit* circuit,
                                       const GateParameters& gateParameters);
Complex64 ParseComplex64UnaryPower(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
Complex64 ParseComplex64Primary(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);

// ---- bit-string evaluator.
EvaluationResult<BitArray> EvaluateBitStringExpression(OpenQASM& reader, QuantumCircuit* circuit, QASMToken& token,
                                                       const GateParameters& gateParameters);
BitArray ParseBitStringLogicalAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
BitArray ParseBitStringBitOr(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
BitArray ParseBitStringBitXor(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
BitArray ParseBitStringBitAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
BitArray ParseBitStringEquality(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
BitArray ParseBitStringComparison(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
BitArray ParseBitStringShiftAdditive(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
BitArray ParseBitStringMultiplicative(OpenQASM& reader, QuantumCircuit* circuit,
                                      const GateParameters& gateParameters);
BitArray ParseBitStringPower(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
BitArray ParseBitStringUnary(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
BitArray ParseBitStringPrimary(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
BitArray ParseBitStringRotateLeftCall(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
BitArray ParseBitStringRotateRightCall(OpenQASM& reader, QuantumCircuit* circuit,
                                       const GateParameters& gateParameters);
// Bit strings longer than QASMCommon::kMaxProgramElements are refused (E23).
void CheckBitStringWidth(OpenQASM& reader, uint64_t width);

// ---- angle evaluator: operands in radians (integers as raw fractions),
// results angles of size 64; bitwise operators and "++" refused (E48).
EvaluationResult<AngleValue> EvaluateAngleExpression(OpenQASM& reader, QuantumCircuit* circuit, QASMToken& token,
                                                     const GateParameters& gateParameters);
AngleValue ParseAngleLogicalAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
AngleValue ParseAngleBitXorAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
AngleValue ParseAngleBitAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
AngleValue ParseAngleEquality(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
AngleValue ParseAngleComparison(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
AngleValue ParseAngleAdditiveShift(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
AngleValue ParseAngleMultiplicative(OpenQASM& reader, QuantumCircuit* circuit,
                                    const GateParameters& gateParameters);
AngleValue ParseAnglePower(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
AngleValue ParseAngleUnary(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
AngleValue ParseAnglePrimary(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
AngleValue ParseAngleRotateLeftCall(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
AngleValue ParseAngleRotateRightCall(OpenQASM& reader, QuantumCircuit* circuit,
                                     const GateParameters& gateParameters);

// The angle's unary minus: the negated radians at the angle's own period and size.
AngleValue NegateAngle(const AngleValue& angle);

// ---- array evaluators: lists of the selected elements of variables, joined
// by "++" (equal recorded shapes, first dimensions summed); every other
// operator is refused (E48). A failure gives an empty list.
EvaluationResult<std::vector<Complex128>> EvaluateComplexArrayExpression(OpenQASM& reader, QuantumCircuit* circuit,
                                                                         QASMToken& token,
                                                                         const GateParameters& gateParameters);
EvaluationResult<std::vector<double>> EvaluateScalarArrayExpression(OpenQASM& reader, QuantumCircuit* circuit,
                                                                    QASMToken& token,
                                                                    const GateParameters& gateParameters);
EvaluationResult<std::vector<AngleValue>> EvaluateAngleArrayExpression(OpenQASM& reader, QuantumCircuit* circuit,
                                                                       QASMToken& token,
                                                                       const GateParameters& gateParameters);

// The float64 evaluation of a value that an int or uint takes: a zero divisor
// of "/" or "%" anywhere in it fails with E20, as integer arithmetic has no
// value for it.
EvaluationResult<double> EvaluateIntegerValue(OpenQASM& reader, QuantumCircuit* circuit, QASMToken& token);

// Stores x as element i of an int, uint, float, bool or angle variable, converted
// for its type (integers through the reader's conversions, bools non-zero, angles
// from radians); other types throw std::runtime_error.
void StoreDoubleElement(QASMVariable& variable, uint64_t i, double x);

// ---- bool evaluator: operands become bools (non-zero is true); ordering
// comparisons, arithmetic and the numeric built-ins are refused (E48).
EvaluationResult<bool> EvaluateBoolExpression(OpenQASM& reader, QuantumCircuit* circuit, QASMToken& token,
                                              const GateParameters& gateParameters);
bool ParseBoolLogicalAndBitOr(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
bool ParseBoolBitXorAndEquality(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
bool ParseBoolComparison(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
bool ParseBoolShift(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
bool ParseBoolPower(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
bool ParseBoolUnary(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);
bool ParseBoolPrimary(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters);

// ---- What the primaries share.

// The operand a name designates: a literal-looking name's value, or a variable
// with the part of it that is selected.
struct NameOperand {
  enum class Selection { None, Single, Multi };
  const QASMVariable* variable = nullptr;
  double literal = 0.0;
  std::string literal_text;  // the name itself, when the caller reads literals as text
  Selection selection = Selection::None;
  uint64_t element = 0;            // the element read (Single: the position)
  std::vector<int64_t> positions;  // Multi: element or bit positions
  bool bit_selection = false;       // positions are bits of an int, uint or angle element
  std::shared_ptr<const QASMVariable> call_result;  // a subroutine call's value, held while it is read
};

// The variable of a name operand that holds a value; E42 "Invalid data type"
// for one that has no data type.
inline const QASMVariable& ValuedVariable(OpenQASM& reader, const NameOperand& operand) {
  const QASMVariable& v = *operand.variable;
  if (v.dataType > QASMDataType::Angle) RaiseEvaluationError(reader, 42, "Invalid data type");
  return v;
}

// The name case common to every primary, from the name token to the token
// after the operand (current). A subroutine's name calls it: the operand is its
// returned value (E72 when there is none or the body ended the program).
// A name that is no variable is a literal: its number (binary or decimal digits,
// else E18), or with literalAsText only its text, for the caller to read.
NameOperand ResolveNameOperand(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& gateParameters,
                               bool literalAsText = false);

// The "measure" operand: measures the selected qubits into a new temporary bit
// register, runs the circuit and returns the temporary. Current token after it.
const QASMVariable& MeasureInExpression(OpenQASM& reader, QuantumCircuit* circuit);

// The complex typed read of a variable operand (E42 for an empty variable, E41
// for any failure while reading); the float64 primary takes its real part.
std::complex<double> ReadVariableAsComplex128(OpenQASM& reader, const NameOperand& operand);

// Runs the typed read of a primary: any standard exception becomes E41.
template <typename Read>
auto GuardedRead(OpenQASM& reader, Read read) -> decltype(read()) {
  try {
    return read();
  } catch (const std::exception&) {
    RaiseEvaluationError(reader, 41, "Invalid array index");
  }
}

}  // namespace zentrix

namespace zentrix {

// The entry contract of every evaluator: the caller's token becomes the current
// token; on success the token after the expression goes back to the caller and
// its text is pushed back to be read again; a standard exception gives ok false
// and leaves the caller's token alone.
template <typename T, typename Body>
EvaluationResult<T> RunEvaluatorEntry(OpenQASM& reader, QASMToken& token, Body body) {
  reader.currentToken = token;
  try {
    NestingLevel level(reader);
    const T value = body();
    token = reader.currentToken;
    reader.UngetString(reader.currentToken.text);
    return {value, true};
  } catch (const std::exception&) {
    return {T{}, false};
  }
}

}  // namespace zentrix
