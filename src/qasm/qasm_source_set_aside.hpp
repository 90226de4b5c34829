#pragma once
#include <deque>
#include <memory>
#include <string>

#include "qasm/qasm_common.hpp"
#include "qasm/qasm_source_reader.hpp"

namespace zentrix {

// Sets a reader's source aside while a text (a stored parameter text) is read
// through a scratch reader, and puts it back untouched (position, push-back,
// line counts, line text, include stack) however the reading ends.
class SourceSetAside {
 public:
  SourceSetAside(QASMCommon& reader, const std::string& text)
      : reader_(reader),
        source_(std::move(reader.sourceReader)),
        include_stack_(std::move(reader.includeStack)),
        line_text_(reader.currentLineText),
        line_ended_(reader.lineEnded) {
    auto scratch = std::make_unique<QASMSourceReader>();
    scratch->SetText(text);
    reader_.includeStack.clear();
    reader_.StartSource(std::move(scratch));
  }
  ~SourceSetAside() {
    reader_.sourceReader = std::move(source_);
    reader_.includeStack = std::move(include_stack_);
    reader_.currentLineText = std::move(line_text_);
    reader_.lineEnded = line_ended_;
  }
  SourceSetAside(const SourceSetAside&) = delete;
  SourceSetAside& operator=(const SourceSetAside&) = delete;

 private:
  QASMCommon& reader_;
  std::unique_ptr<QASMSourceReader> source_;
  std::deque<std::unique_ptr<QASMSourceReader>> include_stack_;
  std::string line_text_;
  bool line_ended_;
};

}  // namespace zentrix
