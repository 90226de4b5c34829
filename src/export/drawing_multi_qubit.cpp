// Renderers of gates over several wires: swap and controlled swap, one box
// spanning several wires, ccx, ccz and a box with any number of controls.
#include <algorithm>
#include <stdexcept>
#include <string>

#include "circuit/instruction.hpp"
#include "export/circuit_drawing.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

namespace {

constexpr char32_t kVertical = U'\u2502';
constexpr char32_t kDot = U'\u25A0';

// Width of a cell whose condition text starts at the middle of a box of box_width.
uint64_t WidthWithCondition(uint64_t box_width, uint64_t condition_length) {
  // For example, a box of 7 with a 6-cell condition gives 3 + 6 = 9, while a 3-cell condition
  // still fits and gives 7.
  return box_width / 2 >= condition_length ? box_width : box_width / 2 + condition_length;
}

}  // namespace

uint64_t CircuitDrawing::DrawSwap(const Instruction& instruction, uint64_t a, uint64_t b, uint64_t column) {
  const CellText condition = ConditionText(instruction);
  // The width is three columns (wire, cross, wire), or the condition length plus two. For example,
  // "c == 1" gives 8.
  const uint64_t width = condition.empty() ? 3 : condition.size() + 2;
  if (measuring) return width;

  const uint64_t lo = std::min(a, b), hi = std::max(a, b);
  for (uint64_t wire : {lo, hi}) {
    Put(2 * wire + 1, column, kWire);
    Put(2 * wire + 1, column + 1, U'\u2573');
    Put(2 * wire + 1, column + 2, kWire);
  }
  DrawIdleWiresExcept(lo, hi, column, width);
  // Equal wires have no connecting line.
  if (lo < hi) FillColumn(column + 1, 2 * lo + 2, 2 * hi, kVertical);
  if (!condition.empty()) {
    PutText(LastRow(), column + 1, condition);
    // Both swapped wires are carried on under the whole condition text.
    for (uint64_t wire : {lo, hi}) FillRow(2 * wire + 1, column + 2, column + condition.size() + 2, kWire);
    DrawConditionLine(column + 1, 2 * hi + 2);
  }
  return width;
}

uint64_t CircuitDrawing::DrawCSwap(const Instruction& instruction, uint64_t control, uint64_t a, uint64_t b,
                                   uint64_t column) {
  const uint64_t lo = std::min(a, b), hi = std::max(a, b);
  // The control does not change the width, so DrawSwap's result serves both the layout and drawing
  // passes. Only the dot and its connector are added here.
  const uint64_t width = DrawSwap(instruction, lo, hi, column);
  if (measuring) return width;
  Put(2 * control + 1, column + 1, kDot);
  // A control between the two crosses sits on the swap line already.
  if (control < lo) {
    // A control above the crosses gets a line from below its wire to the upper cross's border row.
    // A control below gets a line from below the lower cross to the control's border row.
    FillColumn(column + 1, 2 * control + 2, 2 * lo, kVertical);
  } else if (control > hi) {
    FillColumn(column + 1, 2 * hi + 2, 2 * control, kVertical);
  }
  return width;
}

uint64_t CircuitDrawing::DrawMultiQubitBox(const Instruction& instruction, const std::vector<uint64_t>& wires,
                                           uint64_t column, const std::vector<double>& values,
                                           const CellText& title, const std::vector<std::string>& qubit_labels) {
  // Only the outer width of the spanning box is returned to callers of this overload.
  return DrawSpanningBox(instruction, wires, column, ParameterTexts(values), title, qubit_labels).width;
}

uint64_t CircuitDrawing::DrawMultiQubitBox(const Instruction& instruction, const std::vector<uint64_t>& wires,
                                           uint64_t column, const std::vector<std::string>& names,
                                           const CellText& title, const std::vector<std::string>& qubit_labels) {
  return DrawSpanningBox(instruction, wires, column, ParameterTexts(names), title, qubit_labels).width;
}

