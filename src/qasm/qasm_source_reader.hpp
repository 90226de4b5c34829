#pragma once
#include <cstdint>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>

namespace zentrix {

// The value a source returns at its end; a byte 0xFF inside a source reads the same.
constexpr int kQASMEndOfInput = 0xFF;

// Reading state of one stream of a source.
struct QASMReadState {
  uint64_t line = 0;    // line ends read so far (reports print line + 1)
  uint64_t column = 0;  // position on the current line; a line end sets it to 1
  char lastChar = ' ';  // last character returned; '\n' for any line end, NUL after an unget  NOLINT(readability-identifier-naming)
  std::deque<char> pushBack;  // characters read again, front first, before the stream  NOLINT(readability-identifier-naming)
  // The UTF-8 sequence being read: continuation bytes still due, and the range
  // the next one must fall in (narrower after some lead bytes).
  uint8_t utf8_remaining = 0;
  uint8_t utf8_read = 0;  // bytes of the sequence read so far
  uint8_t utf8_low = 0x80;
  uint8_t utf8_high = 0xBF;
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
  // The number the reader object gave it when it joined a run; 0 before.
  uint64_t reader_id = 0;

  std::istream& Stream() { return readsFile ? static_cast<std::istream&>(fileStream) : textStream; }
  QASMReadState& State() { return readsFile ? fileState : textState; }
  const QASMReadState& State() const { return readsFile ? fileState : textState; }

  // Makes this a text source reading a copy of text from its start.
  void SetText(const std::string& text);
  // The next raw byte: pushed-back characters first, then the stream; the end
  // of the stream and a byte 255 give kQASMEndOfInput. Any other byte of the
  // stream that breaks UTF-8 (or an end inside a sequence) sets invalidUtf8 and
  // gives kQASMEndOfInput.
  int NextChar();
  // Line lineIndex (0 first, every form of line end counted once) as the source
  // holds it, at most maxLength bytes; moves the stream.
  std::string LineText(uint64_t lineIndex, size_t maxLength);
  bool invalid_utf8 = false;
  uint8_t invalid_utf8_read = 0;  // bytes of the broken sequence read before the one that broke it
  // Prints "Warning W<code>: <message> Found in line: <file line + 1> in the
  // file: <file name>.\n"; changes nothing.
  void ReportWarning(int32_t code) const;
};

// A saved reading position of one reader.
struct QASMSourcePosition {
  std::streamoff streamPosition = 0;  // NOLINT(readability-identifier-naming)
  QASMReadState state;
  // The reader it was saved in; 0 (never saved) stands for whichever reader is current.
  uint64_t reader_id = 0;
  std::string line_text;  // the current line as read up to the position
  bool lineEnded = false;  // NOLINT(readability-identifier-naming)
};

}  // namespace zentrix
