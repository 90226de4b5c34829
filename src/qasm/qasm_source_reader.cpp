#include "qasm/qasm_source_reader.hpp"

#include <cstdio>

#include "foundation/output_sink.hpp"
#include "foundation/qasm_messages.hpp"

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

void QASMSourceReader::ReportWarning(int32_t code) const {
  char number[16];
  std::snprintf(number, sizeof number, "%02d", static_cast<int>(code));
  PrintToUser("Warning W" + std::string(number) + ": " + std::string(QASMErrorMessage(code)) +
              " Found in line: " + std::to_string(fileState.line + 1) + " in the file: " + fileName + ".\n");
}

}  // namespace zentrix
