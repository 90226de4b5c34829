#pragma once
#include <string>
#include <string_view>

namespace zentrix {

// The text as the body of a JSON string: quote, backslash and control
// characters escaped; every other byte (UTF-8 included) kept as it is.
std::string JsonEscape(std::string_view text);

// Appends "key" separator "value" terminator, the value escaped. The usage
// records mix separators (" : ", ": ") and terminators (",", ", ") by field.
void AppendJsonStringMember(std::string& out, std::string_view key, std::string_view separator,
                            std::string_view value, std::string_view terminator);

}  // namespace zentrix