CircuitDrawing::SpanningBox CircuitDrawing::DrawSpanningBox(const Instruction& instruction,
                                                            const std::vector<uint64_t>& wires, uint64_t column,
                                                            const std::vector<CellText>& parameters,
                                                            const CellText& title,
                                                            const std::vector<std::string>& qubit_labels) {
  // Empty wires are rejected before min_element and max_element would dereference an end iterator.
  if (wires.empty()) throw RunTimeError("Instruction has fewer qubits than its drawing needs.");
  if (!qubit_labels.empty() && qubit_labels.size() < wires.size()) {
    throw RunTimeError("Instruction has fewer qubit labels than qubits.");
  }
  // One label per wire: the given ones, else the wire's position in the gate.
  std::vector<CellText> labels;
  for (size_t i = 0; i < wires.size(); ++i) {
    labels.push_back(qubit_labels.empty() ? AsciiCells(std::to_string(i)) : DecodeUtf8(qubit_labels[i]));
  }
  uint64_t index_width = 0;
  if (qubit_labels.empty()) {
    // Without labels, the label column is as wide as the largest wire number, e.g. wires {3, 12}
    // give 2. With labels, it is as wide as the longest decoded label.
    index_width = DecimalDigitCount(*std::max_element(wires.begin(), wires.end()));
  } else {
    for (const std::string& text : qubit_labels) index_width = std::max<uint64_t>(index_width, DecodeUtf8(text).size());
  }
  CellText full_title = TitleWithParameters(title, parameters);
  // The title is padded to an even length.
  if (full_title.size() % 2 == 1) full_title += U' ';
  const CellText condition = ConditionText(instruction);
  // The box layout is: left border, label column, a space, the title, a space, and the right
  // border at column + inner. For example, index width 1 with title "U " gives 6.
  const uint64_t inner = index_width + full_title.size() + 3;
  const uint64_t span = WidthWithCondition(inner, condition.size());
  // The first field is the full cell width including the right border cell. The second is the
  // offset of the right border.
  const SpanningBox box{span + 1, inner};
  if (measuring) return box;

  const uint64_t lo = *std::min_element(wires.begin(), wires.end());
  const uint64_t hi = *std::max_element(wires.begin(), wires.end());
  const uint64_t right = column + inner;
  Put(2 * lo, column, U'\u250C');
  FillRow(2 * lo, column + 1, right, kWire);
  Put(2 * lo, right, U'\u2510');
  Put(2 * hi + 2, column, U'\u2514');
  FillRow(2 * hi + 2, column + 1, right, kWire);
  Put(2 * hi + 2, right, U'\u2518');
  // Every wire from lo to hi gets tees on both sides, including wires between them that the gate
  // does not use. The border rows between wires get vertical sides.
  for (uint64_t wire = lo; wire <= hi; ++wire) {
    Put(2 * wire + 1, column, U'\u2524');
    Put(2 * wire + 1, right, U'\u251C');
    if (wire > lo) {
      Put(2 * wire, column, kVertical);
      Put(2 * wire, right, kVertical);
    }
  }
  // Labels are written only on the gate's own wires.
  for (size_t i = 0; i < wires.size(); ++i) PutText(2 * wires[i] + 1, column + 1, labels[i]);
  // Midway between the outer wires: a wire row, or the border row between two wires.
  PutText(lo + hi + 1, column + index_width + 2, full_title);
  // A one-wire box may share its column with gates drawn before it, whose
  // wires the placement carries on; idle lines here would overwrite them.
  if (!IsPackable(instruction)) DrawIdleWiresOutside(lo, hi, column, span + 1);
  if (!condition.empty()) {
    // The condition attaches near the box's middle. For example, inner 6 gives column + 3.
    const uint64_t middle = column + (inner + 1) / 2;
    Put(2 * hi + 2, middle, U'\u252C');
    PutText(LastRow(), middle, condition);
    // Every wire the box covers is carried on from the right border to the end of the condition
    // text.
    for (uint64_t wire = lo; wire <= hi; ++wire) FillRow(2 * wire + 1, right + 1, column + span + 1, kWire);
    DrawConditionLine(middle, 2 * hi + 3);
  }
  return box;
}

