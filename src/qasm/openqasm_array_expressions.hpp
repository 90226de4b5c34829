/*
 * Evaluates an expression by descending one function per precedence level, from Evaluate through
 * Concatenation and Unary down to Primary and Name, each reading its operand from the level below
 * and then checking reader.currentToken for that level's operators. An operator that lists cannot
 * take goes through Refuse, which first parses the right operand at the level that operator
 * expects, so the error comes after the whole operand. Only "++" joins values and only a leading
 * "-" changes them. The reader's sliceShape is shared state: Concatenation takes the value each
 * operand read leaves there as that operand's shape, and rewrites it after each join.
 */
#pragma once
// The array evaluators: one template whose values are lists of elements read
// from variables and joined by "++"; every other operator is refused. An
// instance supplies the element type, the read of one variable element and
// the negation of one element.
#include <algorithm>
#include <vector>

#include "qasm/openqasm_level_walk.hpp"
#include "qasm/openqasm_primary_cases.hpp"

namespace zentrix {

// Besides those, Traits supplies two flags: kConcatenationClearsType makes every "++" reset
// sliceValueType to None, and kBitListsFromHighest makes a multi-element read of a bit register
// count from its last element.
template <typename Traits>
struct ArrayEvaluator {
  using Element = typename Traits::Element;
  using List = std::vector<Element>;

  static constexpr const char* kFunction = kFunctionThisDatatype;
  static constexpr const char* kDataType = "data type not supported.\n";

  // Top level: RunEvaluatorEntry runs the descent with this token, and a "||" after the first
  // operand is refused once its right side is parsed at the LogicalAnd level.
  static EvaluationResult<List> Evaluate(OpenQASM& reader, QuantumCircuit* circuit, QASMToken& token,
                                         const GateParameters& parameters) {
    return RunEvaluatorEntry<List>(reader, token, [&] {
      List left = LogicalAnd(reader, circuit, parameters);
      if (reader.currentToken.kind == TokenLogicalOr) Refuse(reader, circuit, parameters, LogicalAnd, kThisDatatype);
      return left;
    });
  }

  // Hands RefuseAfterOperand a closure that parses the right operand with the given level
  // function, plus code 48 and the message; being [[noreturn]] lets callers' switch cases go
  // without break.
  [[noreturn]] static void Refuse(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters,
                                  LevelFunction<List> operand, const char* text) {
    RefuseAfterOperand(reader, [&] { operand(reader, circuit, parameters); }, 48, text);
  }

  // A "&&" is refused after its right operand is parsed at the Bitwise level.
  static List LogicalAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
    List left = Bitwise(reader, circuit, parameters);
    if (reader.currentToken.kind == TokenLogicalAnd) Refuse(reader, circuit, parameters, Bitwise, kThisDatatype);
    return left;
  }

  // Each case names the level of its own right operand: "&" reads an Equality operand, "^" a
  // BitAnd operand and "|" recurses into Bitwise; none of them returns.
  static List Bitwise(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
    List left = Equality(reader, circuit, parameters);
    switch (reader.currentToken.kind) {
      case TokenAmpersand: Refuse(reader, circuit, parameters, Equality, kThisDatatype);
      case TokenCaret: Refuse(reader, circuit, parameters, BitAnd, kThisDatatype);
      case TokenBar: Refuse(reader, circuit, parameters, Bitwise, kThisDatatype);
      default: return left;
    }
  }

  // Used only as the right operand of "^", so in "a ^ b & c" the "&" is met here.
  static List BitAnd(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
    List left = Equality(reader, circuit, parameters);
    if (reader.currentToken.kind == TokenAmpersand) Refuse(reader, circuit, parameters, Equality, kThisDatatype);
    return left;
  }

  // Lists are not compared: "==" and "!=" are refused once their right operand is read.
  static List Equality(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
    List left = Comparison(reader, circuit, parameters);
    if (IsOneOf(reader.currentToken.kind, {TokenEqual, TokenNotEqual})) {
      Refuse(reader, circuit, parameters, Comparison, kThisDatatype);
    }
    return left;
  }

  // The four ordering operators are refused after a Concatenation-level right operand, so "a < b
  // ++ c" reads the whole join first.
  static List Comparison(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
    List left = Concatenation(reader, circuit, parameters);
    if (IsOneOf(reader.currentToken.kind, {TokenLess, TokenLessEqual, TokenGreater, TokenGreaterEqual})) {
      Refuse(reader, circuit, parameters, Concatenation, kThisDatatype);
    }
    return left;
  }

