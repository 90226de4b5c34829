/*
 * Sends user text and warnings to callbacks the module installs, and falls back to standard output
 * or standard error when none is installed or the callback declines.
 */
#include "foundation/output_sink.hpp"

#include <atomic>
#include <cstdio>

namespace zentrix {

namespace {
std::atomic<UserPrinter> installed_printer{nullptr};
std::atomic<UserWarner> installed_warner{nullptr};
}  // namespace

void InstallUserPrinter(UserPrinter printer) { installed_printer.store(printer); }

void PrintToUser(std::string_view text) {
  UserPrinter printer = installed_printer.load();
  // A printer that returns true has printed the text; false leaves the text to stdout, so it is
  // not lost.
  if (printer != nullptr && printer(text)) return;
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void InstallUserWarner(UserWarner warner) { installed_warner.store(warner); }

void WarnUser(std::string_view text) {
  UserWarner warner = installed_warner.load();
  if (warner != nullptr && warner(text)) return;
  std::fwrite(text.data(), 1, text.size(), stderr);
  // Only warnings get a line end.
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace zentrix
