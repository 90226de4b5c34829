#pragma once
// A bare QASM reader over a text, for tests of the source reader and its saved positions.
#include <cstddef>
#include <memory>
#include <string>

#include "qasm/qasm_common.hpp"

namespace zentrix::testing {

class TextReader : public QASMCommon {
 public:
  explicit TextReader(const std::string& text) { StartSource(TextSource(text)); }
  std::string GetLanguageName() const override { return "Test"; }

  static std::unique_ptr<QASMSourceReader> TextSource(const std::string& text) {
    auto reader = std::make_unique<QASMSourceReader>();
    reader->SetText(text);
    return reader;
  }
  const QASMReadState& State() const { return sourceReader->State(); }
  std::string Read(size_t count) {
    std::string read;
    for (size_t i = 0; i < count; ++i) read.push_back(static_cast<char>(GetChar()));
    return read;
  }
  std::string ReadAll() {
    std::string read;
    for (int c = GetChar(); c != kQASMEndOfInput; c = GetChar()) read.push_back(static_cast<char>(c));
    return read;
  }
};

}  // namespace zentrix::testing