  // "++" needs equal recorded shapes and sums their first dimensions.
  static List Concatenation(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
    List left = Multiplicative(reader, circuit, parameters);
    while (reader.currentToken.kind == TokenIncrement) {
      reader.NextToken();
      // Copied because reading the right operand overwrites reader.sliceShape; the copy is the
      // left side's shape.
      std::vector<int64_t> shape = reader.sliceShape;
      List right = Multiplicative(reader, circuit, parameters);
      const std::vector<int64_t>& rightShape = reader.sliceShape;
      // Two single elements record no shape: there is no first dimension to add.
      if (shape.empty() || shape != rightShape) {
        RaiseEvaluationError(reader, 50, "Unequal data size for concatenation operation.\n");
      }
      // Checked before inserting, so the joined list never passes kMaxProgramElements; the error
      // code is 23.
      if (left.size() + right.size() > QASMCommon::kMaxProgramElements) {
        RaiseEvaluationError(reader, 23, "Array too large.\n");
      }
      // Example: shapes {2, 3} and {2, 3} give {4, 3}, and the list grows from 6 to 12 elements.
      shape[0] += rightShape[0];
      // Written back so the next "++" compares against the joined shape: in "a ++ b ++ c" with
      // each of shape {2}, the recorded shape becomes {4}, c's {2} no longer matches, and the
      // second "++" raises 50.
      reader.sliceShape = shape;
      if (Traits::kConcatenationClearsType) reader.sliceValueType = QASMDataType::None;
      left.insert(left.end(), right.begin(), right.end());
    }
    const int32_t kind = reader.currentToken.kind;
    // Binary "+" and "-" are raised at once, without reading their right operand.
    if (kind == TokenPlus || kind == TokenMinus) RaiseEvaluationError(reader, 48, kBinDatatype);
    if (kind == TokenShiftLeft || kind == TokenShiftRight) {
      reader.NextToken();
      // The shift count is parsed as an unsigned additive expression before the error, so the
      // message follows the whole count.
      ParseUInt64Additive(reader, circuit, parameters);
      RaiseEvaluationError(reader, 48, "Left shift operator not supported for this data type.\n");
    }
    return left;
  }

  static List Multiplicative(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
    List operand = Unary(reader, circuit, parameters);
    const int32_t kind = reader.currentToken.kind;
    // Only "**" has its right operand read, at the Power level; "*", "/" and "%" are raised where
    // they stand.
    if (kind == TokenPower) Refuse(reader, circuit, parameters, Power, kBinDatatype);
    if (IsOneOf(kind, {TokenStar, TokenSlash, TokenPercent})) RaiseEvaluationError(reader, 48, kBinDatatype);
    return operand;
  }

  // Right operand of "**"; it recurses into itself so "a ** b ** c" is read whole, with a
  // NestingLevel held for the span of each call.
  static List Power(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
    NestingLevel level(reader);
    List operand = Unary(reader, circuit, parameters);
    if (reader.currentToken.kind == TokenPower) Refuse(reader, circuit, parameters, Power, kBinDatatype);
    return operand;
  }

  // Prefix "+" is skipped; one "-" negates every element; "~" and "!" are refused.
  static List Unary(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
    while (reader.currentToken.kind == TokenPlus) reader.NextToken();
    // Only one "-" is taken; the "+" tokens before it are skipped, but none after it.
    const bool negate = reader.currentToken.kind == TokenMinus;
    if (negate) reader.NextToken();
    // "~" is raised without consuming it, while "!" is consumed first, so the two errors point at
    // different tokens.
    if (reader.currentToken.kind == TokenTilde) RaiseEvaluationError(reader, 48, kBinDatatype);
    if (reader.currentToken.kind == TokenExclamation) {
      reader.NextToken();
      RaiseEvaluationError(reader, 48, kBinDatatype);
    }
    List operand = Primary(reader, circuit, parameters);
    if (negate) {
      // Negation is applied after the read, element by element; an empty list stays empty.
      for (Element& e : operand) e = Traits::Negate(e);
    }
    return operand;
  }

