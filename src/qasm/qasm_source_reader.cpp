#include "qasm/qasm_source_reader.hpp"

namespace zentrix {

void QASMSourceReader::SetText(const std::string& text) {
  readsFile = false;
  textStream = std::stringstream(text, std::ios::in | std::ios::out);
  textState = QASMReadState{};
}

int QASMSourceReader::NextChar() {
  QASMReadState& state = State();
  if (!state.pushBack.empty()) {
    const char c = state.pushBack.front();
    state.pushBack.pop_front();
    return static_cast<unsigned char>(c);
  }
  const int c = Stream().get();
  return c == std::char_traits<char>::eof() ? kQASMEndOfInput : (c & 0xFF);
}

}  // namespace zentrix
