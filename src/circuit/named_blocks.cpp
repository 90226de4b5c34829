/*
 * Holds the fixed table of library-built composite blocks known by name and finds rows in it.
 * Lookups scan the rows in order and return a pointer into the static table, which lives as long
 * as the program; LibraryBlockRow requires the block's library_block flag before searching by its
 * QASM name.
 */
#include "circuit/named_blocks.hpp"

#include <algorithm>
#include <iterator>

#include "circuit/instruction.hpp"
#include "circuit/instruction_names.hpp"

namespace zentrix {

namespace {

using P = BlockPicture;
using C = BlockControl;
constexpr size_t kAny = kAnyBlockWidth;

// Columns: name, picture, title, controlled form, qubits (least, most), needs an angle.
constexpr NamedBlock kNamedBlocks[] = {
    {"ccx", P::Ccx, U"", C::Ccx, 3, 3, false},
    {"ccz", P::Ccz, U"", C::Refused, 0, 0, false},
    {"cy", P::ControlledY, U"Y", C::Refused, 0, 0, false},
    {"cswap", P::CSwap, U"", C::Refused, 0, 0, false},
    {"c3sqrtx", P::ControlledBox, U"C3sqrtx", C::Refused, 0, 0, false},
    {"mcphase", P::ControlledBoxWithNames, U"P", C::Mcphase, 2, kAny, true},
    {"mcrx", P::ControlledBoxWithNames, U"RX", C::Mcrx, 2, kAny, true},
    {"mcry", P::ControlledBoxWithNames, U"RY", C::Mcry, 2, kAny, true},
    {"mcrz", P::ControlledBoxWithNames, U"RZ", C::Mcrz, 2, kAny, true},
    {"mcx", P::ControlledBox, U"X", C::Mcx, 2, kAny, false},
    {"c3x", P::ControlledBox, U"X", C::C3x, 4, 4, false},
    {"c4x", P::ControlledBox, U"X", C::Mcx, 5, 5, false},
    {"rc3x", P::ControlledBox, U"Rc3x", C::Refused, 0, 0, false},
};

// Linear search over the thirteen rows; the first row the predicate accepts wins.
template <class Same>
const NamedBlock* Find(Same same) {
  const auto* row = std::find_if(std::begin(kNamedBlocks), std::end(kNamedBlocks), same);
  return row == std::end(kNamedBlocks) ? nullptr : row;
}

}  // namespace

std::span<const NamedBlock> NamedBlocks() { return kNamedBlocks; }

const NamedBlock* FindNamedBlock(const std::string& qasm_name) {
  return Find([&](const NamedBlock& row) { return row.name == qasm_name; });
}

const NamedBlock* LibraryBlockRow(const Instruction& block) {
  return block.library_block ? FindNamedBlock(GetInstructionQasmName(block)) : nullptr;
}

}  // namespace zentrix
