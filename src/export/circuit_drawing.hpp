#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "export/drawing_text.hpp"

namespace zentrix {

class QuantumCircuit;
struct Instruction;

// The text drawing of one circuit: a grid of cells with one row per wire
// (qubits, ancillas, then one classical wire for all clbits when there are
// any) and a border row above and below each wire. Wire w is drawn on row
// 2w+1; row 2w holds the top border of a box on w and row 2w+2 its bottom
// border, shared with the wire below. The last row, under the classical wire,
// takes condition texts and measured-bit numbers.
//
// The constructor runs the placement twice: a sizing pass (`measuring` set) in
// which every renderer only returns the width it will use, then, after the
// grid is allocated at that size, the drawing pass that writes the cells and
// returns the same widths (a disagreement is a RunTimeError). Both passes
// start at the same column and fold at the same places, so the sizing pass
// gives the exact end of the picture. The object lives for one call and only
// reads the circuit.
//
// Implementation files: drawing_placement.cpp (construction, placement,
// folding, output lines), drawing_grid.cpp (cell access, condition text),
// drawing_cells.cpp (idle wires, plain and controlled boxes),
// drawing_gate_boxes.cpp (labelled boxes with parameters and conditions),
// drawing_gate_kinds.cpp (dispatch by opcode; barrier, measure, rzz, delay),
// drawing_multi_qubit.cpp (swap, cswap, spanning box, ccx, ccz,
// multi-controlled box) and drawing_composite.cpp (composite blocks).
// The line of an idle quantum wire and of the classical wire.
inline constexpr char32_t kWire = U'\u2500';
inline constexpr char32_t kClassicalWire = U'\u2550';

class CircuitDrawing {
 public:
  // Builds the whole picture. `fold` of 10 or less means no folding.
  // RunTimeError "Error allocating memory in depth" when the grid cannot be
  // allocated; RunTimeError "Unexpected gate provided." for an opcode that has
  // no picture; bad qubit or clbit numbers in an instruction are RunTimeErrors
  // too, raised before any cell is written.
  CircuitDrawing(const QuantumCircuit& circuit, bool idle_wires, bool plot_barriers, int32_t fold);

  // The picture as lines: every row of the first segment, then every row of
  // the next, and so on; each line is cut at its first U+0000.
  void ForEachOutputLine(const std::function<void(std::u32string_view)>& take) const;
  std::vector<CellText> OutputLines() const;

  // Places and draws every top-level instruction from `start` on; returns the end column.
  uint64_t PlaceGates(const QuantumCircuit& drawn, uint64_t start);
  // Writes a fold mark at `column` and repeats the labels after it; returns the advance plus one.
  uint64_t PutFoldMark(uint64_t column);

  // Draws one instruction from `column` on and returns its width.
  uint64_t DrawGate(const Instruction& instruction, uint64_t column);

  // Idle wires: the quantum wire line (U+2500) on every quantum wire not
  // skipped, the classical line (U+2550) on the classical wire.
  void DrawIdleWiresExcept(uint64_t skip_a, uint64_t skip_b, uint64_t start, uint64_t count);
  void DrawIdleWiresOutside(uint64_t lo, uint64_t hi, uint64_t start, uint64_t count);
  void DrawIdleWires(const std::vector<uint64_t>& skipped, uint64_t start, uint64_t end);

  // A three-row box with `text` on wire w; returns its (odd) width.
  uint64_t DrawBox(uint64_t wire, uint64_t column, const CellText& text);
  // DrawBox on the target, a control dot on `control` and the connector between.
  uint64_t DrawControlledBox(uint64_t control, uint64_t target, uint64_t column, const CellText& text);

  // Labelled gate boxes. Parameters are shown as "(p1, p2)" after the label:
  // numbers through FormatAngleAsPi, names as stored.
  uint64_t DrawGateBox(const Instruction& instruction, uint64_t wire, uint64_t column,
                       const std::vector<double>& values, const CellText& label, bool pad_odd,
                       bool draw_condition);
  uint64_t DrawParameterizedGateBox(const Instruction& instruction, uint64_t wire, uint64_t column,
                                    const std::vector<std::string>& names, const CellText& label, bool pad_odd,
                                    bool draw_condition);
  uint64_t DrawControlledGate(const Instruction& instruction, uint64_t control, uint64_t target, uint64_t column,
                              const std::vector<double>& values, const CellText& label);
  uint64_t DrawParameterizedControlledGate(const Instruction& instruction, uint64_t control, uint64_t target,
                                           uint64_t column, const std::vector<std::string>& names,
                                           const CellText& label);

  // Gates over several wires.
  uint64_t DrawSwap(const Instruction& instruction, uint64_t a, uint64_t b, uint64_t column);
  uint64_t DrawCSwap(const Instruction& instruction, uint64_t control, uint64_t a, uint64_t b, uint64_t column);
  uint64_t DrawMultiQubitBox(const Instruction& instruction, const std::vector<uint64_t>& wires, uint64_t column,
                             const std::vector<double>& values, const CellText& title,
                             const std::vector<std::string>& qubit_labels);
  uint64_t DrawMultiQubitBox(const Instruction& instruction, const std::vector<uint64_t>& wires, uint64_t column,
                             const std::vector<std::string>& names, const CellText& title,
                             const std::vector<std::string>& qubit_labels);
  uint64_t DrawCCX(const Instruction& instruction, uint64_t a, uint64_t b, uint64_t target, uint64_t column);
  uint64_t DrawCCZ(const Instruction& instruction, uint64_t a, uint64_t b, uint64_t c, uint64_t column);
  uint64_t DrawMultiControlledBox(const Instruction& instruction, const std::vector<uint64_t>& controls,
                                  uint64_t target, uint64_t column, const std::vector<double>& values,
                                  const CellText& title);
  uint64_t DrawMultiControlledBox(const Instruction& instruction, const std::vector<uint64_t>& controls,
                                  uint64_t target, uint64_t column, const std::vector<std::string>& names,
                                  const CellText& title);

