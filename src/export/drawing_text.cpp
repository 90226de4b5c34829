/*
 * Converts UTF-8 bytes to cells of one code point each and back, and counts decimal digits.
 * DecodeUtf8 reads a lead byte and gets its sequence length and allowed second-byte range from
 * ShapeOf. It then folds in payload bits while the following bytes fit. EncodeUtf8 writes each
 * cell through AppendUtf8, which first swaps any value that is no Unicode scalar for U+FFFD.
 */
#include "export/drawing_text.hpp"

namespace zentrix {

namespace {

constexpr char32_t kReplacement = U'\uFFFD';

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of a well-formed sequence led by `lead`, and the allowed range of its
// second byte (which excludes overlong forms, surrogates and values past U+10FFFF).
struct SequenceShape {
  int length;
  unsigned char second_min;
  unsigned char second_max;
};

// Bytes 80 to C1 and F5 to FF get length 0, because they start no sequence.
SequenceShape ShapeOf(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

CellText DecodeUtf8(std::string_view text) {
  CellText cells;
  cells.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      cells.push_back(lead);
      ++i;
      continue;
    }
    const SequenceShape shape = ShapeOf(lead);
    if (shape.length == 0) {
      cells.push_back(kReplacement);
      ++i;
      continue;
    }
    // Consume the longest well-formed prefix; a broken sequence gives one U+FFFD for that prefix.
    char32_t cp = lead & (0xFF >> (shape.length + 1));
    int taken = 1;
    while (taken < shape.length && i + taken < text.size()) {
      const auto byte = static_cast<unsigned char>(text[i + taken]);
      const bool allowed = taken == 1 ? (byte >= shape.second_min && byte <= shape.second_max) : IsContinuation(byte);
      if (!allowed) break;
      cp = (cp << 6) | (byte & 0x3F);
      ++taken;
    }
    cells.push_back(taken == shape.length ? cp : kReplacement);
    // Example: E2 41 stops at 41 and pushes one U+FFFD. It advances only one byte, so 41 is read
    // again as the ASCII 'A'.
    i += taken;
  }
  return cells;
}

std::string EncodeUtf8(std::u32string_view cells) {
  std::string out;
  // This reserves three bytes per cell; four-byte cells grow the string further.
  out.reserve(cells.size() * 3);
  for (char32_t cp : cells) AppendUtf8(out, cp);
  return out;
}

CellText AsciiCells(std::string_view text) { return CellText(text.begin(), text.end()); }

uint64_t DecimalDigitCount(uint64_t value) {
  uint64_t digits = 1;
  // Example: 1000 is divided three times, giving 4 digits.
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

}  // namespace zentrix
