#pragma once
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "qasm/qasm_common.hpp"
#include "qasm/qasm_source_reader.hpp"

namespace zentrix {

// Sets a reader's source aside while a text (a stored parameter text) is read
// through a scratch reader, and puts it back untouched (position, push-back,
// line counts, line text, include stack, the run's readers) however the reading ends.
class SourceSetAside {
 public:
  SourceSetAside(QASMCommon& reader, const std::string& text)
      : reader_(reader),
        source_(reader.sourceReader),
        include_stack_(std::move(reader.includeStack)),
        run_readers_(std::move(reader.run_readers)),
        line_text_(reader.currentLineText),
        line_ended_(reader.lineEnded) {
    auto scratch = std::make_unique<QASMSourceReader>();
    scratch->SetText(text);
    reader_.includeStack.clear();
    reader_.run_readers.clear();
    reader_.StartSource(std::move(scratch));
  }
  ~SourceSetAside() {
    reader_.run_readers = std::move(run_readers_);
    reader_.sourceReader = source_;
    reader_.includeStack = std::move(include_stack_);
    reader_.currentLineText = std::move(line_text_);
    reader_.lineEnded = line_ended_;
  }
  SourceSetAside(const SourceSetAside&) = delete;
  SourceSetAside& operator=(const SourceSetAside&) = delete;

 private:
  QASMCommon& reader_;
  QASMSourceReader* source_;  // owned by run_readers_
  std::deque<QASMSourceReader*> include_stack_;
  std::map<uint64_t, QASMCommon::RunReader> run_readers_;
  std::string line_text_;
  bool line_ended_;
};

}  // namespace zentrix
