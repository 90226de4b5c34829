// Building the picture: label area, the two placement passes with folding, and the output lines.
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"
#include "export/circuit_drawing.hpp"
#include "foundation/exceptions.hpp"

namespace zentrix {

namespace {

// Grid widths from this value up are refused with std::length_error before any row is allocated.
// The handler turns that error, like a failed allocation, into RunTimeError after clearing the
// grid.
constexpr uint64_t kWidthLimit = uint64_t{1} << 61;

// "name[j]:"
CellText QubitLabel(const std::string& register_name, int32_t j) {
  CellText label = DecodeUtf8(register_name);
  label += U'[';
  label += AsciiCells(std::to_string(j));
  label += U"]:";
  return label;
}

template <class RegisterPtr>
void TakeLongestName(const std::vector<RegisterPtr>& registers, uint64_t& longest) {
  for (const RegisterPtr& reg : registers) longest = std::max<uint64_t>(longest, DecodeUtf8(reg->name).size());
}

bool IsBarrier(const Instruction& instruction) {
  return instruction.opcode == GateBarrier || instruction.opcode == GateBarrierAlt;
}

}  // namespace

bool IsPackable(const Instruction& instruction) {
  // Only gates of this kind may share a column with gates on other wires. Measures, conditioned
  // gates and multi-qubit instructions each occupy a column alone.
  return instruction.qubits.size() == 1 && instruction.opcode != GateMeasure && !instruction.condition.is_set;
}

CircuitDrawing::CircuitDrawing(const QuantumCircuit& drawn, bool idle_wires, bool plot_barriers, int32_t fold_width)
    : plotBarriers(plot_barriers), idleWires(idle_wires), fold(fold_width), globalPhase(drawn.global_phase),
      circuit(&drawn) {
  uint64_t longest_name = 0;
  TakeLongestName(drawn.quantum_registers, longest_name);
  TakeLongestName(drawn.ancilla_registers, longest_name);
  TakeLongestName(drawn.classical_registers, longest_name);
  const uint64_t largest_count = std::max({drawn.num_qubits, drawn.num_ancillas, drawn.num_clbits});
  // Example: a longest name "reg" (3 cells) and a largest count of 12 give 3 + 2 + 4 = 9. The ■
  // then goes at column 9 and gates start at column 10.
  labelWidth = longest_name + DecimalDigitCount(largest_count) + 4;
  hasClassicalWire = drawn.num_clbits > 0;
  wireCount = drawn.num_qubits + drawn.num_ancillas + (hasClassicalWire ? 1 : 0);

  // The sizing pass places everything exactly where the drawing pass will (same
  // start column, same fold marks), so its end column is the picture's end.
  measuring = true;
  const uint64_t sized_end = PlaceGates(drawn, labelWidth + 1);

  // Beyond the end only a few texts reach out of their cells; the margin covers them.
  rowCount = 2 * wireCount + 1;
  gridWidth = sized_end + 2 * (labelWidth + 14);
  try {
    if (gridWidth >= kWidthLimit) throw std::length_error("drawing too wide");
    grid.assign(rowCount, CellText(gridWidth, U' '));
  } catch (const std::exception&) {
    grid.clear();
    throw RunTimeError("Error allocating memory in depth");
  }

  uint64_t wire = 0;
  auto label_qubits = [&](const std::string& name, int32_t size) {
    // The wire counter runs on from quantum into ancilla registers and stops at
    // QuantumWireCount(), so no label lands on a row beyond that many wires.
    for (int32_t j = 0; j < size && wire < QuantumWireCount(); ++j) PutText(2 * wire++ + 1, 0, QubitLabel(name, j));
  };
  for (const QuantumRegisterPtr& reg : drawn.quantum_registers) label_qubits(reg->name, reg->size);
  for (const AncillaRegisterPtr& reg : drawn.ancilla_registers) label_qubits(reg->name, reg->size);
  if (hasClassicalWire) {
    // One wire for all classical bits, named after the first register.
    CellText label = DecodeUtf8(drawn.classical_registers.empty() ? "" : drawn.classical_registers.front()->name);
    label += U": ";
    label += AsciiCells(std::to_string(drawn.num_clbits));
    label += U'/';
    PutText(ClassicalRow(), 0, label);
  }
  // Every wire row, the classical one included, gets ■ at column labelWidth. PutFoldMark copies it
  // along with the labels.
  for (uint64_t w = 0; w < wireCount; ++w) Put(2 * w + 1, labelWidth, U'\u25A0');

  measuring = false;
  // PlaceGates clears foldColumns, so this pass records the folds again. The end column appended
  // after it closes the last output segment.
  endColumn = PlaceGates(drawn, labelWidth + 1);
  foldColumns.push_back(endColumn);
}

uint64_t CircuitDrawing::PlaceGates(const QuantumCircuit& drawn, uint64_t start) {
  openColumnWires.clear();
  openBarrierWires.clear();
  foldColumns.clear();
  if (measuring) sized_widths_.clear();
  drawn_count_ = 0;

  uint64_t a = start;     // first column of the open column
  uint64_t c = 0;         // its width
  uint64_t last_fold = 0;

  // The sizing pass records each width; the drawing pass must return the same.
  auto draw = [&](const Instruction& instruction, uint64_t column) {
    const uint64_t width = DrawGate(instruction, column);
    if (measuring) {
      sized_widths_.push_back(width);
    } else if (drawn_count_ >= sized_widths_.size() || sized_widths_[drawn_count_++] != width) {
      throw RunTimeError("Circuit drawing widths of the two passes disagree.");
    }
    return width;
  };

  for (const InstructionPtr& pointer : drawn.instruction_list) {
    const Instruction& instruction = *pointer;
    // An instruction on no qubit occupies no column.
    if (instruction.qubits.empty()) continue;
    // A non-packable instruction ends any open column and takes x to x + w alone. Setting c = 0
    // then means no column is open.
    if (!IsPackable(instruction)) {
      CloseOpenColumn(a, c);
      const uint64_t x = ColumnBoundary(a + c, last_fold);
      const uint64_t w = draw(instruction, x);
      a = x + w;
      c = 0;
      continue;
    }
    const uint64_t qubit = QubitWire(instruction, 0);
    // Barriers and other packable gates collect in separate lists, and CloseOpenColumn clears
    // whichever list is non-empty. So at most one list is filled at a time, and a column never
    // mixes barriers with gates.
    std::vector<uint64_t>& wires = IsBarrier(instruction) ? openBarrierWires : openColumnWires;
    // Example: with no column open, X on wire 0 opens one and H on wire 1 joins it at a. A later
    // gate on wire 0 finds its wire taken, so the column closes and a new one starts at a + c.
    if (wires.empty() || std::find(wires.begin(), wires.end(), qubit) != wires.end()) {
      CloseOpenColumn(a, c);
      const uint64_t x = ColumnBoundary(a + c, last_fold);
      const uint64_t w = draw(instruction, x);
      wires.assign(1, qubit);
      a = x;
      c = w;
      continue;
    }
    const uint64_t w = draw(instruction, a);
    if (!measuring) {
      // Narrower gates of the column carry their wire on to the column's end.
      if (w > c) {
        for (uint64_t other : wires) FillRow(2 * other + 1, a + c, a + w + 1, U'\u2500');
      } else if (w < c) {
        FillRow(2 * qubit + 1, a + w, a + c + 1, U'\u2500');
      }
    }
    wires.push_back(qubit);
    c = std::max(c, w);
  }
  CloseOpenColumn(a, c);
  return a + c;
}

void CircuitDrawing::CloseOpenColumn(uint64_t start, uint64_t width) {
  std::vector<uint64_t>& wires = openBarrierWires.empty() ? openColumnWires : openBarrierWires;
  if (wires.empty()) return;
  // Idle wires are drawn only in the drawing pass; the grid is not allocated during sizing.
  if (!measuring) DrawIdleWires(wires, start, start + width);
  wires.clear();
}

uint64_t CircuitDrawing::ColumnBoundary(uint64_t column, uint64_t& last_fold) {
  // Example: with folding on, fold 80 and the last fold at column 0, every column from 70 on
  // folds. Folding records the column, draws the mark and moves placement past it.
  if (!Folds() || column - last_fold < static_cast<uint64_t>(fold - 10)) return column;
  foldColumns.push_back(column);
  const uint64_t advance = PutFoldMark(column);
  last_fold = column;
  // Example: labelWidth 9 gives advance 13. » goes at column c and « at c+1, the labels with their
  // ■ go to c+2 through c+11, and placement resumes at c+12 = c + 13 − 1.
  return column + advance - 1;
}

uint64_t CircuitDrawing::PutFoldMark(uint64_t column) {
  // The sizing pass writes nothing but returns the same advance, so both passes place at the same
  // columns.
  if (measuring) return labelWidth + 4;
  for (uint64_t row = 0; row < rowCount; ++row) {
    Put(row, column, U'\u00BB');
    Put(row, column + 1, U'\u00AB');
  }
  for (uint64_t wire = 0; wire < wireCount; ++wire) {
    const uint64_t row = 2 * wire + 1;
    for (uint64_t x = 0; x <= labelWidth; ++x) Put(row, column + 2 + x, At(row, x));
  }
  return labelWidth + 4;
}

void CircuitDrawing::ForEachOutputLine(const std::function<void(std::u32string_view)>& take) const {
  uint64_t first = 0;
  for (uint64_t last : foldColumns) {
    for (const CellText& row : grid) {
      // foldColumns holds inclusive segment ends. With {70, 150}, columns 0–70 end in » and
      // columns 71–150 start with «. Every row of a segment is emitted before the next segment
      // begins, and a line stops at its first NUL cell.
      const uint64_t end = std::min<uint64_t>(last + 1, row.size());
      std::u32string_view line = first < end ? std::u32string_view(row).substr(first, end - first) : U"";
      take(line.substr(0, line.find(U'\0')));
    }
    first = last + 1;
  }
}

std::vector<CellText> CircuitDrawing::OutputLines() const {
  std::vector<CellText> lines;
  ForEachOutputLine([&](std::u32string_view line) { lines.emplace_back(line); });
  return lines;
}

}  // namespace zentrix