uint64_t CircuitDrawing::DrawCCX(const Instruction& instruction, uint64_t a, uint64_t b, uint64_t target,
                                 uint64_t column) {
  // The first control is the one the box's connector reaches; the farther one when both are on one side.
  uint64_t first = std::min(a, b), second = std::max(a, b);
  // These flags tell whether both controls lie on the same side of the target.
  const bool both_above = a < target && b < target;
  const bool both_below = a > target && b > target;
  // When both are below, the larger index is the farther one, so the pair is swapped.
  if (both_below) std::swap(first, second);
  const uint64_t box_width = DrawControlledBox(first, target, column, U"X");
  const CellText condition = ConditionText(instruction);
  const uint64_t width = WidthWithCondition(box_width, condition.size());
  if (measuring) return width;

  const uint64_t middle = column + box_width / 2;
  // On one side, the second control lies between the first and the target, so only its dot is
  // added. In the mixed case, the second is below the target and needs its own line from the box's
  // bottom border.
  if (both_above || both_below) {
    Put(2 * second + 1, middle, kDot);
  } else {
    Put(2 * target + 2, middle, U'\u252C');
    FillColumn(middle, 2 * target + 3, 2 * second, kVertical);
    Put(2 * second + 1, middle, kDot);
  }
  if (!condition.empty()) {
    const uint64_t lowest = std::max({first, second, target});
    // If the target is lowest, the line leaves through a tee on its bottom border. Otherwise it
    // continues straight past the lowest control's wire.
    Put(2 * lowest + 2, middle, lowest == target ? U'\u252C' : kVertical);
    PutText(LastRow(), middle, condition);
    const uint64_t end = middle + condition.size();
    if (column + box_width < end) {
      for (uint64_t wire : {first, second, target}) FillRow(2 * wire + 1, column + box_width, end, kWire);
    }
    // The box already drew the idle wires under itself (keeping the connector
    // where it crosses them); only the span the condition text adds is filled.
    DrawIdleWires({first, second, target}, column + box_width, end);
    DrawConditionLine(middle, 2 * lowest + 3);
  }
  return width;
}

uint64_t CircuitDrawing::DrawCCZ(const Instruction& instruction, uint64_t a, uint64_t b, uint64_t c,
                                 uint64_t column) {
  const CellText condition = ConditionText(instruction);
  const uint64_t width = condition.empty() ? 3 : condition.size() + 2;
  if (measuring) return width;

  const uint64_t lo = std::min({a, b, c}), hi = std::max({a, b, c});
  // The sum of the three minus the extremes gives the middle one. For example, 4, 1, 2 gives 7 - 1
  // - 4 = 2.
  const uint64_t mid = a + b + c - lo - hi;
  for (uint64_t wire : {lo, mid, hi}) {
    Put(2 * wire + 1, column, kWire);
    Put(2 * wire + 1, column + 1, kDot);
    Put(2 * wire + 1, column + 2, kWire);
  }
  // Idle wires are drawn before the connector, so the vertical line written afterwards wins in
  // shared cells.
  DrawIdleWires({lo, mid, hi}, column, column + width);
  // The line is drawn in two parts, between lo and mid and between mid and hi. A duplicated wire
  // leaves one part with an empty range.
  FillColumn(column + 1, 2 * lo + 2, 2 * mid, kVertical);
  FillColumn(column + 1, 2 * mid + 2, 2 * hi, kVertical);
  if (!condition.empty()) {
    PutText(LastRow(), column + 1, condition);
    for (uint64_t wire : {lo, mid, hi}) FillRow(2 * wire + 1, column + 2, column + width, kWire);
    DrawConditionLine(column + 1, 2 * hi + 2);
  }
  return width;
}