  uint64_t DrawCompositeBlock(const Instruction& instruction, uint64_t column);

  // "reg == value" or "reg[i] == value" for a conditioned instruction; empty otherwise.
  CellText ConditionText(const Instruction& instruction) const;

  // Members, in their traditional order.
  std::vector<CellText> grid;
  // Documented field names, kept as they are. NOLINTBEGIN(readability-identifier-naming)
  uint64_t rowCount = 0;
  uint64_t gridWidth = 0;
  uint64_t wireCount = 0;
  bool hasClassicalWire = false;
  bool measuring = false;
  bool plotBarriers = false;
  bool idleWires = false;
  uint64_t labelWidth = 0;
  uint64_t endColumn = 0;
  int64_t fold = 0;
  std::vector<uint64_t> openColumnWires;
  std::vector<uint64_t> openBarrierWires;
  std::vector<uint64_t> foldColumns;
  double globalPhase = 0.0;
  // NOLINTEND(readability-identifier-naming)
  const QuantumCircuit* circuit = nullptr;

 private:
  // What a spanning box drew: its cell width and the column of its right edge
  // relative to the cell start (the box's inner width).
  struct SpanningBox {
    uint64_t width;
    uint64_t inner;
  };

  // Grid access; a position outside the grid is a RunTimeError, never a write past a row.
  void Put(uint64_t row, uint64_t column, char32_t cell);
  char32_t At(uint64_t row, uint64_t column) const;
  void FillRow(uint64_t row, uint64_t from, uint64_t to, char32_t cell);       // [from, to)
  void FillColumn(uint64_t column, uint64_t from, uint64_t to, char32_t cell);  // rows [from, to]
  void PutText(uint64_t row, uint64_t column, const CellText& text);

  uint64_t QuantumWireCount() const { return hasClassicalWire ? wireCount - 1 : wireCount; }
  uint64_t ClassicalRow() const { return 2 * wireCount - 1; }
  uint64_t LastRow() const { return 2 * wireCount; }
  // Wire of the instruction's qubit at `position`, checked against its qubit list and the grid.
  uint64_t QubitWire(const Instruction& instruction, size_t position) const;
  std::vector<uint64_t> QubitWires(const Instruction& instruction) const;

  // The condition line from `from_row` down to the classical wire at `column`, ending in U+2567.
  void DrawConditionLine(uint64_t column, uint64_t from_row);

  uint64_t DrawLabelledBox(const Instruction& instruction, uint64_t wire, uint64_t column,
                           const std::vector<CellText>& parameters, CellText label, bool pad_odd,
                           bool draw_condition);
  uint64_t DrawLabelledControlledGate(const Instruction& instruction, uint64_t control, uint64_t target,
                                      uint64_t column, const std::vector<CellText>& parameters,
                                      const CellText& label);
  SpanningBox DrawSpanningBox(const Instruction& instruction, const std::vector<uint64_t>& wires, uint64_t column,
                              const std::vector<CellText>& parameters, const CellText& title,
                              const std::vector<std::string>& qubit_labels);
  uint64_t DrawControlledTitleBox(const Instruction& instruction, std::vector<uint64_t> controls, uint64_t target,
                                  uint64_t column, const std::vector<CellText>& parameters, const CellText& title);
  uint64_t DrawMeasurement(const Instruction& instruction, uint64_t column);
  uint64_t DrawBarrier(const Instruction& instruction, uint64_t column);
  uint64_t DrawRzz(const Instruction& instruction, uint64_t column);
  uint64_t DrawDelay(const Instruction& instruction, uint64_t column);
  uint64_t DrawGenericBlock(const Instruction& instruction, uint64_t column);

  void CloseOpenColumn(uint64_t start, uint64_t width);
  uint64_t ColumnBoundary(uint64_t column, uint64_t& last_fold);
  bool Folds() const { return fold > 10; }

  // The sizing pass records every instruction's width; the drawing pass must agree.
  std::vector<uint64_t> sized_widths_;
  size_t drawn_count_ = 0;
};

// One-wire instructions without a condition, other than measurements, share
// columns with each other; the placement draws the idle wires of such a column.
bool IsPackable(const Instruction& instruction);

// Parameter texts for titles: numbers through FormatAngleAsPi, names decoded as stored.
std::vector<CellText> ParameterTexts(const std::vector<double>& values);
std::vector<CellText> ParameterTexts(const std::vector<std::string>& names);
// `title` followed by "(p1, p2, ...)" when there are parameters.
CellText TitleWithParameters(CellText title, const std::vector<CellText>& parameters);

}  // namespace zentrix
