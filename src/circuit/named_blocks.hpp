#pragma once
// Composite blocks known by name (mcrx, ccx, ...): how each is drawn and how it
// takes more controls. The gate table holds the kinds; this holds the blocks the
// gate methods make, so that the drawing and the control transform read one row.
// Only a block the library built is known by its name: a user's block of the
// same name is its body, as the writers treat it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zentrix {

struct Instruction;

// How a block of the name is drawn.
enum class BlockPicture : uint8_t {
  Unset,
  Ccx,
  Ccz,
  ControlledY,
  CSwap,
  ControlledBox,           // every qubit but the last a control, parameter values
  ControlledBoxWithNames,  // the same, with the parameter names when the block has no values
};

// What a block of the name becomes under added controls; its qubits are the new
// controls, then the block's own.
enum class BlockControl : uint8_t {
  Unset,
  Refused,  // no controlled form by name
  Ccx,      // one control: the triply controlled x; more: multi-controlled x
  C3x,      // one control: the four-times controlled x; more: multi-controlled x
  Mcx,      // multi-controlled x over all but the last qubit
  Mcphase,  // the same syntheses of the block's angle (or parameter)
  Mcrx,
  Mcry,
  Mcrz,
};

constexpr size_t kAnyBlockWidth = static_cast<size_t>(-1);

struct NamedBlock {
  std::string_view name;  // the QASM name, lower case
  BlockPicture picture;
  std::u32string_view title;  // the box's text
  BlockControl control;
  size_t min_qubits;  // the shape a controllable block must have
  size_t max_qubits;
  bool needs_angle;
};

// Every row.
std::span<const NamedBlock> NamedBlocks();
// The row whose name is the block's QASM name, or nullptr.
const NamedBlock* FindNamedBlock(const std::string& qasm_name);
// The row of a block the library built as the gate its label names (library_block);
// nullptr for any other block, whatever its label.
const NamedBlock* LibraryBlockRow(const Instruction& block);

}  // namespace zentrix
