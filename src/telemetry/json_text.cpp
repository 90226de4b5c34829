/*
 * Escapes text for JSON string bodies and writes quoted key/value members with it.
 */
#include "telemetry/json_text.hpp"

#include <array>
#include <cstdio>

namespace zentrix {

std::string JsonEscape(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    // The cast keeps bytes of 0x80 and above positive where char is signed, so UTF-8 bytes skip
    // the control-character test and are copied.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': escaped += "\\\""; break;
      case '\\': escaped += "\\\\"; break;
      case '\b': escaped += "\\b"; break;
      case '\f': escaped += "\\f"; break;
      case '\n': escaped += "\\n"; break;
      case '\r': escaped += "\\r"; break;
      case '\t': escaped += "\\t"; break;
      default:
        if (byte < 0x20) {
          std::array<char, 8> code{};
          std::snprintf(code.data(), code.size(), "\\u%04x", byte);
          escaped += code.data();
        } else {
          escaped += c;
        }
    }
  }
  return escaped;
}

void AppendJsonStringMember(std::string& out, std::string_view key, std::string_view separator,
                            std::string_view value, std::string_view terminator) {
  out += '"';
  out += key;
  out += '"';
  out += separator;
  out += '"';
  out += JsonEscape(value);
  out += '"';
  out += terminator;
}

}  // namespace zentrix
