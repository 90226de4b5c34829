#pragma once
#include <string_view>

namespace zentrix {

// Where user-facing text goes: Python's print when the calling thread may use
// Python (the module installs that printer), plain standard output otherwise.
// A printer returns false when it cannot print on this thread.
using UserPrinter = bool (*)(std::string_view text);

void InstallUserPrinter(UserPrinter printer);
// Writes the text as given (no line end is added) and flushes.
void PrintToUser(std::string_view text);

}  // namespace zentrix
