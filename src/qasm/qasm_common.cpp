#include "qasm/qasm_common.hpp"

#include <algorithm>
#include <functional>

#include "foundation/exceptions.hpp"
#include "foundation/output_sink.hpp"
#include "foundation/physical_memory.hpp"

namespace zentrix {

namespace {

void Capture(QASMSourceReader& reader, QASMSourcePosition& position) {
  std::istream& stream = reader.Stream();
  if (!stream) stream.clear();  // a stream read to its end still has a position to save
  position.streamPosition = static_cast<std::streamoff>(stream.tellg());
  position.state = reader.State();
  position.reader_id = reader.reader_id;
}

void Apply(QASMSourceReader& reader, const QASMSourcePosition& position) {
  std::istream& stream = reader.Stream();
  stream.clear();
  stream.seekg(position.streamPosition);
  reader.State() = position.state;
}

}  // namespace

uint64_t QASMCommon::ProgramByteBudget() {
  static const uint64_t budget = [] {
    const uint64_t physical = PhysicalMemoryBytes();
    return physical == 0 ? kMaxProgramBytes : std::min(kMaxProgramBytes, physical / 4);
  }();
  return budget;
}

bool QASMCommon::SpendBudgetBytes(uint64_t& spent, uint64_t bytes) {
  const uint64_t budget = ProgramByteBudget();
  if (spent > budget || bytes > budget - spent) return false;
  spent += bytes;
  return true;
}

void QASMCommon::StartSource(std::unique_ptr<QASMSourceReader> reader) {
  includeStack.clear();
  sourceReader = nullptr;
  run_readers.clear();
  if (reader) sourceReader = AddRunReader(std::move(reader), nullptr);
  program_bytes = 0;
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
  reader->reader_id = ++last_reader_id_;
  RunReader& entry = run_readers[reader->reader_id];
  if (includer) {
    entry.includer = includer->reader_id;
    Capture(*includer, entry.includer_resume);
  }
  entry.reader = std::move(reader);
  return entry.reader.get();
}

void QASMCommon::LeaveReader(QASMSourceReader* reader) {
  if (reader == nullptr) return;
  const auto found = run_readers.find(reader->reader_id);
  if (found != run_readers.end() && !found->second.named) run_readers.erase(found);
}

void QASMCommon::MakeCurrent(uint64_t id) {
  // Each includer goes back to where its include was opened, as in the text the
  // include stands for; a restore elsewhere may have moved it since.
  std::deque<QASMSourceReader*> chain;
  for (const RunReader* entry = &run_readers.at(id); entry->includer != 0;) {
    const auto found = run_readers.find(entry->includer);
    if (found == run_readers.end()) break;
    Apply(*found->second.reader, entry->includer_resume);
    chain.push_front(found->second.reader.get());
    entry = &found->second;
  }
  std::deque<QASMSourceReader*> left = std::move(includeStack);
  left.push_back(sourceReader);
  sourceReader = run_readers.at(id).reader.get();
  includeStack = std::move(chain);
  for (QASMSourceReader* reader : left) {
    const bool stays = reader == sourceReader ||
                       std::find(includeStack.begin(), includeStack.end(), reader) != includeStack.end();
    if (!stays) LeaveReader(reader);
  }
}

int QASMCommon::GetChar() {
  if (!sourceReader || source_line_too_long || source_not_utf8) return kQASMEndOfInput;
  for (;;) {
    QASMReadState& state = sourceReader->State();
    const int c = sourceReader->NextChar();
    if (sourceReader->invalid_utf8) {
      // The report points at the start of the broken sequence, wherever reading
      // goes before the pass ends.
      source_not_utf8 = true;
      source_fault = {sourceReader->reader_id, state.line, state.column + 1 - sourceReader->invalid_utf8_read};
      return kQASMEndOfInput;
    }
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
        source_line_too_long = true;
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

void QASMCommon::MoveToSourceFault() {
  if (!source_not_utf8 || !sourceReader || sourceReader->reader_id != source_fault.reader_id) return;
  QASMReadState& state = sourceReader->State();
  state.line = source_fault.line;
  state.column = source_fault.column;
  errorTokenLength = 0;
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
  position.line_text = currentLineText;
  position.lineEnded = lineEnded;
  // The reader and its includers stay for the run: restoring goes back through them.
  for (uint64_t id = sourceReader->reader_id; id != 0;) {
    const auto found = run_readers.find(id);
    if (found == run_readers.end() || found->second.named) break;
    found->second.named = true;
    id = found->second.includer;
  }
}

void QASMCommon::RestorePosition(const QASMSourcePosition* position) {
  if (position == nullptr) return;
  if (position->reader_id != 0 && (!sourceReader || sourceReader->reader_id != position->reader_id)) {
    if (run_readers.count(position->reader_id) == 0) return;  // a reader of an earlier run
    MakeCurrent(position->reader_id);
  }
  if (!sourceReader) return;
  Apply(*sourceReader, *position);
  // The line read so far is that of the position: a loop on one line must not
  // grow it pass after pass.
  currentLineText = position->line_text;
  lineEnded = position->lineEnded;
}

void QASMCommon::RewindSource() {
  if (!includeStack.empty()) {
    // Continuing in a suspended include after the main source ends would read it
    // twice: the main source is current, and the other readers are released.
    sourceReader = includeStack.front();
    includeStack.clear();
  }
  for (auto entry = run_readers.begin(); entry != run_readers.end();) {
    entry = entry->second.reader.get() == sourceReader ? std::next(entry) : run_readers.erase(entry);
  }
  if (!sourceReader) return;
  std::istream& stream = sourceReader->Stream();
  stream.clear();
  stream.seekg(0);
  QASMReadState& state = sourceReader->State();
  state.line = 0;
  state.column = 0;
  state.pushBack.clear();
  state.utf8_remaining = 0;
  state.utf8_read = 0;
  state.utf8_low = 0x80;
  state.utf8_high = 0xBF;
}

void QASMCommon::CloseIncludeFiles() {
  for (auto& [id, entry] : run_readers) {
    if (entry.reader->readsFile) entry.reader->fileStream.close();
  }
  includeStack.clear();
  for (auto entry = run_readers.begin(); entry != run_readers.end();) {
    entry = entry->second.reader.get() == sourceReader ? std::next(entry) : run_readers.erase(entry);
  }
}

namespace {

bool KeptInReport(unsigned char c) {
  return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n';
}

}  // namespace

QASMCommon::SourceExcerpt QASMCommon::ExcerptAt(uint64_t column) {
  SourceExcerpt excerpt;
  // The line as the source holds it: what was read of it may hold text pushed
  // back and read again.
  // A line too long to hold is not shown.
  if (sourceReader && !source_line_too_long) {
    excerpt.printed = sourceReader->LineText(sourceReader->State().line, kMaxSourceLineLength);
  }
  std::string& line = excerpt.line;
  for (char c : excerpt.printed) {
    if (KeptInReport(static_cast<unsigned char>(c)) && c != '\n') line.push_back(c);
  }
  // Column 0 counts as beyond the end: the caret then stands at the line's end.
  uint64_t k = column - 1;
  if (k >= errorTokenLength) k -= errorTokenLength;
  if (k == 0) k = 1;
  // The line is shown up to the end of the statement the caret stands in.
  const size_t semicolon = line.find(';', static_cast<size_t>(std::min<uint64_t>(k - 1, line.size())));
  const bool cut = semicolon != std::string::npos;
  if (cut) line.erase(semicolon);
  // The end of a whole line is one place further: its line end was part of it.
  excerpt.caret_column = std::max<uint64_t>(1, std::min<uint64_t>(k, line.size() + (cut ? 0 : 1)));
  // Just past the shown line is a place too (a byte the filter dropped, the line's end).
  excerpt.column = std::max<uint64_t>(1, std::min<uint64_t>(k, line.size() + 1));
  return excerpt;
}

void QASMCommon::ReportSourceError(std::string message, bool showLine, uint64_t column,
                                   const std::function<std::string(uint64_t)>& exceptionHead,
                                   const std::string& cause) {
  lastErrorText = message + "\n";
  std::string report = message;  // for the exception
  if (!quiet) {
    message += "\n";
    PrintToUser(message);
  }
  std::string shownInException;
  uint64_t reportedColumn = 0;
  if (showLine) {
    const SourceExcerpt excerpt = ExcerptAt(column);
    if (!quiet) PrintToUser(excerpt.printed + "\n");
    const std::string shown = excerpt.line + "\n" + std::string(excerpt.caret_column - 1, ' ') + "^\n";
    lastErrorText += shown;
    if (!quiet) PrintToUser(std::string(excerpt.caret_column - 1, ' ') + "^\n");
    message += shown;
    reportedColumn = excerpt.column;
    // An empty line with a caret tells nothing.
    if (!excerpt.line.empty()) shownInException = excerpt.line + "\n" + std::string(reportedColumn - 1, ' ') + "^";
  }
  CloseIncludeFiles();
  if (!quiet) {
    message = "Error importing " + GetLanguageName() + " source file.";
    if (report_in_exception) {
      if (exceptionHead) report = exceptionHead(reportedColumn);
      while (!report.empty() && report.back() == '\n') report.pop_back();
      message += "\n" + report + (shownInException.empty() ? "" : "\n" + shownInException);
    }
  }
  if (!cause.empty()) message += (message.back() == '\n' ? "" : "\n") + cause;
  throw RunTimeError(message);
}

}  // namespace zentrix
