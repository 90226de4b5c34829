#include "qasm/qasm_common.hpp"

#include <algorithm>

#include "foundation/exceptions.hpp"
#include "foundation/output_sink.hpp"

namespace zentrix {

void QASMCommon::StartSource(std::unique_ptr<QASMSourceReader> reader) {
  includeStack.clear();
  sourceReader = std::move(reader);
  currentLineText.clear();
  lineEnded = false;
}

void QASMCommon::PushIncludeReader(std::unique_ptr<QASMSourceReader> reader) {
  includeStack.push_back(std::move(sourceReader));
  sourceReader = std::move(reader);
}

int QASMCommon::GetChar() {
  if (!sourceReader || sourceLineTooLong) return kQASMEndOfInput;
  for (;;) {
    QASMReadState& state = sourceReader->State();
    const int c = sourceReader->NextChar();
    if (c == '\n' || c == '\r') {
      // CR LF, LF CR, a lone CR and a lone LF are each one line end.
      const int d = sourceReader->NextChar();
      const bool pair = (c == '\n' && d == '\r') || (c == '\r' && d == '\n');
      if (!pair) state.pushBack.push_front(static_cast<char>(d));
      state.lastChar = '\n';
      if (lineEnded) currentLineText.clear();
      state.line += 1;
      state.column = 1;
      lineEnded = true;
      return '\n';
    }
    state.lastChar = static_cast<char>(c);
    if (lineEnded) {
      lineEnded = false;
      currentLineText.clear();
    }
    if (c != kQASMEndOfInput) {
      if (currentLineText.size() >= kMaxSourceLineLength) {
        // A source without line ends (a device, a damaged file) must not fill memory;
        // the report shows no line of this size.
        sourceLineTooLong = true;
        currentLineText.clear();
        return kQASMEndOfInput;
      }
      currentLineText.push_back(static_cast<char>(c));
      state.column += 1;
      return c;
    }
    if (includeStack.empty()) {
      state.column += 1;
      return kQASMEndOfInput;
    }
    // The end of an included source: go on in the source that included it.
    sourceReader = std::move(includeStack.back());
    includeStack.pop_back();
  }
}

void QASMCommon::UngetChar() {
  if (!sourceReader) return;
  QASMReadState& state = sourceReader->State();
  state.pushBack.push_front(state.lastChar);
  if (state.lastChar == '\n') {
    if (state.line > 0) state.line -= 1;
    state.column = 1;
    // Back on the line the line end closed; the line end was never part of its text.
    lineEnded = false;
  } else {
    if (state.column > 0) state.column -= 1;
    if (!currentLineText.empty()) currentLineText.pop_back();
  }
  state.lastChar = '\0';
}

void QASMCommon::UngetString(const std::string& text) {
  if (!sourceReader || text.empty()) return;
  QASMReadState& state = sourceReader->State();
  state.pushBack.insert(state.pushBack.begin(), text.begin(), text.end());
  // Only the characters after the text's last line end were on the current line.
  const size_t last_line_end = text.rfind('\n');
  const size_t on_this_line = last_line_end == std::string::npos ? text.size() : text.size() - last_line_end - 1;
  currentLineText.resize(currentLineText.size() - std::min(currentLineText.size(), on_this_line));
  if (last_line_end != std::string::npos) lineEnded = false;
  const uint64_t line_ends = static_cast<uint64_t>(std::count(text.begin(), text.end(), '\n'));
  if (line_ends > 0) {
    if (state.line >= line_ends) state.line -= line_ends;
    state.column = 0;
  } else {
    state.column = state.column >= text.size() ? state.column - text.size() : 0;
  }
}

void QASMCommon::SavePosition(QASMSourcePosition& position) {
  if (!sourceReader) return;
  std::istream& stream = sourceReader->Stream();
  if (!stream) stream.clear();  // a stream read to its end still has a position to save
  position.streamPosition = static_cast<std::streamoff>(stream.tellg());
  position.state = sourceReader->State();
  position.lineText = currentLineText;
  position.lineEnded = lineEnded;
}

void QASMCommon::RestorePosition(const QASMSourcePosition* position) {
  if (position == nullptr || !sourceReader) return;
  std::istream& stream = sourceReader->Stream();
  stream.clear();
  stream.seekg(position->streamPosition);
  sourceReader->State() = position->state;
  // The line read so far is that of the position: a loop on one line must not
  // grow it pass after pass.
  currentLineText = position->lineText;
  lineEnded = position->lineEnded;
}

void QASMCommon::RewindSource() {
  if (!includeStack.empty()) {
    // Continuing in a suspended include after the main source ends would read it
    // twice: the suspended readers are released and the main source is current.
    sourceReader = std::move(includeStack.front());
    includeStack.clear();
  }
  if (!sourceReader) return;
  std::istream& stream = sourceReader->Stream();
  stream.clear();
  stream.seekg(0);
  QASMReadState& state = sourceReader->State();
  state.line = 0;
  state.column = 0;
  state.pushBack.clear();
}

void QASMCommon::CloseIncludeFiles() {
  if (sourceReader && sourceReader->readsFile) sourceReader->fileStream.close();
  while (!includeStack.empty()) {
    if (includeStack.back()) includeStack.back()->fileStream.close();
    includeStack.pop_back();
  }
}

namespace {

bool KeptInReport(unsigned char c) {
  return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n';
}

}  // namespace

void QASMCommon::ReportSourceError(std::string message, bool showLine, uint64_t column) {
  lastErrorText = message + "\n";
  if (!quiet) {
    message += "\n";
    PrintToUser(message);
  }
  if (showLine) {
    std::string line = currentLineText;
    if (!lineEnded) {
      for (int c = GetChar(); c != '\n' && c != kQASMEndOfInput; c = GetChar()) {
        line.push_back(static_cast<char>(c));
      }
    }
    line += "\n";
    if (!quiet) PrintToUser(line);
    line.erase(std::remove_if(line.begin(), line.end(),
                              [](char c) { return !KeptInReport(static_cast<unsigned char>(c)); }),
               line.end());
    const size_t semicolon = line.find(';');
    if (semicolon != std::string::npos) line.erase(semicolon);
    const uint64_t shown_length = line.size();
    if (line.empty() || line.back() != '\n') line += "\n";
    lastErrorText += line;
    message += line;

    // Column 0 counts as beyond the end: the caret then stands at the line's end.
    uint64_t k = column - 1;
    if (k >= errorTokenLength) k -= errorTokenLength;
    if (k == 0) k = 1;
    k = std::min<uint64_t>(k, shown_length);
    const std::string caret = std::string(k > 1 ? k - 1 : 0, ' ') + "^\n";
    lastErrorText += caret;
    if (!quiet) PrintToUser(caret);
    message += caret;
  }
  CloseIncludeFiles();
  if (!quiet) message = "Error importing " + GetLanguageName() + " source file.";
  throw RunTimeError(message);
}

}  // namespace zentrix
