#include "qasm/qasm_source_reader.hpp"

#include "foundation/output_sink.hpp"
#include "foundation/qasm_messages.hpp"

namespace zentrix {

namespace {

// Checks one byte against the UTF-8 sequence in progress (the decoder's table:
// no overlong forms, no surrogates, nothing above U+10FFFF).
bool AcceptUtf8Byte(QASMReadState& state, uint8_t byte) {
  if (state.utf8_remaining != 0) {
    if (byte < state.utf8_low || byte > state.utf8_high) return false;
    --state.utf8_remaining;
    ++state.utf8_read;
    state.utf8_low = 0x80;
    state.utf8_high = 0xBF;
    return true;
  }
  if (byte < 0x80) return true;
  if (byte < 0xC2 || byte > 0xF4) return false;
  state.utf8_remaining = byte < 0xE0 ? 1 : byte < 0xF0 ? 2 : 3;
  state.utf8_read = 1;
  if (byte == 0xE0) state.utf8_low = 0xA0;
  if (byte == 0xED) state.utf8_high = 0x9F;
  if (byte == 0xF0) state.utf8_low = 0x90;
  if (byte == 0xF4) state.utf8_high = 0x8F;
  return true;
}

}  // namespace

void QASMSourceReader::SetText(const std::string& text) {
  readsFile = false;
  textStream = std::stringstream(text, std::ios::in | std::ios::out);
  textState = QASMReadState{};
  invalid_utf8 = false;
}

int QASMSourceReader::NextChar() {
  QASMReadState& state = State();
  if (!state.pushBack.empty()) {
    const char c = state.pushBack.front();
    state.pushBack.pop_front();
    return static_cast<unsigned char>(c);
  }
  const int c = Stream().get();
  const bool inSequence = state.utf8_remaining != 0;
  const auto broken = [&] {
    invalid_utf8 = true;
    invalid_utf8_read = inSequence ? state.utf8_read : 0;
    return kQASMEndOfInput;
  };
  if (c == std::char_traits<char>::eof()) return inSequence ? broken() : kQASMEndOfInput;
  const auto byte = static_cast<uint8_t>(c);
  // A byte 255 reads as an end of input of its own, as it always has.
  if (byte == kQASMEndOfInput && !inSequence) return kQASMEndOfInput;
  if (!AcceptUtf8Byte(state, byte)) return broken();
  return byte;
}

std::string QASMSourceReader::LineText(uint64_t lineIndex, size_t maxLength) {
  std::istream& stream = Stream();
  stream.clear();
  stream.seekg(0);
  std::string text;
  uint64_t line = 0;
  for (int c = stream.get(); c != std::char_traits<char>::eof(); c = stream.get()) {
    if (c == '\n' || c == '\r') {
      const int d = stream.peek();
      if ((c == '\n' && d == '\r') || (c == '\r' && d == '\n')) stream.get();
      if (line == lineIndex) break;
      ++line;
    } else if (line == lineIndex && text.size() < maxLength) {
      text.push_back(static_cast<char>(c));
    }
  }
  stream.clear();
  return text;
}

void QASMSourceReader::ReportWarning(int32_t code) const {
  PrintToUser(QASMWarningText(code, fileState.line + 1, fileName));
}

}  // namespace zentrix
