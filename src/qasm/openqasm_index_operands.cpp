// Bracketed index operands: one index, a range or an index set of a
// one-dimensional operand, and index lists of multi-dimensional arrays.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "qasm/openqasm_evaluation.hpp"
#include "qasm/openqasm_error_codes.hpp"

namespace zentrix {

namespace {

using namespace qasm_code;

// Indices and bounds truncate toward zero; values beyond int64 saturate so that
// the counts below see them as huge rather than wrapped.
bool TruncateIndex(double value, int64_t& out) {
  // NaN and infinities are refused; finite values truncate, so 3.9 gives 3 and -2.7 gives -2.
  if (!std::isfinite(value)) return false;
  // 9223372036854775807.0 rounds to 2^63 as a double, so every value that does not fit saturates
  // instead of overflowing the cast.
  if (value >= 9223372036854775807.0) {
    out = INT64_MAX;
  } else if (value <= -9223372036854775808.0) {
    out = INT64_MIN;
  } else {
    out = static_cast<int64_t>(value);
  }
  return true;
}

// How many of start, start + step, ... do not pass stop; computed without overflow.
unsigned __int128 CountRange(int64_t start, int64_t stop, int64_t step) {
  // The distance is taken in 128 bits so stop - start cannot overflow. With start 0, stop 9 and
  // step 3 it counts 9 / 3 + 1 = 4 (0, 3, 6, 9); with 5, 0 and -2 it counts 5 / 2 + 1 = 3 (5, 3,
  // 1). Both callers keep step non-zero.
  const __int128 distance = static_cast<__int128>(stop) - start;
  if (step > 0) return distance < 0 ? 0 : static_cast<unsigned __int128>(distance / step + 1);
  return distance > 0 ? 0 : static_cast<unsigned __int128>(-distance / -static_cast<__int128>(step) + 1);
}

void AppendRange(std::vector<int64_t>& out, int64_t start, int64_t step, uint64_t count) {
  // A 128-bit accumulator, so the step taken past the last element cannot overflow int64.
  __int128 value = start;
  for (uint64_t i = 0; i < count; ++i, value += step) out.push_back(static_cast<int64_t>(value));
}

[[noreturn]] void RaiseIndexError(OpenQASM& reader, int32_t code, const char* text) {
  // The code is stored before the throw, so whoever catches it can read it.
  reader.errorCode = code;
  throw std::runtime_error(text);
}

}  // namespace

IndexOperand OpenQASM::ParseIndexOperand(QuantumCircuit* circuit, QASMToken& token, int64_t size) {
  IndexOperand result;
  const auto fail = [&](int32_t code) {
    // Code 0 means the expression evaluator has already reported its own error, so only ok is
    // cleared.
    if (code != 0) Fail(code, token.text.size());
    result.ok = false;
    return result;
  };
  const auto advance = [&] {
    token = ReadToken();
    SkipNewlinesAndComments(token);
  };
  const GateParameters none;
  if (token.kind != TokenLeftBracket) return fail(kLeftSquareBracketExpected);
  advance();
  if (token.kind == TokenLeftBrace) {
    advance();
    for (;;) {
      // A set element that does not evaluate fails the operand with its own code.
      const EvaluationResult<double> element = EvaluateFloat64Expression(*this, circuit, token, none);
      if (!element.ok) return fail(0);
      int64_t index = 0;
      if (!TruncateIndex(element.value, index)) return fail(kNumberFormatError);
      // The set is capped at kMaxProgramElements indices.
      if (result.indices.size() >= kMaxProgramElements) return fail(kNumberOutOfRange);
      result.indices.push_back(index);
      advance();
      if (token.kind == TokenComma) {
        advance();
        // A trailing comma before the closing brace is accepted, as in {1, 2,}.
        if (token.kind == TokenRightBrace) break;
        continue;
      }
      if (token.kind == TokenRightBrace) break;
      // A missing comma is accepted; anything that cannot start an element ends the set.
      if (token.kind == TokenEndOfInput || token.kind == TokenSemicolon || token.kind == TokenRightBracket) {
        return fail(kRightCurlyBracketExpected);
      }
    }
    advance();
  } else {
    // values and given hold up to three parts in the order start, step, stop, as in q[0:2:6].
    int64_t values[3] = {0, 0, 0};
    bool given[3] = {false, false, false};
    int count = 0;
    for (;;) {
      // A range may leave its start or stop out (q[1:], q[:2], q[:]).
      const bool omitted = token.kind == TokenColon || (count > 0 && token.kind == TokenRightBracket);
      if (!omitted) {
        const EvaluationResult<double> value = EvaluateFloat64Expression(*this, circuit, token, none);
        if (!value.ok) return fail(0);
        if (!TruncateIndex(value.value, values[count])) return fail(kNumberFormatError);
        given[count] = true;
        advance();
      }
      ++count;
      // Parsing stops at the first part not followed by a colon, or after three parts.
      if (token.kind != TokenColon || count == 3) break;
      advance();
    }
    // Only a three-part range with its middle given sets the step, and a step of 0 becomes 1.
    int64_t step = count == 3 && given[1] ? (values[1] == 0 ? 1 : values[1]) : 1;
    // stopAt is the index of the stop part; for a single index, stop is the same value as start.
    const int stopAt = count == 1 ? 0 : count - 1;
    // An omitted bound can be resolved only against a known size.
    if ((!given[0] || !given[stopAt]) && size <= 0) return fail(kNumberFormatError);
    // An omitted bound is the operand's end on its side of the step.
    int64_t start = given[0] ? values[0] : (step > 0 ? 0 : -1);
    int64_t stop = given[stopAt] ? values[stopAt] : (step > 0 ? -1 : 0);
    int64_t last = 0;
    if (size > 0) {
      last = size - 1;
      // A single index names one element: outside the operand it is refused
      // rather than silently moved onto another element.
      if (count == 1 && (start < -size || start > last)) {
        result.refused_index = true;
        return fail(kInvalidArrayIndex);
      }
    } else {
      // With no known size, the operand is taken to end at the larger bound: q[2:5] gives last 5
      // and size 6.
      last = std::max(start, stop);
      if (last == INT64_MAX) return fail(kNumberOutOfRange);
      size = last + 1;
    }
    const auto resolve = [&](int64_t v) {
      // Negative values count from the end and then clamp into [0, last]: with size 4, -1 gives 3
      // and 10 also gives 3, so an out-of-range bound is moved rather than refused.
      const __int128 shifted = v < 0 ? static_cast<__int128>(v) + size : v;
      return static_cast<int64_t>(std::clamp<__int128>(shifted, 0, last));
    };
    start = resolve(start);
    stop = resolve(stop);
    // Stop is inclusive, so q[0:3] selects four indices.
    const unsigned __int128 selected = CountRange(start, stop, step);
    if (selected > kMaxProgramElements) return fail(kNumberOutOfRange);
    AppendRange(result.indices, start, step, static_cast<uint64_t>(selected));
  }
  // Both branches leave the token on the closing bracket, which is still current when the function
  // returns.
  if (token.kind != TokenRightBracket) return fail(kRightSquareBracketExpected);
  result.ok = true;
  return result;
}

// Reads one spec from currentToken, either an index, start:stop or start:step:stop, with any part
// left out. An evaluation failure returns ok false without raising anything.
IndexSpec OpenQASM::ParseIndexSpec(QuantumCircuit* circuit, bool& ok) {
  IndexSpec spec;
  ok = false;
  const GateParameters none;
  const auto evaluate = [&](int64_t& out) {
    const EvaluationResult<double> value = EvaluateFloat64Expression(*this, circuit, currentToken, none);
    if (!value.ok || !TruncateIndex(value.value, out)) return false;
    NextToken();
    return true;
  };
  const auto ends = [&] { return currentToken.kind == TokenComma || currentToken.kind == TokenRightBracket; };
  if (currentToken.kind != TokenColon) {
    int64_t value = 0;
    if (!evaluate(value)) return spec;
    // A value not followed by a colon is a plain index, not a slice.
    if (currentToken.kind != TokenColon) {
      spec.index = value;
      ok = true;
      return spec;
    }
    spec.hasStart = true;
    spec.start = value;
  }
  spec.isSlice = true;
  NextToken();  // past the first ":"
  // "a:" or ":" may end at a comma or a closing bracket with no stop.
  if (ends()) {
    ok = true;
    return spec;
  }
  if (currentToken.kind != TokenColon) {
    int64_t value = 0;
    if (!evaluate(value)) return spec;
    // With two parts the second value is the stop.
    if (currentToken.kind != TokenColon) {
      spec.hasStop = true;
      spec.stop = value;
      ok = true;
      return spec;
    }
    // With a third part the middle value becomes the step.
    spec.hasStep = true;
    spec.step = value;
  }
  NextToken();  // past the second ":"
  if (!ends()) {
    if (!evaluate(spec.stop)) return spec;
    spec.hasStop = true;
  }
  ok = true;
  return spec;
}

std::vector<int64_t> OpenQASM::ResolveIndexList(QuantumCircuit* circuit, const std::vector<int64_t>& dimensions) {
  // Every error here throws through RaiseIndexError instead of returning a status.
  if (currentToken.kind != TokenLeftBracket) {
    RaiseIndexError(*this, kLeftSquareBracketExpected, "Error left square bracket expected.\n");
  }
  std::vector<IndexSpec> specs;
  for (;;) {
    do {
      NextToken();
      bool ok = false;
      IndexSpec spec = ParseIndexSpec(circuit, ok);
      if (!ok) RaiseIndexError(*this, kNumberFormatError, "Error in index format.\n");
      // There can be no more specs than the array has dimensions.
      if (specs.size() >= dimensions.size()) RaiseIndexError(*this, kTooManySliceIndices, "Too many slice indices");
      specs.push_back(spec);
    } while (currentToken.kind == TokenComma);
    if (currentToken.kind != TokenRightBracket) {
      RaiseIndexError(*this, kRightSquareBracketExpected, "Error right square bracket expected.\n");
    }
    // a[i][j] is a[i, j] while every index so far names one element and dimensions remain.
    const bool oneElementEach = std::none_of(specs.begin(), specs.end(), [](const IndexSpec& s) { return s.isSlice; });
    if (!oneElementEach || specs.size() >= dimensions.size()) break;
    // Looks ahead for another "[": if none follows, the token's text is pushed back and the
    // closing bracket becomes current again, so the caller sees the list's end.
    const QASMToken closing = currentToken;
    NextToken();
    if (currentToken.kind == TokenLeftBracket) continue;
    UngetString(currentToken.text);
    currentToken = closing;
    break;
  }
  // Trailing dimensions left out select their whole extent.
  while (specs.size() < dimensions.size()) {
    IndexSpec whole;
    whole.isSlice = true;
    specs.push_back(whole);
  }

  std::vector<int64_t> shape;
  std::vector<uint64_t> counts(specs.size(), 1);
  unsigned __int128 total = 1;
  for (size_t d = 0; d < specs.size(); ++d) {
    IndexSpec& spec = specs[d];
    const int64_t size = dimensions[d];
    const int64_t last = size - 1;
    if (!spec.isSlice) {
      // A plain index counts back from the end when negative; unlike a slice bound, an index
      // outside the dimension is refused rather than clamped.
      const __int128 index = spec.index < 0 ? static_cast<__int128>(spec.index) + size : spec.index;
      if (index < 0 || index >= size) RaiseIndexError(*this, kInvalidArrayIndex, "Error in array index.\n");
      spec.index = static_cast<int64_t>(index);
      continue;
    }
    if (!spec.hasStep) spec.step = 1;
    if (spec.step == 0) RaiseIndexError(*this, kNumberFormatError, "Error in index format.\n");
    const auto resolve = [&](int64_t v) {
      const __int128 shifted = v < 0 ? static_cast<__int128>(v) + size : v;
      // Clamping to max(last, 0) keeps a zero-size dimension at 0 instead of -1.
      return static_cast<int64_t>(std::clamp<__int128>(shifted, 0, std::max<int64_t>(last, 0)));
    };
    // Default bounds run 0 to last for a positive step and last down to 0 for a negative one.
    spec.start = spec.hasStart ? resolve(spec.start) : (spec.step > 0 ? 0 : std::max<int64_t>(last, 0));
    spec.stop = spec.hasStop ? resolve(spec.stop) : (spec.step > 0 ? std::max<int64_t>(last, 0) : 0);
    const unsigned __int128 count = size <= 0 ? 0 : CountRange(spec.start, spec.stop, spec.step);
    shape.push_back(static_cast<int64_t>(count));
    total *= count;
    // Each count is capped to fit uint64; the total check below raises before enumeration whenever
    // a capped count would matter.
    counts[d] = static_cast<uint64_t>(std::min<unsigned __int128>(count, kMaxProgramElements + 1));
    if (total > kMaxProgramElements) RaiseIndexError(*this, kNumberOutOfRange, "Too many elements selected.\n");
  }

  // Row-major enumeration with one counter per slice, the last varying fastest.
  std::vector<int64_t> strides(dimensions.size(), 1);
  // Row-major strides: dimensions {2, 3, 4} give strides {12, 4, 1}.
  for (size_t d = dimensions.size(); d-- > 1;) strides[d - 1] = strides[d] * dimensions[d];
  std::vector<int64_t> out;
  out.reserve(static_cast<size_t>(total));
  std::vector<uint64_t> counter(specs.size(), 0);
  if (total > 0) {
    for (;;) {
      int64_t flat = 0;
      for (size_t d = 0; d < specs.size(); ++d) {
        const IndexSpec& spec = specs[d];
        const int64_t position = spec.isSlice ? spec.start + static_cast<int64_t>(counter[d]) * spec.step : spec.index;
        // For a[1, 0:2] over dimensions {2, 3}, the flat positions are 3, 4 and 5, since the stop
        // is inclusive.
        flat += position * strides[d];
      }
      out.push_back(flat);
      size_t d = specs.size();
      // Odometer step: the last slice counter advances and carries leftward; plain indices are
      // skipped.
      for (; d-- > 0;) {
        if (!specs[d].isSlice) continue;
        if (++counter[d] < counts[d]) break;
        counter[d] = 0;
      }
      // d wraps past zero only after every slice has rolled over, or at once when there is no
      // slice, which yields the one element.
      if (d == static_cast<size_t>(-1)) break;
    }
  }
  // The shape holds only the slice dimensions' counts; plain indices add no dimension.
  sliceShape = shape;
  return out;
}

}  // namespace zentrix
