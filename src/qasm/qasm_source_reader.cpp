/*
 * Sets up in-memory sources, reads back one line of the active stream for messages, and prints
 * warnings against the file's line.
 */
#include "qasm/qasm_source_reader.hpp"

#include "foundation/output_sink.hpp"
#include "foundation/qasm_messages.hpp"

namespace zentrix {

void QASMSourceReader::SetText(const std::string& text) {
  readsFile = false;
  textStream = std::stringstream(text, std::ios::in | std::ios::out);
  textState = QASMReadState{};
}

std::string QASMSourceReader::LineText(uint64_t lineIndex, size_t maxLength) {
  std::istream& stream = Stream();
  // A stream left at end of input ignores seekg until its flags are cleared.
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
