#pragma once
// Random edits of reader sources, shared by the tests of both QASM readers.
#include <random>
#include <string>
#include <vector>

namespace zentrix::qasm_test {

// One random edit of a source: characters, lines and words that the grammar cares about.
inline std::string Mutate(std::string text, std::mt19937& random) {
  static const std::string kCharacters = std::string(" \n\t;,()[]{}.-+*/>=\"'_0123456789abcqeEx") + '\xff' + '\0';
  static const std::vector<std::string> kWords = {
      "gate", "if", "measure", "qreg", "creg", "include", "opaque", "barrier", "reset", "U", "CX", "pi",
      "->", "==", "(", ")", "{", "}", "q", "c", "99999999999", "0", "1000", "/*", "*/", "//", "sin(",
      "qelib1.inc", "OPENQASM 3.0;", "delay(1e9)", "cx", "u3", "h", "e", "E", "g0", "g5", "g7 q[0];",
      "\"/dev/zero\"", "nan", "0/0"};
  auto position = [&](size_t size) { return std::uniform_int_distribution<size_t>(0, size)(random); };
  switch (std::uniform_int_distribution<int>(0, 6)(random)) {
    case 0:
      if (!text.empty()) {
        const size_t at = position(text.size() - 1);
        text.erase(at, std::uniform_int_distribution<size_t>(1, 4)(random));
      }
      break;
    case 1:
      text.insert(position(text.size()), 1, kCharacters[position(kCharacters.size() - 1)]);
      break;
    case 2:
      if (!text.empty()) text[position(text.size() - 1)] = kCharacters[position(kCharacters.size() - 1)];
      break;
    case 3: {
      const size_t start = text.rfind('\n', position(text.size()));
      const size_t from = start == std::string::npos ? 0 : start;
      const size_t end = text.find('\n', from + 1);
      text.insert(from, text.substr(from, (end == std::string::npos ? text.size() : end) - from));
      break;
    }
    case 4:
      text.resize(position(text.size()));
      break;
    case 5:
      text.insert(position(text.size()), " " + kWords[position(kWords.size() - 1)] + " ");
      break;
    default: {
      // Replace one word by another.
      const size_t at = position(text.size());
      const size_t start = text.find_first_of(" \n,;", at);
      if (start == std::string::npos) break;
      const size_t end = text.find_first_of(" \n,;", start + 1);
      text.replace(start + 1, (end == std::string::npos ? text.size() : end) - start - 1,
                   kWords[position(kWords.size() - 1)]);
      break;
    }
  }
  return text;
}

// One edit that makes a source large where a reader might spend its stack,
// memory or time on it: a long operator chain, deep nesting, a long index
// chain or a stack of gate modifiers, at a random place.
inline std::string Amplify(std::string text, std::mt19937& random) {
  const auto count = [&](size_t least, size_t most) { return std::uniform_int_distribution<size_t>(least, most)(random); };
  auto repeated = [](const std::string& unit, size_t times) {
    std::string out;
    out.reserve(unit.size() * times);
    for (size_t k = 0; k < times; ++k) out += unit;
    return out;
  };
  std::string piece;
  switch (std::uniform_int_distribution<int>(0, 5)(random)) {
    case 0: piece = repeated("1+", count(100, 200000)) + "1"; break;
    case 1: {
      const size_t depth = count(100, 20000);
      piece = repeated("(", depth) + "1" + repeated(")", depth);
      break;
    }
    case 2: {
      const size_t depth = count(100, 20000);
      piece = repeated("{", depth) + repeated("}", depth);
      break;
    }
    case 3: piece = "c" + repeated("[0]", count(100, 50000)); break;
    case 4: piece = repeated("inv @ pow(2) @ ", count(10, 5000)) + "x q[0];"; break;
    default: piece = repeated("ctrl @ ", count(2, 2000)) + "x q[0], q[1];"; break;
  }
  text.insert(std::uniform_int_distribution<size_t>(0, text.size())(random), piece);
  return text;
}

}  // namespace zentrix::qasm_test
