// The print statement: variables, numbers and texts formatted into one text,
// printed when the statement is complete.
#include <iomanip>
#include <sstream>

#include "foundation/output_sink.hpp"
#include "qasm/openqasm_evaluation.hpp"
#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;

// Every occurrence of from replaced by to, scanning left to right and going on
// at the replaced position.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement is never scanned again. "\\\\"
  // becomes one backslash without that backslash starting a new match.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string Unescaped(const std::string& text) {
  // Replacements run in the order "\n", then "\t", then "\\".
  return ReplaceAll(ReplaceAll(ReplaceAll(text, "\\n", "\n"), "\\t", "\t"), "\\\\", "\\");
}

// One element of a variable that is not a bit variable.
void FormatElement(OpenQASM& reader, std::ostringstream& out, const QASMVariable* variable, uint64_t index) {
  // Floats and complex parts print in scientific notation with 17 digits. Bit variables and any
  // other type print nothing here, since bits are written by FormatVariable.
  switch (variable->dataType) {
    case QASMDataType::Int: out << reader.ReadElementAsInt64(variable, index); break;
    case QASMDataType::UInt: out << reader.ReadElementAsUInt64(variable, index); break;
    case QASMDataType::Float32:
      out << std::scientific << std::setprecision(17) << static_cast<double>(reader.ReadElementAsFloat32(variable, index));
      break;
    case QASMDataType::Float64:
      out << std::scientific << std::setprecision(17) << reader.ReadElementAsFloat64(variable, index);
      break;
    case QASMDataType::Complex64:
    case QASMDataType::Complex128: {
      const std::complex<double> z = variable->dataType == QASMDataType::Complex64
                                         ? std::complex<double>(reader.ReadElementAsComplex64(variable, index))
                                         : reader.ReadElementAsComplex128(variable, index);
      out << std::scientific << std::setprecision(17) << "(" << z.real() << "," << z.imag() << ")";
      break;
    }
    case QASMDataType::Bool: out << (reader.ReadElementAsBool(variable, index) ? "True" : "False"); break;
    case QASMDataType::Angle:
      out << std::setprecision(17) << reader.ReadElementAsAngle(variable, index).ToDouble();
      break;
    default: break;
  }
}

// A variable item: its selected elements, in braces when there are several.
bool FormatVariable(OpenQASM& reader, QuantumCircuit& circuit, std::ostringstream& out, const QASMVariable* variable) {
  std::vector<int64_t> selected;
  // A variable with fewer than two elements never reads an index list: its element 0 is printed.
  if (variable->elementCount < 2) {
    selected.push_back(0);
  } else {
    QASMToken token;
    ReadNext(reader, token);
    if (token.kind == TokenLeftBracket) {
      // ResolveIndexList starts from currentToken, so the "[" is handed over there. Any exception
      // it throws makes the whole print fail.
      reader.currentToken = token;
      try {
        selected = reader.ResolveIndexList(&circuit, variable->dimensions);
      } catch (const std::exception&) {
        return false;
      }
    } else {
      // Without "[", the token is pushed back and every element is selected, in flat order.
      reader.UngetString(token.text);
      for (uint64_t i = 0; i < variable->elementCount; ++i) selected.push_back(static_cast<int64_t>(i));
    }
  }
  const bool braces = selected.size() > 1;
  if (braces) out << "{";
  if (variable->dataType == QASMDataType::Bit) {
    // Most significant (last) element first.
    for (auto at = selected.rbegin(); at != selected.rend(); ++at) {
      const uint8_t bit = reader.GetVariableBit(variable, static_cast<uint64_t>(*at));
      // Values other than 0 and 1 print as "X". Example: elements 0, 1, 2 holding 1, 0, 0 print as
      // "{001}".
      out << (bit == 1 ? '1' : bit == 0 ? '0' : 'X');
    }
  } else {
    for (size_t k = 0; k < selected.size(); ++k) {
      if (k > 0) out << " ,";
      FormatElement(reader, out, variable, static_cast<uint64_t>(selected[k]));
    }
  }
  if (braces) out << "}";
  return true;
}

bool StartsExpression(const OpenQASM& reader, int32_t kind) {
  for (const int32_t start : reader.expressionStartKinds) {
    if (start == kind) return true;
  }
  return false;
}

}  // namespace

// Returns true without reading anything when token is not print. Pending measurements are executed
// first, so the printed bits include them. Parentheses are counted from the opening one, and the
// ")" that closes it at depth 1 ends the statement. The text is printed only when settings are not
// quiet and sync is set.
bool OpenQASM::ExecutePrintStatement(QuantumCircuit& circuit, QASMToken& token) {
  if (token.kind != TokenPrint) return true;
  if (!pendingMeasuredClbits.empty()) {
    try {
      ExecuteCircuitSoFar(circuit);
    } catch (const std::exception&) {
      return false;
    }
  }
  ReadNext(*this, token);
  if (token.kind != TokenLeftParen) return Fail(kLeftParenthesisExpected, token.text.size());
  std::ostringstream out;
  int64_t depth = 0;
  for (;;) {
    bool item = true;
    // Nested parentheses only change the depth and print nothing.
    if (token.kind == TokenLeftParen) {
      depth += 1;
      item = false;
    } else if (token.kind == TokenRightParen) {
      if (depth == 1) {
        ReadNext(*this, token);
        if (token.kind != TokenSemicolon) return Fail(kSemicolonExpected, token.text.size());
        const RunSettings settings = CurrentRunSettings();
        if (!settings.quiet && settings.sync) PrintToUser(out.str());
        return true;
      }
      depth -= 1;
      item = false;
    } else if (token.kind == TokenEndOfInput) {
      return Fail(kUnexpectedEndOfFile);
    } else if (token.kind == TokenIdentifier) {
      // Strings arrive as identifiers without their quotes; a text that names a
      // variable prints the variable.
      if (const QASMVariable* variable = LookupVariable(token.text)) {
        try {
          if (!FormatVariable(*this, circuit, out, variable)) return false;
        } catch (const std::exception&) {
          return false;
        }
      } else {
        out << Unescaped(token.text);
      }
    } else if (StartsExpression(*this, token.kind)) {
      // Numbers, signs, constants and functions: one float64 expression.
      const EvaluationResult<double> value = EvaluateFloat64Expression(*this, &circuit, token, {});
      if (!value.ok) return false;
      // out is the same stream FormatElement uses, so a scientific flag set by an earlier float
      // item also applies to this number.
      out << value.value;
    } else {
      item = false;  // passed over
    }
    ReadNext(*this, token);
    // Every item must be followed by ",", "(" or ")". Any other token fails with E for a missing
    // ")".
    if (!item) continue;
    if (token.kind == TokenComma) {
      ReadNext(*this, token);
    } else if (token.kind != TokenLeftParen && token.kind != TokenRightParen) {
      return Fail(kRightParenthesisExpected, token.text.size());
    }
  }
}

}  // namespace zentrix
