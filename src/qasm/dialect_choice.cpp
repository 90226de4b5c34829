#include "qasm/dialect_choice.hpp"

#include <cctype>
#include <fstream>
#include <optional>

#include "foundation/file_system.hpp"

namespace zentrix {

namespace {

using qasm_syntax::Dialect;

// The only version the OpenQASM 2 importer takes.
constexpr std::string_view kQasm2Version = "2.0";
constexpr std::string_view kVersionWord = "OPENQASM";
// How much of a file is read at first; more only while blank space or a comment runs on.
constexpr size_t kFirstChunkBytes = size_t{4} << 10;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsWordCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.'; }

// Reads the start of a source. Of a source known only in part (complete
// false) it gives nothing when the part ends before the dialect shows.
class VersionLine {
 public:
  VersionLine(std::string_view text, bool complete) : text_(text), complete_(complete) {}

  std::optional<Dialect> Read() {
    if (!SkipBlankAndComments()) return Undecided();
    if (!complete_ && text_.size() - pos_ <= kVersionWord.size()) return std::nullopt;  // the word may run on
    if (text_.substr(pos_, kVersionWord.size()) != kVersionWord) return Dialect::OpenQasm3;
    pos_ += kVersionWord.size();
    if (pos_ < text_.size() && IsWordCharacter(text_[pos_])) return Dialect::OpenQasm3;  // a longer word
    if (!SkipBlankAndComments()) return Undecided();
    const size_t start = pos_;
    while (pos_ < text_.size() && IsWordCharacter(text_[pos_])) ++pos_;
    if (pos_ == text_.size() && !complete_) return std::nullopt;  // the version may run on
    return text_.substr(start, pos_ - start) == kQasm2Version ? Dialect::OpenQasm2 : Dialect::OpenQasm3;
  }

 private:
  std::optional<Dialect> Undecided() const {
    return complete_ ? std::optional<Dialect>(Dialect::OpenQasm3) : std::nullopt;
  }

  // False when the text ends first.
  bool SkipBlankAndComments() {
    while (pos_ < text_.size()) {
      if (IsBlank(text_[pos_])) {
        ++pos_;
      } else if (text_.substr(pos_, 2) == "//") {
        pos_ = text_.find_first_of("\n\r", pos_);
        if (pos_ == std::string_view::npos) return false;
      } else if (text_.substr(pos_, 2) == "/*") {
        pos_ = text_.find("*/", pos_ + 2);
        if (pos_ == std::string_view::npos) return false;
        pos_ += 2;
      } else {
        // A "/" that ends a part may open a comment.
        return complete_ || text_.substr(pos_) != "/";
      }
    }
    return false;
  }

  std::string_view text_;
  bool complete_;
  size_t pos_ = 0;
};

}  // namespace

Dialect SourceDialect(std::string_view text) { return *VersionLine(text, true).Read(); }

Dialect FileDialect(const std::string& path) {
  // A device or a pipe could be read without end: only a regular file is opened.
  if (!IsRegularFile(path)) return Dialect::OpenQasm2;
  std::ifstream file(path, std::ios::in | std::ios::binary);
  if (!file.is_open()) return Dialect::OpenQasm2;
  std::string start;
  for (size_t chunk = kFirstChunkBytes;; chunk *= 2) {
    const size_t had = start.size();
    start.resize(had + chunk);
    file.read(start.data() + had, static_cast<std::streamsize>(chunk));
    start.resize(had + static_cast<size_t>(file.gcount()));
    if (!file) return SourceDialect(start);
    if (const std::optional<Dialect> dialect = VersionLine(start, false).Read()) return *dialect;
  }
}

}  // namespace zentrix
