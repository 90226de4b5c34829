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

// Warnings for the user: a Python RuntimeWarning when the calling thread may
// use Python (the module installs that warner), standard error otherwise. The
// warner may throw when the user has turned warnings into errors.
using UserWarner = bool (*)(std::string_view text);

void InstallUserWarner(UserWarner warner);
void WarnUser(std::string_view text);

}  // namespace zentrix
