// Labelled gate boxes on one wire, with parameters in the label, an optional
// control dot and the condition line under a conditioned gate.
#include <algorithm>

#include "circuit/instruction.hpp"
#include "export/circuit_drawing.hpp"

namespace zentrix {

namespace {

// Border cells merge with what a neighbouring box left in the shared rows.
char32_t LeftTop(char32_t held) {
  // The top row is shared with the bottom row of a box on the wire above. A bottom-left corner
  // already there becomes a left tee, and a plain wire segment becomes a downward tee. Anything
  // else gets a fresh top-left corner.
  if (held == U'\u2514') return U'\u251C';
  if (held == kWire) return U'\u252C';
  return U'\u250C';
}
// The bottom row is shared with the top row of a box on the wire below. If that box's top-left
// corner is already in this cell, the two merge into a left tee.
char32_t LeftBottom(char32_t held) { return held == U'\u250C' ? U'\u251C' : U'\u2514'; }
// Inner border cells become horizontal line, except where a neighbouring box's right-hand corner
// ends inside this span: there the corner turns into a tee pointing towards that box.
char32_t InnerTop(char32_t held) { return held == U'\u2518' ? U'\u2534' : kWire; }
char32_t InnerBottom(char32_t held) { return held == U'\u2510' ? U'\u252C' : kWire; }
// This mirrors LeftTop for the right edge of the top border, merging with a bottom-right corner or
// a wire segment left by a box above.
char32_t RightTop(char32_t held) {
  if (held == U'\u2518') return U'\u2524';
  if (held == kWire) return U'\u252C';
  return U'\u2510';
}
// A box drawn over one of equal width below meets its top-right corner here.
char32_t RightBottom(char32_t held) {
  if (held == U'\u2510' || held == U'\u250C') return U'\u2524';
  if (held == kWire) return U'\u2534';
  return U'\u2518';
}

}  // namespace

// The numeric values are turned into angle texts by ParameterTexts, and DrawLabelledBox does all
// the layout and drawing.
uint64_t CircuitDrawing::DrawGateBox(const Instruction& instruction, uint64_t wire, uint64_t column,
                                     const std::vector<double>& values, const CellText& label, bool pad_odd,
                                     bool draw_condition) {
  return DrawLabelledBox(instruction, wire, column, ParameterTexts(values), label, pad_odd, draw_condition);
}

uint64_t CircuitDrawing::DrawParameterizedGateBox(const Instruction& instruction, uint64_t wire, uint64_t column,
                                                  const std::vector<std::string>& names, const CellText& label,
                                                  bool pad_odd, bool draw_condition) {
  return DrawLabelledBox(instruction, wire, column, ParameterTexts(names), label, pad_odd, draw_condition);
}

// Returns the width in grid columns. While measuring, only the width is computed and nothing is
// written, so one call serves both the layout pass and the drawing pass.
uint64_t CircuitDrawing::DrawLabelledBox(const Instruction& instruction, uint64_t wire, uint64_t column,
                                         const std::vector<CellText>& parameters, CellText label, bool pad_odd,
                                         bool draw_condition) {
  const bool conditioned = draw_condition && instruction.condition.is_set;
  const CellText condition = conditioned ? ConditionText(instruction) : CellText();
  label = TitleWithParameters(std::move(label), parameters);
  // Labels longer than five cells are padded to an even length, so a seven-cell label becomes
  // eight cells and the box becomes twelve wide. Shorter labels keep their length.
  if (label.size() > 5 && label.size() % 2 == 1) label += U' ';
  const uint64_t length = label.size();
  // The extra four cells are the two borders and one space on each side, since the label starts at
  // column + 2. For example, "H" gives 1 + 4 = 5. With pad_odd, an even length gets one more cell
  // so the box is odd-wide: "ZZ" gives 2 + 4 + 1 = 7.
  const uint64_t box_width = length + 4 + (pad_odd && length % 2 == 0 ? 1 : 0);
  // The condition text starts at the box's centre, so the cell must reach past its end. For
  // example, a box of 5 with "c == 1" (6 cells) gives max(5, 2 + 6) = 8.
  if (measuring) return conditioned ? std::max(box_width, box_width / 2 + condition.size()) : box_width;

  // Each wire owns a middle row. The border rows above and below it are shared with the
  // neighbouring wires' border rows, which is why the corner helpers look at what is already
  // there.
  const uint64_t top = 2 * wire, middle = 2 * wire + 1, bottom = 2 * wire + 2;
  const uint64_t last = column + box_width - 1;
  Put(top, column, LeftTop(At(top, column)));
  // Tees on the middle row let the wire line enter the box on the left and leave it on the right.
  Put(middle, column, U'\u2524');
  Put(bottom, column, LeftBottom(At(bottom, column)));
  for (uint64_t x = column + 1; x < last; ++x) {
    Put(top, x, InnerTop(At(top, x)));
    Put(bottom, x, InnerBottom(At(bottom, x)));
    // Blanks clear the wire line inside the box before the label is written over part of the span.
    Put(middle, x, U' ');
  }
  PutText(middle, column + 2, label);
  Put(top, last, RightTop(At(top, last)));
  Put(middle, last, U'\u251C');
  Put(bottom, last, RightBottom(At(bottom, last)));
  const uint64_t after = last + 1;
  if (!conditioned) return after - column;

  // This is the middle column of the box. For a width of 5 it is column + 2, the first label cell.
  const uint64_t centre = column + (after - column) / 2;
  Put(bottom, centre, U'\u252C');
  PutText(LastRow(), centre, condition);
  const uint64_t end = std::max(after, centre + condition.size());
  // The wire is continued past the right border up to the end of the condition text. When the text
  // ends inside the box, from ≥ to and nothing is written.
  FillRow(middle, after, end, kWire);
  DrawIdleWires({wire}, column, end);
  // The condition line starts on the row below this box's bottom border and runs down to the
  // classical row.
  DrawConditionLine(centre, 2 * wire + 3);
  return end - column;
}

uint64_t CircuitDrawing::DrawControlledGate(const Instruction& instruction, uint64_t control, uint64_t target,
                                            uint64_t column, const std::vector<double>& values,
                                            const CellText& label) {
  return DrawLabelledControlledGate(instruction, control, target, column, ParameterTexts(values), label);
}

uint64_t CircuitDrawing::DrawParameterizedControlledGate(const Instruction& instruction, uint64_t control,
                                                         uint64_t target, uint64_t column,
                                                         const std::vector<std::string>& names,
                                                         const CellText& label) {
  return DrawLabelledControlledGate(instruction, control, target, column, ParameterTexts(names), label);
}

uint64_t CircuitDrawing::DrawLabelledControlledGate(const Instruction& instruction, uint64_t control, uint64_t target,
                                                    uint64_t column, const std::vector<CellText>& parameters,
                                                    const CellText& label) {
  // The box is drawn without its own condition and with pad_odd set, which always yields an odd
  // width. Short odd labels stay odd (3 + 4 = 7), even labels gain a cell, and long odd labels are
  // padded to even first (7 → 8, + 4 + 1 = 13).
  const uint64_t box_width = DrawLabelledBox(instruction, target, column, parameters, label, true, false);
  const bool conditioned = instruction.condition.is_set;
  const CellText condition = conditioned ? ConditionText(instruction) : CellText();
  const uint64_t half = box_width / 2;
  // When the condition text reaches past the box, the cell widens. For example, a box of 7 has
  // half 3, so "c == 1" gives 3 + 6 = 9.
  const uint64_t width = half < condition.size() ? half + condition.size() : box_width;
  if (measuring) return width;

  // The box is odd-wide, so dot, connector and condition line share its middle column.
  const uint64_t middle = column + half;
  uint64_t condition_start;
  // A control above the target: the connector comes down into the box's top border. Otherwise it
  // leaves through the bottom border.
  if (control < target) {
    Put(2 * target, middle, U'\u2534');
    DrawIdleWiresExcept(target, target, column, width);
    // The vertical line covers the rows from just below the control's wire row to just above the
    // target's top border. The control's dot is then placed on its wire row.
    FillColumn(middle, 2 * control + 2, 2 * target - 1, U'\u2502');
    Put(2 * control + 1, middle, U'\u25A0');
    if (conditioned) Put(2 * target + 2, middle, U'\u252C');
    // The condition line leaves under the target box, which is the lowest part of the picture in
    // this case.
    condition_start = 2 * target + 3;
  } else {
    // A control below the target: a tee on the box's bottom border, then a line down to the row
    // above the control's wire.
    Put(2 * target + 2, middle, U'\u252C');
    DrawIdleWiresExcept(target, target, column, width);
    FillColumn(middle, 2 * target + 3, 2 * control, U'\u2502');
    Put(2 * control + 1, middle, U'\u25A0');
    // The condition line has to pass the control's dot, so it continues from under the control's
    // wire.
    if (conditioned) Put(2 * control + 2, middle, U'\u2502');
    condition_start = 2 * control + 3;
  }
  if (conditioned) {
    PutText(LastRow(), middle, condition);
    // The target wire is carried on past the box to the end of the condition text. When the text
    // ends inside the box, the range is empty.
    FillRow(2 * target + 1, column + box_width, middle + condition.size(), kWire);
    DrawConditionLine(middle, condition_start);
  }
  return width;
}

}  // namespace zentrix
