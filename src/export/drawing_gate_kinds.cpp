// DrawGate: each instruction drawn as the picture its row of the gate table
// names, and the kinds drawn here directly (barrier, measurement, rzz, delay).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "gates/gate_kinds.hpp"
#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"
#include "export/circuit_drawing.hpp"
#include "circuit/instruction_names.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

namespace {

using Picture = GatePicture;

// A delay's duration in whole nanoseconds: truncated toward zero, saturated to
// the 64-bit range; NaN and infinities by name.
std::string DelayValueText(double value) {
  // Truncation works toward zero, so 12.9 becomes "12" and -3.7 becomes "-3".
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  // 2^63 is exactly representable as a double. A value at or above it would overflow the int64_t
  // cast, so it saturates instead; -2^63 itself still casts exactly.
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (value >= kLimit) return std::to_string(std::numeric_limits<int64_t>::max());
  if (value < -kLimit) return std::to_string(std::numeric_limits<int64_t>::min());
  return std::to_string(static_cast<int64_t>(value));
}

}  // namespace

// Returns the width in columns used by the instruction. The drawing routine is chosen by the
// picture that the gate table records for the opcode.
uint64_t CircuitDrawing::DrawGate(const Instruction& instruction, uint64_t column) {
  const Picture picture = GateKindOf(instruction.opcode).picture;
  // This check comes before the qubit check, so an unknown opcode throws even when the instruction
  // has no qubits.
  if (picture == Picture::None) throw RunTimeError("Unexpected gate provided.");
  // An instruction on no qubit has no place in the picture.
  if (instruction.qubits.empty()) return 0;
  const CellText label = DecodeUtf8(GetInstructionDisplayName(instruction));
  const Instruction& g = instruction;

  switch (picture) {
    case Picture::Box:
      // Single-wire boxes are drawn on the first qubit without odd padding and with their
      // condition line.
      return DrawGateBox(g, QubitWire(g, 0), column, g.params, label, false, true);
    case Picture::NamedBox:
      return DrawParameterizedGateBox(g, QubitWire(g, 0), column, g.param_names, label, false, true);
    case Picture::Controlled:
      // Qubit 0 is the control and qubit 1 the target.
      return DrawControlledGate(g, QubitWire(g, 0), QubitWire(g, 1), column, g.params, label);
    case Picture::NamedControlled:
      return DrawParameterizedControlledGate(g, QubitWire(g, 0), QubitWire(g, 1), column, g.param_names, label);
    case Picture::SpanningBox:
      // An empty label list makes DrawSpanningBox number the wires by their position in the gate.
      return DrawMultiQubitBox(g, {QubitWire(g, 0), QubitWire(g, 1)}, column, g.params, label, {});
    case Picture::NamedSpanningBox:
      return DrawMultiQubitBox(g, {QubitWire(g, 0), QubitWire(g, 1)}, column, g.param_names, label, {});
    case Picture::Unitary:
      // The box sits on the first qubit only, and its pauli_letters serve as the wire labels.
      // DrawSpanningBox throws if that list is non-empty but shorter than one.
      return DrawMultiQubitBox(g, {QubitWire(g, 0)}, column, g.params, label, g.pauli_letters);
    case Picture::NamedUnitary:
      return DrawMultiQubitBox(g, {QubitWire(g, 0)}, column, g.param_names, label, g.pauli_letters);
    case Picture::Swap:
      return DrawSwap(g, QubitWire(g, 0), QubitWire(g, 1), column);
    case Picture::CSwap:
      return DrawCSwap(g, QubitWire(g, 0), QubitWire(g, 1), QubitWire(g, 2), column);
    case Picture::Ccx:
      return DrawCCX(g, QubitWire(g, 0), QubitWire(g, 1), QubitWire(g, 2), column);
    case Picture::Ccz:
      return DrawCCZ(g, QubitWire(g, 0), QubitWire(g, 1), QubitWire(g, 2), column);
    case Picture::Rzz:
      return DrawRzz(g, column);
    case Picture::Measure:
      return DrawMeasurement(g, column);
    case Picture::Barrier:
      return DrawBarrier(g, column);
    case Picture::Delay:
      return DrawDelay(g, column);
    case Picture::Composite:
      return DrawCompositeBlock(g, column);
    // None was already rejected above. It and Unset fall out of the switch to the same error.
    case Picture::None:
    case Picture::Unset:
      break;
  }
  throw RunTimeError("Unexpected gate provided.");
}

uint64_t CircuitDrawing::DrawBarrier(const Instruction& instruction, uint64_t column) {
  // With barriers turned off, a barrier takes no column at all.
  if (!plotBarriers) return 0;
  const uint64_t wire = QubitWire(instruction, 0);
  // A barrier always takes three columns and draws only on the wire of its first qubit.
  if (measuring) return 3;
  // Barriers of neighbouring wires in one column join through the shared border rows.
  Put(2 * wire + 1, column, kWire);
  Put(2 * wire + 1, column + 1, U'\u254E');
  Put(2 * wire + 1, column + 2, kWire);
  Put(2 * wire, column + 1, U'\u254E');
  Put(2 * wire + 2, column + 1, U'\u254E');
  return 3;
}

