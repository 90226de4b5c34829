#include "qasm/qasm_common.hpp"

#include <algorithm>

#include "foundation/exceptions.hpp"
#include "foundation/output_sink.hpp"
#include "foundation/physical_memory.hpp"

namespace zentrix {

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
  run_readers.clear();
  sourceReader = reader.get();
  if (reader) run_readers.push_back(std::move(reader));
  program_bytes = 0;
}

void QASMCommon::PushIncludeReader(std::unique_ptr<QASMSourceReader> reader) {
  if (!reader) return;
  sourceReader = reader.get();
  run_readers.push_back(std::move(reader));
}

void QASMCommon::CloseIncludeFiles() {
  for (auto& reader : run_readers) {
    if (reader->readsFile) reader->fileStream.close();
  }
  std::erase_if(run_readers, [this](const auto& reader) { return reader.get() != sourceReader; });
}

namespace {

bool KeptInReport(unsigned char c) {
  return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n';
}

}  // namespace

QASMCommon::SourceExcerpt QASMCommon::ExcerptAt(uint64_t column) {
  SourceExcerpt excerpt;
  // The line as the source holds it; a line too long to hold is not shown.
  if (sourceReader && !source_line_too_long) {
    excerpt.printed = sourceReader->LineText(sourceReader->State().line, kMaxSourceLineLength);
  }
  std::string& line = excerpt.line;
  for (char c : excerpt.printed) {
    if (KeptInReport(static_cast<unsigned char>(c)) && c != '\n') line.push_back(c);
  }
  // Column 0 counts as beyond the end: the caret then stands at the line's end.
  uint64_t k = column - 1;
  if (k == 0) k = 1;
  // The line is shown up to the end of the statement the caret stands in.
  const size_t semicolon = line.find(';', static_cast<size_t>(std::min<uint64_t>(k - 1, line.size())));
  const bool cut = semicolon != std::string::npos;
  if (cut) line.erase(semicolon);
  // The end of a whole line is one place further: its line end was part of it.
  excerpt.caret_column = std::max<uint64_t>(1, std::min<uint64_t>(k, line.size() + (cut ? 0 : 1)));
  return excerpt;
}

void QASMCommon::ReportSourceError(std::string message, bool showLine, uint64_t column) {
  lastErrorText = message + "\n";
  if (!quiet) {
    message += "\n";
    PrintToUser(message);
  }
  if (showLine) {
    const SourceExcerpt excerpt = ExcerptAt(column);
    if (!quiet) PrintToUser(excerpt.printed + "\n");
    const std::string shown = excerpt.line + "\n" + std::string(excerpt.caret_column - 1, ' ') + "^\n";
    lastErrorText += shown;
    if (!quiet) PrintToUser(std::string(excerpt.caret_column - 1, ' ') + "^\n");
    message += shown;
  }
  CloseIncludeFiles();
  if (!quiet) message = "Error importing " + GetLanguageName() + " source file.";
  throw RunTimeError(message);
}

}  // namespace zentrix
