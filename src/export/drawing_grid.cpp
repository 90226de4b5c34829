// Cell access of the drawing grid, the wires of an instruction and the condition text.
#include <string>

#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"
#include "export/circuit_drawing.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/text_formatting.hpp"

namespace zentrix {

namespace {

// Every grid read and write goes through this check and throws rather than touching memory outside
// the grid.
[[noreturn]] void OutsideGrid() { throw RunTimeError("Circuit drawing position outside the grid."); }

}  // namespace

void CircuitDrawing::Put(uint64_t row, uint64_t column, char32_t cell) {
  // The column bound is checked against the row's own length, so rows of different lengths are
  // each checked correctly.
  if (row >= grid.size() || column >= grid[row].size()) OutsideGrid();
  grid[row][column] = cell;
}

char32_t CircuitDrawing::At(uint64_t row, uint64_t column) const {
  if (row >= grid.size() || column >= grid[row].size()) OutsideGrid();
  return grid[row][column];
}

// The range is half-open, [from, to), so from ≥ to writes nothing.
void CircuitDrawing::FillRow(uint64_t row, uint64_t from, uint64_t to, char32_t cell) {
  for (uint64_t column = from; column < to; ++column) Put(row, column, cell);
}

void CircuitDrawing::FillColumn(uint64_t column, uint64_t from, uint64_t to, char32_t cell) {
  // The range includes both ends, [from, to]. Rows are filled only when from ≤ to.
  for (uint64_t row = from; row <= to && from <= to; ++row) Put(row, column, cell);
}

void CircuitDrawing::PutText(uint64_t row, uint64_t column, const CellText& text) {
  // One cell per column from left to right. A text running past the grid's edge throws when it
  // reaches the first outside cell.
  for (size_t i = 0; i < text.size(); ++i) Put(row, column + i, text[i]);
}

// The wire index equals the qubit number after validation. A missing position or an out-of-range
// qubit throws instead.
uint64_t CircuitDrawing::QubitWire(const Instruction& instruction, size_t position) const {
  if (position >= instruction.qubits.size()) {
    throw RunTimeError("Instruction has fewer qubits than its drawing needs.");
  }
  const int64_t qubit = instruction.qubits[position];
  if (qubit < 0 || static_cast<uint64_t>(qubit) >= QuantumWireCount()) {
    throw RunTimeError("Invalid Qubit Index: " + std::to_string(qubit));
  }
  return static_cast<uint64_t>(qubit);
}

std::vector<uint64_t> CircuitDrawing::QubitWires(const Instruction& instruction) const {
  std::vector<uint64_t> wires;
  wires.reserve(instruction.qubits.size());
  for (size_t i = 0; i < instruction.qubits.size(); ++i) wires.push_back(QubitWire(instruction, i));
  return wires;
}

void CircuitDrawing::DrawConditionLine(uint64_t column, uint64_t from_row) {
  // The guard keeps 2 * wireCount - 2 from wrapping below zero when there are no wires. The
  // junction on the classical row is written either way.
  if (2 * wireCount >= 2) FillColumn(column, from_row, 2 * wireCount - 2, U'\u2502');
  Put(ClassicalRow(), column, U'\u2567');
}

CellText CircuitDrawing::ConditionText(const Instruction& instruction) const {
  const ClassicalCondition& condition = instruction.condition;
  // An unset condition yields empty text. The drawing routines test empty() to decide whether to
  // draw a condition at all.
  if (!condition.is_set) return {};
  CellText text;
  // A register condition shows the register's name. A bit condition shows the register name and
  // index, e.g. "c[2] == 1".
  if (condition.kind == ConditionOnRegister) {
    text = DecodeUtf8(condition.classical_register.name);
  } else {
    const BitLocation bit = circuit->GetClbitName(condition.clbit);
    text = DecodeUtf8(bit.register_name);
    text += U'[';
    text += AsciiCells(std::to_string(bit.index));
    text += U']';
  }
  text += U" == ";
  text += AsciiCells(ConditionValueText(condition));
  return text;
}

std::vector<CellText> ParameterTexts(const std::vector<double>& values) {
  std::vector<CellText> texts;
  // Each number is rendered as text by FormatAngleAsPi, one entry per value and in the same order.
  for (double value : values) texts.push_back(AsciiCells(FormatAngleAsPi(value)));
  return texts;
}

std::vector<CellText> ParameterTexts(const std::vector<std::string>& names) {
  std::vector<CellText> texts;
  for (const std::string& name : names) texts.push_back(DecodeUtf8(name));
  return texts;
}

// For example, "U" with "a" and "b" becomes "U(a, b)". An empty list returns the title unchanged,
// with no parentheses.
CellText TitleWithParameters(CellText title, const std::vector<CellText>& parameters) {
  if (parameters.empty()) return title;
  title += U'(';
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (i > 0) title += U", ";
    title += parameters[i];
  }
  title += U')';
  return title;
}

}  // namespace zentrix
