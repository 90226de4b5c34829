/*
 * Tests the plain-text drawing of quantum circuits. Helpers build a circuit from named registers,
 * append instructions and set conditions, then render it with CircuitDrawingText or a
 * CircuitDrawing object, whose fold columns, end column, label width and output lines are checked
 * directly. Expected pictures are written row by row with a middle dot for each blank and turned
 * into text by Picture. The tests cover the header, label widths, packing of gates into columns,
 * controls and connectors, conditions, folding, per-kind cell widths, UTF-8 handling and the
 * errors raised for what cannot be drawn.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

#include "circuit/instruction.hpp"
#include "circuit/quantum_circuit.hpp"
#include "export/circuit_drawing.hpp"
#include "export/circuit_text_drawing.hpp"
#include "export/drawing_text.hpp"
#include "foundation/exceptions.hpp"
#include "foundation/math_constants.hpp"

// The expected pictures below were drawn by hand from the drawing rules (box
// sizes, merge rules, connector columns); a middle dot stands for a blank cell.
namespace zentrix {
namespace drawing_test {


// Name and size pairs for each register kind, in the order they are to be created.
struct Registers {
  std::vector<std::pair<std::string, int32_t>> quantum;
  std::vector<std::pair<std::string, int32_t>> classical;
  std::vector<std::pair<std::string, int32_t>> ancilla;
};

// A circuit over named registers, without a name (so no header line).
std::unique_ptr<QuantumCircuit> MakeCircuit(const Registers& registers) {
  // Registers are created in the order listed; the circuit is constructed with quantum, ancilla
  // and classical registers in that argument order.
  std::vector<QuantumRegisterPtr> quantum;
  std::vector<AncillaRegisterPtr> ancilla;
  std::vector<ClassicalRegisterPtr> classical;
  for (const auto& [name, size] : registers.quantum) quantum.push_back(std::make_shared<QuantumRegister>(size, name));
  for (const auto& [name, size] : registers.ancilla) ancilla.push_back(std::make_shared<AncillaRegister>(size, name));
  for (const auto& [name, size] : registers.classical) {
    classical.push_back(std::make_shared<ClassicalRegister>(size, name));
  }
  // The constructor takes a name; clearing it afterwards, with a zero phase, leaves the header
  // empty, as the header test shows.
  auto circuit = std::make_unique<QuantumCircuit>(quantum, ancilla, classical, "unnamed", 0.0);
  circuit->name.clear();
  return circuit;
}

std::unique_ptr<QuantumCircuit> Qubits(int32_t count, int32_t clbits = 0) {
  // One quantum register q, and a classical register c only when clbits is positive.
  Registers registers{{{"q", count}}, {}, {}};
  if (clbits > 0) registers.classical.push_back({"c", clbits});
  return MakeCircuit(registers);
}

// Returns a reference into an instruction the circuit's list owns through a shared pointer, so a
// test can set clbits, conditions or names on it after adding it.
Instruction& Add(QuantumCircuit& circuit, Gates opcode, std::vector<int64_t> qubits, std::vector<double> params = {}) {
  auto instruction = std::make_shared<Instruction>();
  instruction->opcode = opcode;
  instruction->qubits = std::move(qubits);
  instruction->params = std::move(params);
  circuit.instruction_list.push_back(instruction);
  return *instruction;
}

Instruction& AddBlock(QuantumCircuit& circuit, const std::string& label, std::vector<int64_t> qubits,
                      int64_t control_count = 0) {
  // Control qubits come first in the list: with {0, 5, 2, 3} and two controls, 0 and 5 are
  // controls and 2 and 3 the box's wires.
  Instruction& block = Add(circuit, GateComposite, std::move(qubits));
  block.label = label;
  block.control_count = control_count;
  return block;
}

// A block as the library's gate methods make it, drawn as the gate its label names.
Instruction& AddLibraryBlock(QuantumCircuit& circuit, const std::string& label, std::vector<int64_t> qubits) {
  Instruction& block = AddBlock(circuit, label, std::move(qubits));
  // Library blocks are drawn as the gate their label names, with the target last in the list.
  block.library_block = true;
  return block;
}

void OnRegister(Instruction& instruction, const std::string& name, int32_t size, uint64_t value) {
  instruction.condition.is_set = true;
  instruction.condition.kind = ConditionOnRegister;
  // A register condition names the register and covers its bits from 0 to size; the drawing prints
  // it under the classical wire as name == value.
  instruction.condition.classical_register = {name, 0, size};
  instruction.condition.value = value;
}

void OnClbit(Instruction& instruction, int64_t clbit, uint64_t value) {
  instruction.condition.is_set = true;
  instruction.condition.kind = ConditionOnClbit;
  instruction.condition.clbit = clbit;
  instruction.condition.value = value;
}

// Rows joined by line feeds, a middle dot for each blank.
std::string Picture(std::initializer_list<std::string> rows) {
  std::string text;
  const std::string dot = "·";
  for (const std::string& row : rows) {
    for (size_t at = 0; at < row.size();) {
      if (row.compare(at, dot.size(), dot) == 0) {
        text += ' ';
        at += dot.size();
      } else {
        text += row[at++];
      }
    }
    text += '\n';
  }
  return text;
}

std::string Blanks(size_t count) { return std::string(count, ' '); }

TEST(CircuitDrawing, WorkedExampleWithHeader) {
  // The header line ends with a space after the name and is followed by a line feed; the measured
  // bit's index 0 is printed under the classical wire.
  auto circuit = MakeCircuit({{{"q", 2}}, {{"c", 2}}, {}});
  circuit->name = "circuit_1";
  Add(*circuit, GateH, {0});
  Add(*circuit, GateCx, {0, 1});
  Add(*circuit, GateMeasure, {0}).clbits = {0};
  EXPECT_EQ(CircuitDrawingText(*circuit), "Circuit Name: circuit_1 \n" + Picture({
                                                                            "·······┌───┐·····┌───┐·",
                                                                            "q[0]:·■┤·H·├──■──┤·M·├·",
                                                                            "·······└───┘┌─┴─┐└─╥─┘·",
                                                                            "q[1]:·■─────┤·X·├──║──·",
                                                                            "············└───┘··║···",
                                                                            "c:·2/·■════════════╩══·",
                                                                            "···················0···",
                                                                        }));
}

TEST(CircuitDrawing, HeaderShowsNameAndOnlyPositivePhase) {
  struct Case {
    const char* name;
    double phase;
    const char* header;
  } cases[] = {
      {"bell", 0.0, "Circuit Name: bell "},
      {"bell", 0.5, "Circuit Name: bell Global Phase: 0.500000"},
      {"", kPi, "Global Phase: 3.141593"},
      {"", -1.0, ""},
      {"", std::nan(""), ""},
  };
  for (const Case& c : cases) {
    auto circuit = Qubits(1);
    circuit->name = c.name;
    circuit->global_phase = c.phase;
    EXPECT_EQ(detail::CircuitDrawingHeader(*circuit), c.header) << c.name << " " << c.phase;
    const std::string picture = Picture({"········", "q[0]:·■·", "········"});
    const std::string header = c.header;
    // With an empty header the picture starts at once; otherwise the header and a line feed come
    // first.
    EXPECT_EQ(CircuitDrawingText(*circuit), header.empty() ? picture : header + "\n" + picture);
  }
}

TEST(CircuitDrawing, LabelsOfEveryRegisterKind) {
  // Longest name dd (2) plus the digits of 12 ancillas (2) plus 4: labels take 8 cells.
  auto circuit = MakeCircuit({{{"q", 3}}, {{"c", 2}, {"dd", 3}}, {{"a", 12}}});
  const std::string text = CircuitDrawingText(*circuit);
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  // 16 wires (3 qubit, 12 ancilla, 1 classical) each take a wire line and the line below it, plus
  // the line above the first: 33 lines.
  ASSERT_EQ(lines.size(), 2u * 16 + 1);
  EXPECT_EQ(lines[1], "q[0]:   ■ ");
  EXPECT_EQ(lines[5], "q[2]:   ■ ");
  EXPECT_EQ(lines[2 * 14 + 1], "a[11]:  ■ ");
  EXPECT_EQ(lines[2 * 15 + 1], "c: 5/   ■ ");
  // The top line is only blanks: 8 label cells and 2 more.
  EXPECT_EQ(lines[0], Blanks(10));
}

TEST(CircuitDrawing, LabelsCountCodePoints) {
  // psi is two bytes in UTF-8 but one cell; an invalid byte becomes one U+FFFD cell.
  auto circuit = MakeCircuit({{{"\xcf\x88", 1}, {"\xff", 1}}, {}, {}});
  EXPECT_EQ(CircuitDrawingText(*circuit), Picture({
                                              "········",
                                              "ψ[0]:·■·",
                                              "········",
                                              "\xef\xbf\xbd[0]:·■·",
                                              "········",
                                          }));
}

TEST(CircuitDrawing, MergedBoxesInOnePackedColumn) {
  // h then a wider rx below it share a column; the two x gates form the next one.
  auto circuit = Qubits(2);
  Add(*circuit, GateH, {0});
  Add(*circuit, GateRx, {1}, {kPi / 2});
  Add(*circuit, GateX, {1});
  Add(*circuit, GateX, {0});
  // h and the wider rx share the first column, the joined box edge (├───┴──────┐) showing the two
  // boxes merged; both x gates go in the next column, which starts after rx's end.
  EXPECT_EQ(CircuitDrawingText(*circuit), Picture({
                                              "·······┌───┐·······┌───┐·",
                                              "q[0]:·■┤·H·├───────┤·X·├·",
                                              "·······├───┴──────┐├───┤·",
                                              "q[1]:·■┤·RX(pi/2)·├┤·X·├·",
                                              "·······└──────────┘└───┘·",
                                          }));
}

TEST(CircuitDrawing, OneWireUnitaryKeepsTheGatesOfItsColumn) {
  auto circuit = Qubits(2);
  Add(*circuit, GateH, {1});
  Add(*circuit, GateUnitary, {0});
  // The one-wire unitary gets the column after h is placed; its own label starts with the wire
  // number 0.
  EXPECT_EQ(CircuitDrawingText(*circuit), Picture({
                                              "·······┌───────────┐·",
                                              "q[0]:·■┤0·unitary··├·",
                                              "·······└───────────┘·",
                                              "q[1]:·■┤·H·├─────────",
                                              "·······└───┘·········",
                                          }));
}

TEST(CircuitDrawing, ControlledGateCrossesTheWireBetween) {
  auto circuit = Qubits(3);
  // The first qubit of cx is the control: the dot on q[2] joins the box on q[0], and the connector
  // crosses q[1] as │.
  Add(*circuit, GateCx, {2, 0});
  EXPECT_EQ(CircuitDrawingText(*circuit), Picture({
                                              "·······┌───┐·",
                                              "q[0]:·■┤·X·├·",
                                              "·······└─┬─┘·",
                                              "q[1]:·■──│──·",
                                              "·········│···",
                                              "q[2]:·■──■──·",
                                              "·············",
                                          }));
}

TEST(CircuitDrawing, ConditionedBoxAndControlledGate) {
  auto circuit = MakeCircuit({{{"q", 2}}, {{"creg", 3}}, {}});
  OnRegister(Add(*circuit, GateH, {0}), "creg", 3, 5);
  // A conditioned h drops a connector from its box to the classical wire, marked ╧, and prints
  // creg == 5 under it; the connector crosses q[1] too.
  EXPECT_EQ(CircuitDrawingText(*circuit), Picture({
                                              "··········┌───┐·······",
                                              "q[0]:····■┤·H·├──────·",
                                              "··········└─┬─┘·······",
                                              "q[1]:····■──│────────·",
                                              "············│·········",
                                              "creg:·3/·■══╧════════·",
                                              "············creg·==·5·",
                                          }));

  auto controlled = Qubits(2, 1);
  OnRegister(Add(*controlled, GateCx, {0, 1}), "c", 1, 1);
  // On a controlled gate the same connector runs from the box's bottom edge to the classical wire.
  EXPECT_EQ(CircuitDrawingText(*controlled), Picture({
                                                 "················",
                                                 "q[0]:·■──■─────·",
                                                 "·······┌─┴─┐····",
                                                 "q[1]:·■┤·X·├───·",
                                                 "·······└─┬─┘····",
                                                 "c:·1/·■══╧═════·",
                                                 "·········c·==·1·",
                                             }));
}

TEST(CircuitDrawing, ConditionedMeasurementOnTheLastQuantumWire) {
  auto circuit = Qubits(1, 2);
  Instruction& measure = Add(*circuit, GateMeasure, {0});
  measure.clbits = {1};
  OnClbit(measure, 0, 1);
  // The measure writes bit 1 while the condition is on bit 0: the row under the classical wire
  // holds the condition text, and the bit index 1 sits beside the box's lower edge.
  EXPECT_EQ(CircuitDrawingText(*circuit), Picture({
                                              "·······┌───┐·······",
                                              "q[0]:·■┤·M·├──────·",
                                              "·······└─╥─┘1······",
                                              "c:·2/·■══╩════════·",
                                              "·········c[0]·==·1·",
                                          }));
}

TEST(CircuitDrawing, SwapAndControlledSwap) {
  auto circuit = Qubits(3);
  Add(*circuit, GateSwap, {0, 2});
  Add(*circuit, GateCswap, {2, 0, 1});
  // Swap draws ╳ on both wires; in cswap {2, 0, 1} the first qubit is the control dot and the
  // other two swap.
  EXPECT_EQ(CircuitDrawingText(*circuit), Picture({
                                              "··············",
                                              "q[0]:·■─╳──╳─·",
                                              "········│··│··",
                                              "q[1]:·■─│──╳─·",
                                              "········│··│··",
                                              "q[2]:·■─╳──■─·",
                                              "··············",
                                          }));
}

TEST(CircuitDrawing, CcxAndCcz) {
  auto circuit = Qubits(3);
  Add(*circuit, GateCcx, {0, 2, 1});
  Add(*circuit, GateCcz, {2, 0, 1});
  // ccx {0, 2, 1} has controls 0 and 2 and target 1; ccz {2, 0, 1} draws all three as dots joined
  // by one connector.
  EXPECT_EQ(CircuitDrawingText(*circuit), Picture({
                                              "················",
                                              "q[0]:·■──■───■─·",
                                              "·······┌─┴─┐·│··",
                                              "q[1]:·■┤·X·├─■─·",
                                              "·······└─┬─┘·│··",
                                              "q[2]:·■──■───■─·",
                                              "················",
                                          }));
}

TEST(CircuitDrawing, ConditionedCcxKeepsItsConnector) {
  // Both controls above the target: the connector crosses wire 2 and stays
  // there although the condition text widens the cell.
  auto circuit = MakeCircuit({{{"q", 4}}, {{"c", 1}}, {}});
  OnRegister(Add(*circuit, GateCcx, {0, 1, 3}), "c", 1, 1);
  // The connector from the controls passes q[2] into the box, and the condition's connector leaves
  // the box downward at the same column though c == 1 makes the cell wider.
  EXPECT_EQ(CircuitDrawingText(*circuit), Picture({
                                              "················",
                                              "q[0]:·■──■─────·",
                                              "·········│······",
                                              "q[1]:·■──■─────·",
                                              "·········│······",
                                              "q[2]:·■──│─────·",
                                              "·······┌─┴─┐····",
                                              "q[3]:·■┤·X·├───·",
                                              "·······└─┬─┘····",
                                              "c:·1/·■══╧═════·",
                                              "·········c·==·1·",
                                          }));
}

TEST(CircuitDrawing, MultiControlledBlocks) {
  auto circuit = Qubits(4);
  AddLibraryBlock(*circuit, "mcx", {3, 0, 1});
  // mcx {3, 0, 1}: the last qubit, 1, is the X target; controls 3 and 0 sit on both sides of it.
  EXPECT_EQ(CircuitDrawingText(*circuit), Picture({
                                              "·············",
                                              "q[0]:·■──■──·",
                                              "·······┌─┴─┐·",
                                              "q[1]:·■┤·X·├·",
                                              "·······└─┬─┘·",
                                              "q[2]:·■──│──·",
                                              "·········│···",
                                              "q[3]:·■──■──·",
                                              "·············",
                                          }));

  // Controls only below the target; an unbound angle shows its name.
  auto named = Qubits(3);
  // mcrx {2, 0}: target q[0], control q[2] below it; param_names puts theta in the box in place of
  // a number.
  AddLibraryBlock(*named, "mcrx", {2, 0}).param_names = {"theta"};
  EXPECT_EQ(CircuitDrawingText(*named), Picture({
                                            "·······┌───────────┐·",
                                            "q[0]:·■┤·RX(theta)·├·",
                                            "·······└─────┬─────┘·",
                                            "q[1]:·■──────│──────·",
                                            "·············│·······",
                                            "q[2]:·■──────■──────·",
                                            "·····················",
                                        }));
}

TEST(CircuitDrawing, GenericBlockWithControlsAboveAndBelow) {
  auto circuit = Qubits(6);
  // Two controls, 0 and 5, above and below a two-wire box on q[2] and q[3], each box wire numbered
  // from 0.
  AddBlock(*circuit, "blk", {0, 5, 2, 3}, 2);
  EXPECT_EQ(CircuitDrawingText(*circuit), Picture({
                                              "·················",
                                              "q[0]:·■────■────·",
                                              "···········│·····",
                                              "q[1]:·■────│────·",
                                              "·······┌───┴───┐·",
                                              "q[2]:·■┤0······├·",
                                              "·······│··blk··│·",
                                              "q[3]:·■┤1······├·",
                                              "·······└───┬───┘·",
                                              "q[4]:·■────│────·",
                                              "···········│·····",
                                              "q[5]:·■────■────·",
                                              "·················",
                                          }));
}

TEST(CircuitDrawing, SpanningBoxRzzAndDelay) {
  auto rxx = Qubits(2);
  // rxx spans both wires in one box that shows its angle in the middle row.
  Add(*rxx, GateRxx, {0, 1}, {kPi / 2});
  EXPECT_EQ(CircuitDrawingText(*rxx), Picture({
                                          "·······┌─────────────┐·",
                                          "q[0]:·■┤0············├·",
                                          "·······│··RXX(pi/2)··│·",
                                          "q[1]:·■┤1············├·",
                                          "·······└─────────────┘·",
                                      }));

  auto rzz = Qubits(3);
  Add(*rzz, GateRzz, {2, 0});
  // Without an angle, rzz is two dots joined by a connector with ZZ beside it, taking only 5
  // cells.
  EXPECT_EQ(CircuitDrawingText(*rzz), Picture({
                                          "·············",
                                          "q[0]:·■─■───·",
                                          "········│····",
                                          "q[1]:·■─│───·",
                                          "········│ZZ··",
                                          "q[2]:·■─■───·",
                                          "·············",
                                      }));

  auto delay = Qubits(1);
  // A delay box shows its duration as delay[100] ns.
  Add(*delay, GateDelay, {0}, {100.0});
  EXPECT_EQ(CircuitDrawingText(*delay), Picture({
                                            "·······┌────────────────┐·",
                                            "q[0]:·■┤·delay[100]·ns··├·",
                                            "·······└────────────────┘·",
                                        }));
}

TEST(CircuitDrawing, BarriersShareAColumnAfterClosingTheGateColumn) {
  auto circuit = Qubits(3);
  Add(*circuit, GateH, {2});
  Add(*circuit, GateBarrier, {0});
  Add(*circuit, GateBarrier, {1});
  // The barriers on q[0] and q[1] share one column, which comes after h's column, with ╎ running
  // through the blank rows.
  EXPECT_EQ(CircuitDrawingText(*circuit), Picture({
                                              "·············╎··",
                                              "q[0]:·■──────╎─·",
                                              "·············╎··",
                                              "q[1]:·■──────╎─·",
                                              "·······┌───┐·╎··",
                                              "q[2]:·■┤·H·├───·",
                                              "·······└───┘····",
                                          }));

  // Hidden barriers take no column.
  const CircuitDrawing hidden(*circuit, true, false, 80);
  EXPECT_EQ(hidden.endColumn, 12u);
}

TEST(CircuitDrawing, FoldsLongCircuits) {
  auto circuit = Qubits(2);
  for (int i = 0; i < 20; ++i) Add(*circuit, GateH, {0});
  // Fold width 40 fits five 5-cell h boxes to a segment, so 20 gates need four segments; the first
  // ends at 32, after 7 cells and 25 of boxes, and each later one 34 cells further on.
  const CircuitDrawing drawing(*circuit, true, true, 40);
  EXPECT_EQ(drawing.foldColumns, (std::vector<uint64_t>{32, 66, 100, 134}));

  std::string boxes[3];
  for (int i = 0; i < 5; ++i) {
    boxes[0] += "┌───┐";
    boxes[1] += "┤·H·├";
    boxes[2] += "└───┘";
  }
  std::string wire;
  for (int i = 0; i < 25; ++i) wire += "─";
  // Each segment but the last ends with » and each but the first starts with «; the last ends with
  // a blank instead.
  const std::string first = Picture({"·······" + boxes[0] + "»", "q[0]:·■" + boxes[1] + "»",
                                     "·······" + boxes[2] + "»", "q[1]:·■" + wire + "»", Blanks(32) + "»"});
  const std::string middle = Picture({"«·······" + boxes[0] + "»", "«q[0]:·■" + boxes[1] + "»",
                                      "«·······" + boxes[2] + "»", "«q[1]:·■" + wire + "»", "«" + Blanks(32) + "»"});
  const std::string last = Picture({"«·······" + boxes[0] + "·", "«q[0]:·■" + boxes[1] + "·",
                                    "«·······" + boxes[2] + "·", "«q[1]:·■" + wire + "·", "«" + Blanks(33)});
  std::string text;
  // OutputLines gives each line as code points, which are encoded back to UTF-8 here.
  for (const CellText& line : drawing.OutputLines()) text += EncodeUtf8(line) + "\n";
  EXPECT_EQ(text, first + middle + middle + last);
}

TEST(CircuitDrawing, SmallFoldWidthsMeanNoFolding) {
  auto circuit = Qubits(2);
  for (int i = 0; i < 40; ++i) Add(*circuit, GateH, {0});
  // Fold widths of 10 and under, zero and negative ones included, do not fold: one fold column at
  // 7 + 40 * 5 = 207 and the 5 lines of two wires.
  for (int32_t fold : {10, 9, 1, 0, -1, -80}) {
    const CircuitDrawing drawing(*circuit, true, true, fold);
    EXPECT_EQ(drawing.foldColumns, (std::vector<uint64_t>{7 + 40 * 5})) << fold;
    EXPECT_EQ(drawing.OutputLines().size(), 5u) << fold;
  }
  // Eleven is the smallest width here that folds.
  const CircuitDrawing folded(*circuit, true, true, 11);
  EXPECT_GT(folded.foldColumns.size(), 1u);
}

TEST(CircuitDrawing, NarrowFoldsUnderLongLabelsFoldAtEveryColumn) {
  // The labels (23 cells) are wider than a fold of 31 allows: every column
  // starts a segment of its own, the first one included.
  auto circuit = MakeCircuit({{{"long_register_name", 2}}, {}, {}});
  for (int i = 0; i < 4; ++i) Add(*circuit, GateH, {0});
  const uint64_t label = 23;
  const CircuitDrawing drawing(*circuit, true, true, 31);
  std::vector<uint64_t> folds;
  // The first fold is at 24, the labels plus 1, and each next one 23 + 3 + 5 = 31 cells on: 24,
  // 55, 86, 117, then 148 for the end.
  for (uint64_t x = label + 1, i = 0; i < 4; ++i, x += label + 3 + 5) folds.push_back(x);
  folds.push_back(folds.back() + label + 3 + 5);
  EXPECT_EQ(drawing.foldColumns, folds);
  const std::vector<CellText> lines = drawing.OutputLines();
  ASSERT_EQ(lines.size(), 5u * 5);
  EXPECT_EQ(EncodeUtf8(lines[5 + 1]), "«long_register_name[0]: ■┤ H ├»");
}

// Width of a lone instruction: the end column less the first gate column.
uint64_t CellWidth(QuantumCircuit& circuit, bool plot_barriers = true) {
  // Fold width 80 keeps a lone instruction on one segment.
  const CircuitDrawing drawing(circuit, true, plot_barriers, 80);
  // The first gate column is one past the label width.
  return drawing.endColumn - (drawing.labelWidth + 1);
}

TEST(CircuitDrawing, CellWidthsByKind) {
  struct Case {
    const char* what;
    Gates opcode;
    std::vector<int64_t> qubits;
    std::vector<double> params;
    uint64_t width;
    // The condition text c[0] == 1 is nine cells wide.
    bool conditioned = false;  // on c[0] == 1, nine cells
  } cases[] = {
      {"h", GateH, {0}, {}, 5},
      {"Sx has no odd padding of its own", GateSx, {0}, {}, 6},
      {"Sx as a controlled target", GateCsx, {0, 1}, {}, 7},
      {"RX(pi/2): 8 cells", GateRx, {0}, {kPi / 2}, 12},
      {"P(pi/4): 7 cells gain a blank", GateP, {0}, {kPi / 4}, 12},
      {"three angles", GateU, {0}, {kPi, 0.0, kPi / 2}, 4 + 36},
      {"conditioned h", GateH, {0}, {}, 2 + 9, true},
      {"conditioned cx: box half plus text", GateCx, {0, 1}, {}, 2 + 9, true},
      {"swap", GateSwap, {0, 1}, {}, 3},
      {"conditioned swap", GateSwap, {0, 1}, {}, 11, true},
      {"rzz", GateRzz, {0, 1}, {}, 5},
      {"rzz with angle", GateRzz, {0, 1}, {kPi / 2}, 11},
      {"Dcx box", GateDcx, {0, 1}, {}, 9},
      {"Iswap box", GateIswap, {0, 1}, {}, 11},
      {"conditioned ccz", GateCcz, {0, 1, 2}, {}, 11, true},
      {"delay", GateDelay, {0}, {}, 9},
      {"reset", GateReset, {0}, {}, 7},
      {"barrier", GateBarrier, {0}, {}, 3},
  };
  for (const Case& c : cases) {
    auto circuit = Qubits(3, 1);
    // Each case uses three qubits and one clbit, whatever the instruction uses.
    Instruction& instruction = Add(*circuit, c.opcode, c.qubits, c.params);
    if (c.conditioned) OnClbit(instruction, 0, 1);
    EXPECT_EQ(CellWidth(*circuit), c.width) << c.what;
  }

  auto measured = Qubits(1, 13);
  Add(*measured, GateMeasure, {0}).clbits = {12};
  // A two-digit clbit index leaves the measure box at 5 cells.
  EXPECT_EQ(CellWidth(*measured), 5u) << "measure into bit 12";
  auto hidden = Qubits(1);
  Add(*hidden, GateBarrier, {0});
  // A hidden barrier adds no width at all.
  EXPECT_EQ(CellWidth(*hidden, false), 0u) << "hidden barrier";
}

TEST(CircuitDrawing, DelayDurationTexts) {
  struct Case {
    double duration;
    // The duration is truncated toward zero (-7.9 gives -7), values beyond the 64-bit range become
    // its largest value, and NaN and infinity are printed by name.
    const char* label;
  } cases[] = {
      {100.0, "delay[100] ns"},
      {-7.9, "delay[-7] ns"},
      {5e12, "delay[5000000000000] ns"},
      {1e30, "delay[9223372036854775807] ns"},
      {std::nan(""), "delay[nan] ns"},
      {-INFINITY, "delay[-inf] ns"},
  };
  for (const Case& c : cases) {
    auto circuit = Qubits(1);
    Add(*circuit, GateDelay, {0}, {c.duration});
    EXPECT_NE(CircuitDrawingText(*circuit).find(c.label), std::string::npos) << c.label;
  }
  auto named = Qubits(1);
  Add(*named, GateDelayParam, {0}).param_names = {"t"};
  // The parameterised delay shows its parameter name in the brackets.
  EXPECT_NE(CircuitDrawingText(*named).find("delay[t] ns"), std::string::npos);
}

TEST(CircuitDrawing, LibraryBlocksDrawLikeTheirGates) {
  struct Case {
    const char* label;
    Gates opcode;
  } cases[] = {{"ccx", GateCcx}, {"ccz", GateCcz}, {"cswap", GateCswap}};
  for (const Case& c : cases) {
    auto block = Qubits(4);
    AddLibraryBlock(*block, c.label, {3, 0, 2});
    auto gate = Qubits(4);
    Add(*gate, c.opcode, {3, 0, 2});
    // Library ccx, ccz and cswap blocks must draw exactly as the gates with the same qubit list.
    EXPECT_EQ(CircuitDrawingText(*block), CircuitDrawingText(*gate)) << c.label;
  }

  // A conditioned cy block draws no condition.
  auto cy = Qubits(2, 1);
  OnClbit(AddLibraryBlock(*cy, "cy", {0, 1}), 0, 1);
  auto plain = Qubits(2, 1);
  AddLibraryBlock(*plain, "cy", {0, 1});
  // A condition on a cy library block is not drawn, so the picture matches the unconditioned
  // block.
  EXPECT_EQ(CircuitDrawingText(*cy), CircuitDrawingText(*plain));

  auto titled = Qubits(4);
  AddLibraryBlock(*titled, "rc3x", {0, 1, 2, 3});
  AddLibraryBlock(*titled, "c3sqrtx", {0, 1, 2, 3});
  const std::string text = CircuitDrawingText(*titled);
  // These titles are drawn with the first letter upper-cased.
  EXPECT_NE(text.find("Rc3x"), std::string::npos);
  EXPECT_NE(text.find("C3sqrtx"), std::string::npos);
}

TEST(CircuitDrawing, BlockWithoutTargetsIsOneBoxWithoutMarks) {
  auto all_controls = Qubits(3);
  AddBlock(*all_controls, "blk", {0, 2}, 2);
  auto no_controls = Qubits(3);
  AddBlock(*no_controls, "blk", {0, 2}, 0);
  // A block whose controls take every qubit draws like one with no controls: one box, no dots.
  EXPECT_EQ(CircuitDrawingText(*all_controls), CircuitDrawingText(*no_controls));
}

TEST(CircuitDrawing, PauliBlockLabelsItsWires) {
  auto circuit = Qubits(3);
  // Letters go to the listed wires in order: qubit 2 gets X and qubit 0 gets Z.
  AddBlock(*circuit, "pauli", {2, 0}).pauli_letters = {"X", "Z"};
  EXPECT_EQ(CircuitDrawingText(*circuit), Picture({
                                              "·······┌─────────┐·",
                                              "q[0]:·■┤Z········├·",
                                              "·······│·········│·",
                                              "q[1]:·■┤··pauli··├·",
                                              "·······│·········│·",
                                              "q[2]:·■┤X········├·",
                                              "·······└─────────┘·",
                                          }));
}

TEST(CircuitDrawing, InstructionsWithoutQubitsTakeNoColumn) {
  auto with_empty = Qubits(2);
  Add(*with_empty, GateH, {0});
  AddBlock(*with_empty, "gms", {});
  Add(*with_empty, GateH, {1});
  auto without = Qubits(2);
  Add(*without, GateH, {0});
  Add(*without, GateH, {1});
  // An instruction with no qubits takes no column, so both h gates share one in either circuit.
  EXPECT_EQ(CircuitDrawingText(*with_empty), CircuitDrawingText(*without));
}

// Returns the message of a RunTimeError, an out_of_range message behind a prefix, or (drawn) when
// drawing succeeds.
std::string FailureText(QuantumCircuit& circuit) {
  try {
    CircuitDrawingText(circuit);
  } catch (const RunTimeError& error) {
    return error.what();
  } catch (const std::out_of_range& error) {
    return std::string("out_of_range: ") + error.what();
  }
  return "(drawn)";
}

TEST(CircuitDrawing, RefusesWhatItCannotDraw) {
  for (int32_t opcode : {0, 52, 79, 83, 86, 90, 91}) {
    auto circuit = Qubits(1);
    Add(*circuit, static_cast<Gates>(opcode), {0});
    // Each of these raw opcode values is refused with the same message.
    EXPECT_EQ(FailureText(*circuit), "Unexpected gate provided.") << opcode;
  }

  auto outside = Qubits(2);
  // Qubit 7 lies outside the two-qubit circuit.
  Add(*outside, GateCx, {0, 7});
  EXPECT_EQ(FailureText(*outside), "Invalid Qubit Index: 7");

  auto short_list = Qubits(2);
  Add(*short_list, GateCx, {0});
  EXPECT_EQ(FailureText(*short_list), "Instruction has fewer qubits than its drawing needs.");

  auto no_register = Qubits(1);
  // The condition names clbit 3 in a circuit without classical bits.
  OnClbit(Add(*no_register, GateH, {0}), 3, 1);
  EXPECT_EQ(FailureText(*no_register), "Invalid Classical Bit Index: 3");

  auto no_clbit = Qubits(1);
  Add(*no_clbit, GateMeasure, {0});
  // A measure with no clbits reports index -1.
  EXPECT_EQ(FailureText(*no_clbit), "Invalid Classical Bit Index: -1");

  auto too_many_controls = Qubits(2);
  // Three controls on a two-qubit block, and an mcx with one qubit, are expected to end in an
  // out_of_range exception.
  AddBlock(*too_many_controls, "blk", {0, 1}, 3);
  EXPECT_EQ(FailureText(*too_many_controls).rfind("out_of_range", 0), 0u);

  auto lone_mcx = Qubits(2);
  AddLibraryBlock(*lone_mcx, "mcx", {1});
  EXPECT_EQ(FailureText(*lone_mcx).rfind("out_of_range", 0), 0u);
}

TEST(DrawingText, DecodesUtf8StrictlyIntoCodePoints) {
  // Each invalid byte of an overlong form, a surrogate or a value above U+10FFFF becomes its own
  // U+FFFD; a sequence cut short becomes one U+FFFD, and the byte that cut it is decoded on its
  // own.
  struct Case {
    const char* bytes;
    std::u32string cells;
  } cases[] = {
      {"RX", U"RX"},
      {"\xcf\x88", U"\u03C8"},
      {"\xe2\x94\x80", U"\u2500"},
      {"\xf0\x9f\x98\x80", U"\U0001F600"},
      {"\xc0\xaf", U"\uFFFD\uFFFD"},          // overlong
      {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate
      {"\xf4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"a\xe2\x94", U"a\uFFFD"},             // truncated
      {"\xe2\x94x", U"\uFFFDx"},
      {"\x80", U"\uFFFD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeUtf8(c.bytes), c.cells) << c.bytes;
    // Only strings that decoded without replacement are expected to encode back to the same bytes.
    if (c.cells.find(U'\uFFFD') == std::u32string::npos) {
      EXPECT_EQ(EncodeUtf8(c.cells), c.bytes);
    }
  }
  // A code point above U+10FFFF encodes as the three-byte UTF-8 form of U+FFFD.
  EXPECT_EQ(EncodeUtf8(std::u32string(1, char32_t{0x110000})), "\xef\xbf\xbd");
}

TEST(CircuitDrawing, CompositeTitlesCountCodePoints) {
  // "Ü" is one cell: an odd title gains a blank, exactly as "U" would.
  auto unicode = Qubits(1);
  AddBlock(*unicode, "\xc3\x9c", {0});
  auto ascii = Qubits(1);
  AddBlock(*ascii, "U", {0});
  std::string expected = CircuitDrawingText(*ascii);
  // The title is counted in code points, so the two-byte Ü gets the same padding as U, and
  // swapping the one letter gives the expected picture.
  expected.replace(expected.find("U "), 1, "\xc3\x9c");
  EXPECT_EQ(CircuitDrawingText(*unicode), expected);
}

}  // namespace drawing_test
}  // namespace zentrix
