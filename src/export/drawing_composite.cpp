// Composite blocks: a block the library built as a named gate is drawn like that
// gate; every other block, a user's block of any name included, as one box over
// its targets with marks on its controls.
#include <algorithm>
#include <stdexcept>
#include <string>

#include "circuit/instruction.hpp"
#include "export/circuit_drawing.hpp"
#include "circuit/instruction_names.hpp"
#include "circuit/named_blocks.hpp"

namespace zentrix {

uint64_t CircuitDrawing::DrawCompositeBlock(const Instruction& instruction, uint64_t column) {
  const NamedBlock* row = LibraryBlockRow(instruction);
  if (row == nullptr) return DrawGenericBlock(instruction, column);

  const Instruction& g = instruction;
  const CellText title(row->title);
  switch (row->picture) {
    case BlockPicture::Ccx:
      return DrawCCX(g, QubitWire(g, 0), QubitWire(g, 1), QubitWire(g, 2), column);
    case BlockPicture::Ccz:
      return DrawCCZ(g, QubitWire(g, 0), QubitWire(g, 1), QubitWire(g, 2), column);
    case BlockPicture::ControlledY:
      return DrawControlledBox(QubitWire(g, 0), QubitWire(g, 1), column, title);
    case BlockPicture::CSwap:
      return DrawCSwap(g, QubitWire(g, 0), QubitWire(g, 1), QubitWire(g, 2), column);
    case BlockPicture::ControlledBox:
    case BlockPicture::ControlledBoxWithNames: {
      // Every qubit but the last is a control; the last is the target.
      std::vector<uint64_t> controls = QubitWires(g);
      const uint64_t target = controls.back();
      controls.pop_back();
      if (row->picture == BlockPicture::ControlledBoxWithNames && g.params.empty()) {
        return DrawMultiControlledBox(g, controls, target, column, g.param_names, title);
      }
      return DrawMultiControlledBox(g, controls, target, column, g.params, title);
    }
    case BlockPicture::Unset:
      break;
  }
  return 0;
}

uint64_t CircuitDrawing::DrawGenericBlock(const Instruction& instruction, uint64_t column) {
  const std::vector<uint64_t> wires = QubitWires(instruction);
  if (instruction.control_count < 0 || static_cast<uint64_t>(instruction.control_count) > wires.size()) {
    throw std::out_of_range("Composite block control count exceeds its qubits.");
  }
  // A block whose qubits are all controls has no target: one box over all its qubits.
  const uint64_t control_count =
      static_cast<uint64_t>(instruction.control_count) == wires.size() ? 0 : instruction.control_count;
  std::vector<uint64_t> controls(wires.begin(), wires.begin() + control_count);
  const std::vector<uint64_t> targets(wires.begin() + control_count, wires.end());

  const CellText title = DecodeUtf8(GetInstructionDisplayName(instruction));
  const std::vector<CellText> parameters = instruction.param_names.empty()
                                               ? ParameterTexts(instruction.params)
                                               : ParameterTexts(instruction.param_names);
  const SpanningBox box = DrawSpanningBox(instruction, targets, column, parameters, title, instruction.pauli_letters);
  if (controls.empty() || measuring) return box.width;

  // The box's own middle, so the marks meet it even when a condition widens the cell.
  const uint64_t x = column + (box.inner + 1) / 2;
  std::sort(controls.begin(), controls.end());
  const uint64_t tmin = *std::min_element(targets.begin(), targets.end());
  const uint64_t tmax = *std::max_element(targets.begin(), targets.end());
  std::vector<uint64_t> upper, lower;
  for (uint64_t control : controls) (control < tmin ? upper : lower).push_back(control);
  if (!lower.empty()) {
    Put(2 * tmax + 2, x, U'\u252C');
    FillColumn(x, 2 * tmax + 3, 2 * lower.back(), U'\u2502');
    for (uint64_t control : lower) Put(2 * control + 1, x, U'\u25A0');
  }
  if (!upper.empty()) {
    FillColumn(x, 2 * upper.front() + 1, 2 * tmin - 1, U'\u2502');
    Put(2 * tmin, x, U'\u2534');
    for (uint64_t control : upper) Put(2 * control + 1, x, U'\u25A0');
  }
  return box.width;
}

}  // namespace zentrix
