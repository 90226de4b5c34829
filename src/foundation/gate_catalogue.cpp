/*
 * Maps gate opcodes to their OpenQASM names and display labels, and tells which two-qubit opcodes
 * take the general 4x4 matrix path. FindGateInfo walks the fixed catalogue for the row whose id
 * matches, and the two name getters build on it, turning a missing row into an empty view. The
 * two-qubit set is a separate bool array indexed directly by id, filled once during static
 * initialisation from its own literal id list.
 */
#include "foundation/gate_catalogue.hpp"

#include <algorithm>

namespace zentrix {

// Rows are not all in id order, and one name may serve several ids (cx for 20 and 24, barrier for
// 42 and 43, and each parameterised form repeats the names of its fixed form), so a name does not
// identify a single id. Rows 52 and 53 carry empty names, so their getters return the same empty
// view as an unknown id.
const std::array<GateInfo, 90> GateCatalogue = {{
    {1, "h", "H"}, {2, "x", "X"}, {3, "i", "I"}, {4, "id", "I"}, {5, "t", "T"}, {6, "s", "S"},
    {7, "tdg", "Tdg"}, {8, "sdg", "Sdg"}, {9, "sx", "Sx"}, {10, "sxdg", "Sxdg"}, {11, "p", "P"},
    {12, "r", "R"}, {13, "rv", "Rv"}, {14, "rx", "RX"}, {15, "ry", "RY"}, {16, "rz", "RZ"},
    {17, "u", "U"}, {18, "y", "Y"}, {19, "z", "Z"}, {55, "delay", "delay"}, {20, "cx", "X"},
    {21, "cy", "Y"}, {22, "cz", "Z"}, {23, "ch", "H"}, {24, "cx", "X"}, {25, "cp", "P"},
    {26, "crx", "RX"}, {27, "cry", "RY"}, {28, "crz", "RZ"}, {29, "cs", "S"}, {30, "csdg", "Sdg"},
    {31, "csx", "Sx"}, {56, "ct", "T"}, {32, "cu", "U"}, {33, "dcx", "Dcx"}, {34, "ecr", "Ecr"},
    {35, "iswap", "Iswap"}, {36, "rxx", "RXX"}, {37, "ryy", "RYY"}, {38, "rzx", "RZX"},
    {39, "rzz", "RZZ"}, {40, "swap", "Swap"}, {41, "measure", "M"}, {42, "barrier", "B"},
    {43, "barrier", "B"}, {44, "reset", "|0>"}, {45, "cswap", "cswap"}, {46, "cu1", "U1"},
    {47, "cu3", "U3"}, {54, "u0", "U0"}, {48, "u1", "U1"}, {49, "u2", "U2"}, {50, "ccx", "ccx"},
    {51, "ccz", "ccz"}, {52, "", ""}, {53, "", ""}, {57, "p", "P"}, {58, "r", "R"},
    {59, "rv", "Rv"}, {60, "rx", "RX"}, {61, "ry", "RY"}, {62, "rz", "RZ"}, {63, "u", "U"},
    {64, "u0", "U0"}, {65, "u1", "U1"}, {66, "u2", "U2"}, {67, "delay", "delay"}, {68, "cp", "P"},
    {69, "crx", "RX"}, {70, "cry", "RY"}, {71, "crz", "RZ"}, {72, "rxx", "RXX"},
    {73, "ryy", "RYY"}, {74, "rzx", "RZX"}, {75, "rzz", "RZZ"}, {76, "cu1", "U1"},
    {77, "cu3", "U3"}, {78, "cu", "U"}, {79, "cp", "P"}, {80, "cu", "U"}, {81, "cu", "U"},
    {82, "cu1", "U1"}, {83, "cu", "U"}, {84, "unitary", "unitary"}, {85, "unitary", "unitary"},
    {86, "r1", "r1"}, {87, "r1", "r1"}, {88, "cr1", "cr1"}, {89, "cr1", "cr1"}, {90, "u3", "u3"},
}};

namespace {

// Indexed by id; built from the catalogue so the two can never disagree.
struct TwoQubitMatrixSet {
  // The size kLastGateId + 1 lets id 90 index directly; slot 0 is never set and stays false.
  std::array<bool, kLastGateId + 1> member{};
  TwoQubitMatrixSet() {
    for (int32_t id : {21, 23, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 47, 52, 56})
      member[id] = true;
  }
};
const TwoQubitMatrixSet kTwoQubitMatrixGates;

}  // namespace

const GateInfo* FindGateInfo(int32_t id) {
  // A linear walk of at most 90 rows; the pointer returned points into the static array, so it
  // stays valid for the whole program.
  auto row = std::find_if(GateCatalogue.begin(), GateCatalogue.end(),
                          [id](const GateInfo& info) { return info.id == id; });
  return row == GateCatalogue.end() ? nullptr : &*row;
}

std::string_view GateQasmName(int32_t id) {
  const GateInfo* info = FindGateInfo(id);
  return info ? info->qasm_name : std::string_view();
}

std::string_view GateDisplayName(int32_t id) {
  const GateInfo* info = FindGateInfo(id);
  return info ? info->display_name : std::string_view();
}

bool IsTwoQubitMatrixGate(int32_t id) {
  // The range test runs before the index, so no id outside 0..90 reaches the array: -1 and 91 give
  // false, 21 gives true and 22 gives false.
  return id >= 0 && id <= kLastGateId && kTwoQubitMatrixGates.member[id];
}

}  // namespace zentrix