  // Only a parenthesised expression and a name yield a value; the other cases read or consume
  // their construct before raising, so the error follows it.
  static List Primary(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
    QASMToken& token = reader.currentToken;
    switch (token.kind) {
      case TokenNumber:
        // A malformed number gives 21; a well-formed one is consumed and then rejected with 42.
        if (!reader.ParseFloatLiteral(token).ok) RaiseEvaluationError(reader, 21, "Error in converting double.\n");
        reader.NextToken();
        RaiseEvaluationError(reader, 42, "Data type not supported.");
      // Parentheses recurse into Evaluate, restarting at the lowest precedence.
      case TokenLeftParen: return ParenthesisedArgument<List>(reader, circuit, parameters, Evaluate);
      case TokenIdentifier: return Name(reader, circuit, parameters);
      case TokenMeasure:
        MeasureInExpression(reader, circuit);
        RaiseEvaluationError(reader, 48, kFunction);
      case TokenPi:
      case TokenTau:
      case TokenEuler:
      case TokenFalse:
      case TokenTrue:
        reader.NextToken();
        RaiseEvaluationError(reader, 42, "Data type not supported.");
      case TokenMod:
      case TokenPopcount:
      case TokenRotr:
      case TokenRotl: RaiseEvaluationError(reader, 48, kFunction);
      case TokenBit:
      case TokenUint:
      case TokenInt:
      case TokenFloat:
      case TokenAngle:
      case TokenBool:
      case TokenComplex:
        ReadCastType(reader, circuit);
        reader.NextToken();
        RaiseEvaluationError(reader, 48, kDataType);
      case TokenReal:
      case TokenImag:
        // real() and imag() have their argument evaluated as a complex expression before being
        // refused.
        FunctionArgument<Complex128>(reader, circuit, parameters, EvaluateComplex128Expression);
        RaiseEvaluationError(reader, 48, kFunction);
      case TokenSizeof:
        ReadSizeOf(reader, circuit);
        RaiseEvaluationError(reader, 48, kFunction);
      default: break;
    }
    // Any other one-argument function must still be followed by "(" (code 4) before the type error
    // is raised.
    if (IsOneArgumentFunction(token.kind)) {
      reader.NextToken();
      ExpectToken(reader, TokenLeftParen, 4, "Missing (");
      reader.NextToken();
      RaiseEvaluationError(reader, 48, kDataType);
    }
    RaiseEvaluationError(reader, 0, "Unexpected token");
  }

  // The selected elements of a variable in selection order (all of them
  // without a selection).
  static List Name(OpenQASM& reader, QuantumCircuit* circuit, const GateParameters& parameters) {
    // The name, any index selection and its bounds come from ResolveNameOperand; an unresolved
    // name raises 18.
    const NameOperand operand = ResolveNameOperand(reader, circuit, parameters);
    if (operand.variable == nullptr) RaiseEvaluationError(reader, 18, "Invalid parameter");
    if (operand.bit_selection) {
      RaiseEvaluationError(reader, 52, "Bit Slicing is not supported for this data type");
    }
    const QASMVariable& v = ValuedVariable(reader, operand);
    std::vector<uint64_t> elements;
    // A single index gives one element, a multi-selection its positions in order, and any other
    // selection every element from 0 to elementCount - 1.
    switch (operand.selection) {
      case NameOperand::Selection::Single: elements.push_back(operand.element); break;
      case NameOperand::Selection::Multi:
        for (const int64_t p : operand.positions) elements.push_back(static_cast<uint64_t>(p));
        break;
      default:
        for (uint64_t e = 0; e < v.elementCount; ++e) elements.push_back(e);
    }
    return GuardedRead(reader, [&] {
      List values;
      values.reserve(elements.size());
      // A bit register read as a list of numbers counts its positions from the
      // highest stored bit, as its bit-string value does; one index reads that bit.
      const bool fromHighest = Traits::kBitListsFromHighest && v.dataType == QASMDataType::Bit &&
                               operand.selection != NameOperand::Selection::Single;
      for (const uint64_t e : elements) {
        // The bound is checked inside the closure given to GuardedRead, so an index past
        // elementCount leaves as std::out_of_range rather than through RaiseEvaluationError.
        if (e >= v.elementCount) throw std::out_of_range("Array index out of range");
        // Example: on a 4-element bit register, a selection of positions 0 and 1 reads stored
        // elements 3 and 2, while a single index 0 reads element 0; the mapped index stays in
        // range because e is below elementCount.
        values.push_back(Traits::Read(reader, v, fromHighest ? v.elementCount - 1 - e : e));
      }
      return values;
    });
  }
};

}  // namespace zentrix