uint64_t CircuitDrawing::DrawMultiControlledBox(const Instruction& instruction,
                                                const std::vector<uint64_t>& controls, uint64_t target,
                                                uint64_t column, const std::vector<double>& values,
                                                const CellText& title) {
  return DrawControlledTitleBox(instruction, controls, target, column, ParameterTexts(values), title);
}

uint64_t CircuitDrawing::DrawMultiControlledBox(const Instruction& instruction,
                                                const std::vector<uint64_t>& controls, uint64_t target,
                                                uint64_t column, const std::vector<std::string>& names,
                                                const CellText& title) {
  return DrawControlledTitleBox(instruction, controls, target, column, ParameterTexts(names), title);
}

uint64_t CircuitDrawing::DrawControlledTitleBox(const Instruction& instruction, std::vector<uint64_t> controls,
                                                uint64_t target, uint64_t column,
                                                const std::vector<CellText>& parameters, const CellText& title) {
  const CellText full_title = TitleWithParameters(title, parameters);
  // After sorting, above.front() is the topmost control and below.back() the bottom one.
  std::sort(controls.begin(), controls.end());
  std::vector<uint64_t> above, below;
  // A control equal to the target falls into below.
  for (uint64_t control : controls) (control < target ? above : below).push_back(control);
  // This one throws std::out_of_range rather than RunTimeError.
  if (above.empty() && below.empty()) throw std::out_of_range("A multi-controlled gate needs a control qubit.");
  // The box's connector goes to the topmost control above. With none above, it goes to the nearest
  // control below.
  const uint64_t connected = above.empty() ? below.front() : above.front();
  const uint64_t box_width = DrawControlledBox(connected, target, column, full_title);
  const CellText condition = ConditionText(instruction);
  const uint64_t width = WidthWithCondition(box_width, condition.size());
  if (measuring) return width;

  const uint64_t middle = column + box_width / 2;
  for (size_t i = 1; i < above.size(); ++i) Put(2 * above[i] + 1, middle, kDot);
  std::vector<uint64_t> all = above;
  all.insert(all.end(), below.begin(), below.end());
  all.push_back(target);
  // Idle wires are drawn first, so the connectors and dots written after them win in shared cells.
  DrawIdleWires(all, column, column + width);
  if (!below.empty()) {
    Put(2 * target + 2, middle, U'\u252C');
    // The line covers the rows from below the target's bottom border down to just above the bottom
    // control's wire.
    FillColumn(middle, 2 * target + 3, 2 * below.back(), kVertical);
    for (uint64_t control : below) Put(2 * control + 1, middle, kDot);
  }
  if (!above.empty()) {
    // The line starts at the topmost control's wire row and ends on the target's top border with
    // an upward tee.
    FillColumn(middle, 2 * above.front() + 1, 2 * target - 1, kVertical);
    Put(2 * target, middle, U'\u2534');
    for (uint64_t control : above) Put(2 * control + 1, middle, kDot);
  }
  if (!condition.empty()) {
    // With controls below, the condition line must start under the bottom control. Since every
    // below entry is ≥ target, the max picks below.back().
    uint64_t lowest = target;
    if (below.empty()) {
      Put(2 * target + 2, middle, U'\u252C');
    } else {
      lowest = std::max(below.back(), target);
      Put(2 * below.back() + 2, middle, kVertical);
    }
    PutText(LastRow(), middle, condition);
    // Wires are extended only when the condition text makes the cell wider than the box.
    if (box_width < width) {
      for (uint64_t wire : all) FillRow(2 * wire + 1, column + box_width, column + width, kWire);
    }
    DrawConditionLine(middle, 2 * lowest + 3);
  }
  return width;
}

}  // namespace zentrix
