#pragma once
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace zentrix {

// Reading state of one stream of a source.
struct QASMReadState {
  uint64_t line = 0;    // line ends read so far (reports print line + 1)
  uint64_t column = 0;  // position on the current line
};

// One source of QASM text: a file, or a program text held in memory. Only the
// stream selected by readsFile (and its state) is read or changed.
struct QASMSourceReader {
  std::ifstream fileStream;  // NOLINT(readability-identifier-naming)
  std::stringstream textStream{std::ios::in | std::ios::out};  // NOLINT(readability-identifier-naming)
  bool readsFile = true;  // NOLINT(readability-identifier-naming)
  std::string fileName;  // NOLINT(readability-identifier-naming)
  QASMReadState fileState;  // NOLINT(readability-identifier-naming)
  QASMReadState textState;  // NOLINT(readability-identifier-naming)

  std::istream& Stream() { return readsFile ? static_cast<std::istream&>(fileStream) : textStream; }
  QASMReadState& State() { return readsFile ? fileState : textState; }
  const QASMReadState& State() const { return readsFile ? fileState : textState; }

  // Makes this a text source reading a copy of text from its start.
  void SetText(const std::string& text);
  // Line lineIndex (0 first, every form of line end counted once) as the source
  // holds it, at most maxLength bytes; moves the stream.
  std::string LineText(uint64_t lineIndex, size_t maxLength);
  // Prints "Warning W<code>: <message> Found in line: <file line + 1> in the
  // file: <file name>.\n"; changes nothing.
  void ReportWarning(int32_t code) const;
};

}  // namespace zentrix
