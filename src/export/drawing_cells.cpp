// The small operations the renderers share: idle wire lines, a plain box and a box with one control.
#include <algorithm>

#include "export/circuit_drawing.hpp"

namespace zentrix {

// Quantum wires lie on odd rows (2*wire+1); DrawControlledBox passes the same wire as both skips
// to leave one wire out.
void CircuitDrawing::DrawIdleWiresExcept(uint64_t skip_a, uint64_t skip_b, uint64_t start, uint64_t count) {
  for (uint64_t wire = 0; wire < QuantumWireCount(); ++wire) {
    if (wire != skip_a && wire != skip_b) FillRow(2 * wire + 1, start, start + count, kWire);
  }
  if (hasClassicalWire) FillRow(ClassicalRow(), start, start + count, kClassicalWire);
}

// Wires from lo to hi inclusive are left out.
void CircuitDrawing::DrawIdleWiresOutside(uint64_t lo, uint64_t hi, uint64_t start, uint64_t count) {
  for (uint64_t wire = 0; wire < QuantumWireCount(); ++wire) {
    if (wire < lo || wire > hi) FillRow(2 * wire + 1, start, start + count, kWire);
  }
  if (hasClassicalWire) FillRow(ClassicalRow(), start, start + count, kClassicalWire);
}

void CircuitDrawing::DrawIdleWires(const std::vector<uint64_t>& skipped, uint64_t start, uint64_t end) {
  if (start >= end) return;
  for (uint64_t wire = 0; wire < QuantumWireCount(); ++wire) {
    if (std::find(skipped.begin(), skipped.end(), wire) == skipped.end()) FillRow(2 * wire + 1, start, end, kWire);
  }
  if (hasClassicalWire) FillRow(ClassicalRow(), start, end, kClassicalWire);
}

// Width is always odd, so the box has a true middle: three characters give width 7, five give 9.
// While measuring only the width is returned.
uint64_t CircuitDrawing::DrawBox(uint64_t wire, uint64_t column, const CellText& text) {
  const uint64_t n = text.size();
  const uint64_t width = n % 2 == 1 ? n + 4 : n + 5;
  if (measuring) return width;

  const uint64_t top = 2 * wire, middle = 2 * wire + 1, bottom = 2 * wire + 2;
  // The top row is shared with the bottom edge of a box drawn above.
  auto top_edge = [&](uint64_t x) { Put(top, x, At(top, x) == U'\u2518' ? U'\u2534' : kWire); };

  // A bottom-left corner left by a box above becomes a joint instead of being overwritten.
  Put(top, column, At(top, column) == U'\u2514' ? U'\u251C' : U'\u250C');
  Put(middle, column, U'\u2524');
  Put(bottom, column, U'\u2514');
  const uint64_t last = column + width - 1;
  for (uint64_t x = column + 1; x < last; ++x) {
    top_edge(x);
    Put(bottom, x, kWire);
    // At x = column+1 this subtraction wraps around, and the x >= column+2 test keeps that value
    // unused; text begins two columns in.
    const uint64_t offset = x - column - 2;
    Put(middle, x, x >= column + 2 && offset < n ? text[offset] : U' ');
  }
  Put(top, last, At(top, last) == U'\u2518' ? U'\u2524' : U'\u2510');
  Put(middle, last, U'\u251C');
  Put(bottom, last, U'\u2518');
  return width;
}

uint64_t CircuitDrawing::DrawControlledBox(uint64_t control, uint64_t target, uint64_t column, const CellText& text) {
  const uint64_t width = DrawBox(target, column, text);
  if (measuring) return width;
  // With odd width this is the exact middle: width 7 at column 10 gives 13.
  const uint64_t middle = column + width / 2;
  if (control < target) {
    Put(2 * target, middle, U'\u2534');
  } else {
    Put(2 * target + 2, middle, U'\u252C');
  }
  // The target's own wire is left as the box drew it.
  DrawIdleWiresExcept(target, target, column, width);
  // After the idle lines, so a wire between control and target shows the connector.
  if (control < target) {
    FillColumn(middle, 2 * control + 2, 2 * target - 1, U'\u2502');
  } else {
    FillColumn(middle, 2 * target + 3, 2 * control, U'\u2502');
  }
  Put(2 * control + 1, middle, U'\u25A0');
  return width;
}

}  // namespace zentrix