uint64_t CircuitDrawing::DrawMeasurement(const Instruction& instruction, uint64_t column) {
  const uint64_t wire = QubitWire(instruction, 0);
  // The index check comes before the measuring check, so an invalid classical bit throws in the
  // layout pass as well as in the drawing pass.
  if (instruction.clbits.empty() || !hasClassicalWire || instruction.clbits[0] < 0 ||
      static_cast<uint64_t>(instruction.clbits[0]) >= circuit->num_clbits) {
    const int64_t clbit = instruction.clbits.empty() ? -1 : instruction.clbits[0];
    throw RunTimeError("Invalid Classical Bit Index: " + std::to_string(clbit));
  }
  const uint64_t box_width = DrawBox(wire, column, U"M");
  const uint64_t half = box_width / 2;
  const CellText bit = AsciiCells(std::to_string(instruction.clbits[0]));
  const CellText condition = ConditionText(instruction);
  const uint64_t longest = std::max(bit.size(), condition.size());
  // For example, a box of 5 has half 2. The bit text "3" fits, giving 5, but the condition "c ==
  // 1" needs 2 + 6 = 8.
  const uint64_t width = half >= longest ? box_width : half + longest;
  if (measuring) return width;

  const uint64_t centre = column + half;
  // A junction on the bottom border marks where the double line leaves the box.
  Put(2 * wire + 2, centre, U'\u2565');
  if (condition.empty()) {
    PutText(LastRow(), centre, bit);
  } else {
    // The bit number moves up beside the line; past the box border when the box sits on that row.
    const uint64_t row = 2 * wireCount - 2;
    PutText(row, At(row, centre + 1) == kWire ? centre + 3 : centre + 1, bit);
  }
  FillRow(2 * wire + 1, column + box_width, column + width, kWire);
  DrawIdleWiresExcept(wire, wire, column, width);
  // The double line runs from below the box down to the row above the classical wire, where a
  // joining glyph is written.
  FillColumn(centre, 2 * wire + 3, 2 * wireCount - 2, U'\u2551');
  Put(ClassicalRow(), centre, U'\u2569');
  if (!condition.empty()) PutText(LastRow(), centre, condition);
  return width;
}

uint64_t CircuitDrawing::DrawRzz(const Instruction& instruction, uint64_t column) {
  const uint64_t a = QubitWire(instruction, 0), b = QubitWire(instruction, 1);
  // GateRzzParam carries symbolic parameter names. Every other rzz carries numeric angles.
  const std::vector<CellText> parameters = instruction.opcode == GateRzzParam
                                               ? ParameterTexts(instruction.param_names)
                                               : ParameterTexts(instruction.params);
  const CellText text = TitleWithParameters(U"ZZ", parameters);
  const CellText condition = ConditionText(instruction);
  // With no parameters, "ZZ" gives 2 + 3 = 5 columns. A condition text needs its own length plus
  // the one-column offset.
  const uint64_t width = std::max<uint64_t>(text.size() + 3, condition.size() + 1);
  if (measuring) return width;

  // Ordering the two wires lets the connector run downward. Equal wires give an empty FillColumn
  // range and no line.
  const uint64_t lo = std::min(a, b), hi = std::max(a, b);
  for (uint64_t wire : {lo, hi}) {
    Put(2 * wire + 1, column, kWire);
    Put(2 * wire + 1, column + 1, U'\u25A0');
    Put(2 * wire + 1, column + 2, kWire);
  }
  DrawIdleWiresExcept(lo, hi, column, width);
  FillColumn(column + 1, 2 * lo + 2, 2 * hi, U'\u2502');
  // Every wire from lo to hi, including idle ones in between, is carried on to the right edge of
  // the cell.
  for (uint64_t wire = lo; wire <= hi; ++wire) FillRow(2 * wire + 1, column + 2, column + width, kWire);
  // The text goes on the border row just above the lower wire, to the right of the connector.
  PutText(2 * hi, column + 2, text);
  if (!condition.empty()) {
    PutText(LastRow(), column + 1, condition);
    DrawConditionLine(column + 1, 2 * hi + 2);
  }
  return width;
}

uint64_t CircuitDrawing::DrawDelay(const Instruction& instruction, uint64_t column) {
  CellText text = DecodeUtf8(GetInstructionDisplayName(instruction));
  // GateDelayParam carries its duration as a name. Otherwise the first numeric value is shown
  // through DelayValueText.
  const bool named = instruction.opcode == GateDelayParam;
  if (named ? !instruction.param_names.empty() : !instruction.params.empty()) {
    const CellText duration =
        named ? DecodeUtf8(instruction.param_names.front()) : AsciiCells(DelayValueText(instruction.params.front()));
    text += U'[';
    text += duration;
    // A duration of 100.0 turns the label into "<display name>[100] ns". With no duration, the
    // bare display name is used.
    text += U"] ns";
  }
  // No parameter list is passed, so the duration is not repeated in parentheses.
  return DrawLabelledBox(instruction, QubitWire(instruction, 0), column, {}, text, false, true);
}

}  // namespace zentrix
