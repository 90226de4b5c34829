#include "qasm/qasm_common.hpp"

#include <algorithm>

#include "foundation/exceptions.hpp"
#include "foundation/output_sink.hpp"

namespace zentrix {

namespace {

void Capture(QASMSourceReader& reader, QASMSourcePosition& position) {
  std::istream& stream = reader.Stream();
  if (!stream) stream.clear();  // a stream read to its end still has a position to save
  position.streamPosition = static_cast<std::streamoff>(stream.tellg());
  position.state = reader.State();
  position.readerId = reader.readerId;
}

void Apply(QASMSourceReader& reader, const QASMSourcePosition& position) {
  std::istream& stream = reader.Stream();
  stream.clear();
  stream.seekg(position.streamPosition);
  reader.State() = position.state;
}

}  // namespace

void QASMCommon::StartSource(std::unique_ptr<QASMSourceReader> reader) {
  includeStack.clear();
  sourceReader = nullptr;
  runReaders.clear();
  if (reader) sourceReader = AddRunReader(std::move(reader), nullptr);
  currentLineText.clear();
  lineEnded = false;
}

void QASMCommon::PushIncludeReader(std::unique_ptr<QASMSourceReader> reader) {
  if (!reader) return;
  QASMSourceReader* includer = sourceReader;
  sourceReader = AddRunReader(std::move(reader), includer);
  if (includer) includeStack.push_back(includer);
}

QASMSourceReader* QASMCommon::AddRunReader(std::unique_ptr<QASMSourceReader> reader, QASMSourceReader* includer) {
  reader->readerId = ++lastReaderId_;
  RunReader& entry = runReaders[reader->readerId];
  if (includer) {
    entry.includer = includer->readerId;
    Capture(*includer, entry.includerResume);
  }
  entry.reader = std::move(reader);
  return entry.reader.get();
}

void QASMCommon::LeaveReader(QASMSourceReader* reader) {
  if (reader == nullptr) return;
  const auto found = runReaders.find(reader->readerId);
  if (found != runReaders.end() && !found->second.named) runReaders.erase(found);
}

void QASMCommon::MakeCurrent(uint64_t id) {
  // Each includer goes back to where its include was opened, as in the text the
  // include stands for; a restore elsewhere may have moved it since.
  std::deque<QASMSourceReader*> chain;
  for (const RunReader* entry = &runReaders.at(id); entry->includer != 0;) {
    const auto found = runReaders.find(entry->includer);
    if (found == runReaders.end()) break;
    Apply(*found->second.reader, entry->includerResume);
    chain.push_front(found->second.reader.get());
    entry = &found->second;
  }
  std::deque<QASMSourceReader*> left = std::move(includeStack);
  left.push_back(sourceReader);
  sourceReader = runReaders.at(id).reader.get();
  includeStack = std::move(chain);
  for (QASMSourceReader* reader : left) {
    const bool stays = reader == sourceReader ||
                       std::find(includeStack.begin(), includeStack.end(), reader) != includeStack.end();
    if (!stays) LeaveReader(reader);
  }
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
    QASMSourceReader* finished = sourceReader;
    sourceReader = includeStack.back();
    includeStack.pop_back();
    LeaveReader(finished);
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
  Capture(*sourceReader, position);
  position.lineText = currentLineText;
  position.lineEnded = lineEnded;
  // The reader and its includers stay for the run: restoring goes back through them.
  for (uint64_t id = sourceReader->readerId; id != 0;) {
    const auto found = runReaders.find(id);
    if (found == runReaders.end() || found->second.named) break;
    found->second.named = true;
    id = found->second.includer;
  }
}

void QASMCommon::RestorePosition(const QASMSourcePosition* position) {
  if (position == nullptr) return;
  if (position->readerId != 0 && (!sourceReader || sourceReader->readerId != position->readerId)) {
    if (runReaders.count(position->readerId) == 0) return;  // a reader of an earlier run
    MakeCurrent(position->readerId);
  }
  if (!sourceReader) return;
  Apply(*sourceReader, *position);
  // The line read so far is that of the position: a loop on one line must not
  // grow it pass after pass.
  currentLineText = position->lineText;
  lineEnded = position->lineEnded;
}

void QASMCommon::RewindSource() {
  if (!includeStack.empty()) {
    // Continuing in a suspended include after the main source ends would read it
    // twice: the main source is current, and the other readers are released.
    sourceReader = includeStack.front();
    includeStack.clear();
  }
  for (auto entry = runReaders.begin(); entry != runReaders.end();) {
    entry = entry->second.reader.get() == sourceReader ? std::next(entry) : runReaders.erase(entry);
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
  for (auto& [id, entry] : runReaders) {
    if (entry.reader->readsFile) entry.reader->fileStream.close();
  }
  includeStack.clear();
  for (auto entry = runReaders.begin(); entry != runReaders.end();) {
    entry = entry->second.reader.get() == sourceReader ? std::next(entry) : runReaders.erase(entry);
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
