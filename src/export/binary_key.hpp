#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace zentrix {

// Keys of hash maps written as raw bytes: a word as its eight bytes, a text with
// its length before it. Fields of fixed size or with their size before them
// leave no two different field lists one key, whatever bytes the texts hold.
inline void AppendKeyWord(std::string& key, uint64_t word) {
  key.append(reinterpret_cast<const char*>(&word), sizeof word);
}

inline void AppendKeyText(std::string& key, std::string_view text) {
  AppendKeyWord(key, text.size());
  key.append(text);
}

}  // namespace zentrix
