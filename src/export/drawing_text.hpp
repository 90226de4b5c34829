#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace zentrix {

// A run of drawing cells: one Unicode code point per cell.
using CellText = std::u32string;

// Narrow texts (register names, labels, parameter names, numbers) become cells
// through this one decoder, so every width the drawing counts is a number of
// code points. UTF-8 is decoded strictly: each invalid or truncated sequence,
// overlong form, surrogate or value above U+10FFFF becomes one U+FFFD. ASCII
// passes through unchanged.
CellText DecodeUtf8(std::string_view text);

// Cells as UTF-8. A cell that is no Unicode scalar value is written as U+FFFD.
std::string EncodeUtf8(std::u32string_view cells);

// ASCII text (numbers, fixed words) as cells.
CellText AsciiCells(std::string_view text);

// Decimal digits of a value (1 for 0).
uint64_t DecimalDigitCount(uint64_t value);

}  // namespace zentrix
