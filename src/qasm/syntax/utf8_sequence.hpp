// What UTF-8 allows, a byte at a time: no overlong form, no surrogate,
// nothing past U+10FFFF. The readers refuse a source that breaks it, and text
// that reaches Python must keep it.
#pragma once
#include <cstdint>
#include <string_view>

namespace zentrix::qasm_syntax {

class Utf8Sequence {
 public:
  // False when byte cannot stand here: it breaks the sequence being read, or starts none.
  bool Accept(uint8_t byte) {
    if (remaining_ != 0) {
      if (byte < low_ || byte > high_) return false;
      --remaining_;
      low_ = 0x80;
      high_ = 0xBF;
      return true;
    }
    if (byte < 0x80) return true;
    if (byte < 0xC2 || byte > 0xF4) return false;
    remaining_ = byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
    if (byte == 0xE0) low_ = 0xA0;   // overlong three-byte forms
    if (byte == 0xED) high_ = 0x9F;  // surrogates
    if (byte == 0xF0) low_ = 0x90;   // overlong four-byte forms
    if (byte == 0xF4) high_ = 0x8F;  // past U+10FFFF
    return true;
  }
  // Inside a sequence that still needs bytes.
  bool Open() const { return remaining_ != 0; }

 private:
  int remaining_ = 0;
  uint8_t low_ = 0x80;
  uint8_t high_ = 0xBF;
};

inline bool IsUtf8(std::string_view text) {
  Utf8Sequence sequence;
  for (const char c : text) {
    if (!sequence.Accept(static_cast<uint8_t>(c))) return false;
  }
  return !sequence.Open();
}

}  // namespace zentrix::qasm_syntax
